// Desktop end-to-end test of Arabic marks in the real window: the page's own
// face must draw tanwīn, shadda, sukūn, the other marks and the dots of a final
// yāʾ the way a face known to be right (the system's Noto Sans Arabic) does in
// the same web view; a mark beside a bracket or Arabic punctuation stays where
// it is without them; and an emoji is drawn in colour.
//   node arabic-text.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>
//
// Each word is drawn twice in the same box, with and without its marks. Marks
// have no advance of their own, so a face that places them right draws the bare
// word's ink unchanged and adds the marks' ink on top. A face that drops a mark
// adds nothing; one whose mark pulls the cluster out of line (a raised alef,
// another font for the cluster) loses some of the bare word's ink.

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { decodePng } from './png.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);

// Words the screens show, and a few that carry every kind of mark, each beside
// its bare spelling; and words ending in yāʾ beside the same word with a dotless
// alif maqṣūra, so the dots are what the first adds.
const MARKED = ['مجدداً', 'دائماً', 'موقّع', 'مشغّل', 'شكراً', 'مُسْتَحِقّ', 'تمَّ الحفظُ', 'مِنْ'];
const bare = (word) => word.replace(/[\u064B-\u065F\u0670]/g, '');
const PAIRS = [
  ...MARKED.map((word) => [word, bare(word)]),
  ['في', 'فى'],
  ['التالي', 'التالى'],
  ['محلي', 'محلى'],
];
const WORDS = PAIRS.map(([word]) => word);
const WEIGHTS = [400, 700];
// The system's own files of the reference face, under a name of their own so a
// bundled face of the same family cannot stand in for them.
const REFERENCE = "'Reference Arabic'";
const REFERENCE_FILES = {
  400: '/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf',
  700: '/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf',
};
const REFERENCE_FACES = Object.entries(REFERENCE_FILES).map(([weight, file]) =>
  `@font-face { font-family: ${REFERENCE}; font-weight: ${weight}; ` +
  `src: url(data:font/ttf;base64,${readFileSync(file).toString('base64')}) format('truetype'); }`).join('\n');

// At most this share of the bare word's ink may be missing from the marked word.
const MAX_LOST = 0.04;
// The marks must add at least this share of the reference face's added ink.
const MIN_MARK_INK_OF_REFERENCE = 0.4;

mkdirSync(artifacts, { recursive: true });

/** Lays out every case as a fixed box over the page; answers each box's pixel rectangle. */
const LAY_OUT = `
  const [words, bareWords, weight, faces] = arguments;
  document.getElementById('marks-probe')?.remove();
  const probe = document.createElement('div');
  probe.id = 'marks-probe';
  probe.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;overflow:hidden';
  document.body.appendChild(probe);
  const cases = [];
  const W = 320, H = 76;
  words.forEach((word, w) => {
    faces.forEach((face, f) => {
      [word, bareWords[w]].forEach((text, form) => {
        const box = document.createElement('div');
        box.textContent = text;
        box.dir = 'rtl';
        box.style.cssText = 'position:absolute;box-sizing:border-box;color:#000;background:#fff;white-space:nowrap;' +
          'text-align:right;padding-right:12px;font-size:44px;line-height:' + H + 'px;height:' + H + 'px;width:' + W + 'px;' +
          'top:' + (8 + w * H) + 'px;left:' + (8 + (f * 2 + form) * (W + 8)) + 'px;font-weight:' + weight + ';font-family:' + face;
        probe.appendChild(box);
        const r = box.getBoundingClientRect();
        const k = window.devicePixelRatio || 1;
        cases.push({ word: w, face: f, marked: form === 0,
          x: Math.round(r.left * k), y: Math.round(r.top * k), w: Math.round(r.width * k), h: Math.round(r.height * k) });
      });
    });
  });
  return cases;`;

function inkMask(picture, { x, y, w, h }) {
  const ink = new Uint8Array(w * h);
  for (let j = 0; j < h; j += 1) {
    for (let i = 0; i < w; i += 1) {
      const [r, g, b] = picture.rgb(x + i, y + j);
      ink[j * w + i] = 0.299 * r + 0.587 * g + 0.114 * b < 160 ? 1 : 0;
    }
  }
  return ink;
}

/**
 * Ink pixels of `a` with no ink of `b` within one pixel (antialiasing moves
 * edges that much), `b` shifted by (dx, dy).
 */
function inkMissingFrom(a, b, w, h, dx = 0, dy = 0) {
  let missing = 0;
  for (let j = 0; j < h; j += 1) {
    for (let i = 0; i < w; i += 1) {
      if (!a[j * w + i]) continue;
      let near = false;
      for (let nj = -1; nj <= 1 && !near; nj += 1) {
        for (let ni = -1; ni <= 1 && !near; ni += 1) {
          const jj = j + nj - dy;
          const ii = i + ni - dx;
          near = jj >= 0 && jj < h && ii >= 0 && ii < w && b[jj * w + ii] === 1;
        }
      }
      if (!near) missing += 1;
    }
  }
  return missing;
}

/**
 * The shift of the marked word over the bare one that loses the least of the
 * bare word's ink: the line box may place a marked word a little higher.
 */
function bestShift(plain, marked, w, h) {
  let best = { dx: 0, dy: 0, lost: Infinity };
  for (let dy = -16; dy <= 16; dy += 1) {
    for (let dx = -3; dx <= 3; dx += 1) {
      const lost = inkMissingFrom(plain, marked, w, h, -dx, -dy);
      if (lost < best.lost) best = { dx, dy, lost };
    }
  }
  return best;
}

/** For one face and weight: how much bare ink each marked word lost and how much ink its marks added. */
function measure(picture, cases, face, weight) {
  return WORDS.map((word, w) => {
    const box = (marked) => cases.find((c) => c.face === face && c.word === w && c.marked === marked);
    const markedBox = box(true);
    const marked = inkMask(picture, markedBox);
    const plain = inkMask(picture, box(false));
    const plainInk = plain.reduce((sum, v) => sum + v, 0);
    assert(plainInk > 50, `no ink for ${PAIRS[w][1]} (face ${face}, weight ${weight})`);
    const { w: width, h: height } = markedBox;
    const shift = bestShift(plain, marked, width, height);
    return {
      word,
      lost: shift.lost / plainInk,
      added: inkMissingFrom(marked, plain, width, height, shift.dx, shift.dy) / plainInk,
    };
  });
}

// Phrases the screens show whose tanwīn stands beside a bracket or Arabic
// punctuation, each beside the same words without them.
const BESIDE = [
  ['(مرتبة من الأسوأ تأخراً)', 'مرتبة من الأسوأ تأخراً'],
  ['(إن كان مختلفاً)', 'إن كان مختلفاً'],
  ['(شكراً) [جداً] {دائماً}', 'شكراً جداً دائماً'],
  ['«مجدداً»', 'مجدداً'],
  ['مجدداً، دائماً؛ ممتازاً؟ حاول مجدداً.', 'مجدداً دائماً ممتازاً حاول مجدداً'],
];
// The marks may sit this many pixels higher or lower than without the brackets.
const MAX_MARK_SHIFT = 1.5;

/** Lays out each text of `texts` in a box of its own, one under the other; answers the boxes' pixel rectangles. */
const LAY_OUT_TEXTS = `
  const [texts, face, size, width] = arguments;
  document.getElementById('marks-probe')?.remove();
  const probe = document.createElement('div');
  probe.id = 'marks-probe';
  probe.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;overflow:hidden';
  document.body.appendChild(probe);
  const k = window.devicePixelRatio || 1;
  const H = Math.round(size * 1.8);
  return texts.map((text, i) => {
    const box = document.createElement('div');
    box.textContent = text;
    box.dir = 'rtl';
    box.style.cssText = 'position:absolute;box-sizing:border-box;color:#000;background:#fff;white-space:nowrap;text-align:right;' +
      'padding-right:12px;font-size:' + size + 'px;line-height:' + H + 'px;height:' + H + 'px;width:' + width + 'px;' +
      // Four boxes a case: the case and its bare spelling one under the other, and beside them the same without brackets.
      'left:' + (8 + (i % 4 >= 2 ? width + 8 : 0)) + 'px;top:' + (8 + (Math.floor(i / 4) * 2 + (i % 2)) * H) + 'px;font-family:' + face;
    probe.appendChild(box);
    const r = box.getBoundingClientRect();
    return { x: Math.round(r.left * k), y: Math.round(r.top * k), w: Math.round(r.width * k), h: Math.round(r.height * k) };
  });`;

/** Where the ink of `a` that `b` lacks lies: its pixel count and mean row. */
function extraInk(a, b, w, h) {
  let count = 0;
  let rows = 0;
  for (let j = 0; j < h; j += 1) {
    for (let i = 0; i < w; i += 1) {
      if (!a[j * w + i]) continue;
      let near = false;
      for (let nj = -1; nj <= 1 && !near; nj += 1) {
        for (let ni = -1; ni <= 1 && !near; ni += 1) {
          const jj = j + nj;
          const ii = i + ni;
          near = jj >= 0 && jj < h && ii >= 0 && ii < w && b[jj * w + ii] === 1;
        }
      }
      if (!near) {
        count += 1;
        rows += j;
      }
    }
  }
  return { count, row: count ? rows / count : NaN };
}

const driver = await startProgramSession(binary);
try {
  await test("the page's face draws Arabic marks in place, as the reference face does", async () => {
    await eventually('the window on screen', () => windowCount() === 1);
    await eventually('the page', () => driver.run('return !!document.querySelector("[data-screen]");'), 30000);
    const pageFace = await driver.run('return getComputedStyle(document.body).fontFamily;');
    const loaded = await driver.runAsync(`
      const [face, weights, text, referenceFaces, reference] = args;
      const style = document.createElement('style');
      style.textContent = referenceFaces;
      document.head.appendChild(style);
      for (const weight of weights) {
        await document.fonts.load(weight + ' 44px ' + face, text);
        await document.fonts.load(weight + ' 44px ' + reference, text);
      }
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family + ' ' + f.weight);`,
    pageFace.split(',')[0], WEIGHTS, WORDS.join(' '), REFERENCE_FACES, REFERENCE);
    assert(!loaded.error && loaded.value.some((f) => f.startsWith('Reference Arabic')), `the faces did not load: ${JSON.stringify(loaded)}`);

    const faults = [];
    const report = [];
    for (const weight of WEIGHTS) {
      const cases = await driver.run(LAY_OUT, WORDS, PAIRS.map(([, plain]) => plain), weight, [pageFace, REFERENCE]);
      await driver.runAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
      const file = join(artifacts, `desktop-arabic-marks-${weight}.png`);
      await driver.saveScreenshot(file);
      const picture = decodePng(readFileSync(file));
      const reference = measure(picture, cases, 1, weight);
      const shipped = measure(picture, cases, 0, weight);
      shipped.forEach((s, i) => {
        const r = reference[i];
        report.push(`${weight} ${s.word}: lost ${s.lost.toFixed(3)} (reference ${r.lost.toFixed(3)}), ` +
          `marks ${s.added.toFixed(3)} (reference ${r.added.toFixed(3)})`);
        // The reference itself must show the marks, or the measure proves nothing.
        if (r.lost > MAX_LOST || r.added <= 0.005) faults.push(`reference face, ${weight} ${s.word}`);
        if (s.lost > MAX_LOST) faults.push(`${weight} ${s.word}: the marked word moved or lost ${(s.lost * 100).toFixed(1)}% of its letters`);
        if (s.added < r.added * MIN_MARK_INK_OF_REFERENCE) faults.push(`${weight} ${s.word}: its marks are missing`);
      });
    }
    writeFileSync(join(artifacts, 'desktop-arabic-marks.txt'), `${pageFace}\n${report.join('\n')}\n`);
    assert(faults.length === 0, `${faults.join('\n')}\n${report.join('\n')}`);
  });

  await test('marks beside brackets and Arabic punctuation sit where they sit without them', async () => {
    const pageFace = await driver.run('return getComputedStyle(document.body).fontFamily;');
    const faults = [];
    const report = [];
    // The page's own size, and a large one where a misplaced mark shows clearly.
    for (const [weight, size] of WEIGHTS.flatMap((weight) => [[weight, 16], [weight, 40]])) {
      const texts = BESIDE.flatMap(([beside, alone]) => [beside, bare(beside), alone, bare(alone)]);
      const boxes = await driver.run(LAY_OUT_TEXTS, texts, pageFace, size, 660);
      await driver.run('document.querySelectorAll("#marks-probe > div").forEach((d) => { d.style.fontWeight = arguments[0]; }); return true;', weight);
      await driver.runAsync('await document.fonts.ready; await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
      const file = join(artifacts, `desktop-arabic-marks-brackets-${weight}-${size}px.png`);
      await driver.saveScreenshot(file);
      const picture = decodePng(readFileSync(file));
      const masks = boxes.map((box) => inkMask(picture, box));
      BESIDE.forEach(([beside], n) => {
        const { w, h } = boxes[4 * n];
        const marks = (at) => extraInk(masks[at], masks[at + 1], w, h);
        const near = marks(4 * n);
        const alone = marks(4 * n + 2);
        report.push(`${weight} ${size}px ${beside}: marks at row ${near.row.toFixed(1)} (${near.count} px), without the brackets at ${alone.row.toFixed(1)} (${alone.count} px)`);
        const where = `${weight} ${size}px ${beside}`;
        if (!(alone.count > 20)) faults.push(`${where}: no marks drawn even without the brackets`);
        else if (!(near.count > alone.count * 0.6)) faults.push(`${where}: marks missing or drawn onto the letters beside the brackets`);
        else if (Math.abs(near.row - alone.row) > MAX_MARK_SHIFT) {
          faults.push(`${where}: the marks are drawn ${(alone.row - near.row).toFixed(1)} px higher beside the brackets`);
        }
      });
    }
    writeFileSync(join(artifacts, 'desktop-arabic-marks-brackets.txt'), `${report.join('\n')}\n`);
    assert(faults.length === 0, `${faults.join('\n')}\n${report.join('\n')}`);
  });

  await test('an emoji is drawn in colour', async () => {
    const boxes = await driver.run(LAY_OUT_TEXTS, ['💡 🚀 🧾 ✨'], 'inherit', 64, 600);
    await driver.runAsync('await document.fonts.ready; await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    const file = join(artifacts, 'desktop-emoji.png');
    await driver.saveScreenshot(file);
    const picture = decodePng(readFileSync(file));
    const { x, y, w, h } = boxes[0];
    let ink = 0;
    let coloured = 0;
    for (let j = 0; j < h; j += 1) {
      for (let i = 0; i < w; i += 1) {
        const [r, g, b] = picture.rgb(x + i, y + j);
        if (r > 245 && g > 245 && b > 245) continue;
        ink += 1;
        if (Math.max(r, g, b) - Math.min(r, g, b) > 80) coloured += 1;
      }
    }
    assert(ink > 500 && coloured > ink * 0.3, `of ${ink} drawn pixels ${coloured} are coloured: the emoji are not drawn in colour`);
  });
} finally {
  await driver.quit();
}
finishTests();
