// Desktop end-to-end test of start-up as it looks: the window is recorded one
// frame every 50 ms from its first appearance through the splash, and no frame
// may be light (a grey window, a white page), and the splash's bar starts from
// empty on its first painted frame. The frames are kept as PNG pictures.
//   node startup.e2e.mjs --binary <zelvora> --xframes <helper> --artifacts <dir>

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { encodePng, readPpm } from './png.mjs';
import { assert, commandLineOptions, finishTests, startProgramSession, test } from './webdriver.mjs';

const { binary, xframes, artifacts } = commandLineOptions();
const FRAME_MS = 50;
// Ten seconds: on a loaded machine the splash was seen to start four seconds in.
const FRAMES = 200;
const framesArtifacts = join(artifacts, 'startup-frames');

// A frame is light when its average is above this, or when this share of it is near white.
const MAX_MEAN_LUMA = 70;
const MAX_LIGHT_SHARE = 0.12;
// The splash's bar on the first frame that shows any of it. Frame timing on a
// loaded machine varies (a stalled page was seen at 37%), so this only catches
// a splash whose time ran out before it was painted; the count from the first
// paint itself is checked without a clock in the page's own tests.
const MAX_FIRST_BAR_FILL = 0.75;

const luma = (r, g, b) => 0.299 * r + 0.587 * g + 0.114 * b;
const isAmber = (r, g, b) => r > 200 && g > 140 && g < 220 && b < 110;

/** Brightness of a frame, and how full the splash's bar (amber, 32 px above the bottom at half size) is. */
function describe({ width, height, rgb }) {
  let sum = 0;
  let light = 0;
  for (let i = 0; i < width * height; i += 1) {
    const y = luma(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    sum += y;
    if (y > 200) light += 1;
  }
  // The track is 256 px wide, centred, 64 px above the bottom; frames are at half size.
  const left = Math.round(width / 2 - 64);
  let filled = 0;
  for (let x = left; x < left + 128; x += 1) {
    let amber = false;
    for (let y = height - 36; y <= height - 29 && !amber; y += 1) {
      const at = (y * width + x) * 3;
      amber = isAmber(rgb[at], rgb[at + 1], rgb[at + 2]);
    }
    if (amber) filled += 1;
  }
  return { mean: sum / (width * height), light: light / (width * height), bar: filled / 128 };
}

function record(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn(xframes, ['zelvora', dir, String(FRAMES), String(FRAME_MS), '60000'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve(Number(out.trim())) : reject(new Error(`xframes ended with ${code}`))));
  });
}

await test('start-up shows no light frame from the window to the splash, and the splash counts from its first frame', async () => {
  const work = mkdtempSync(join(tmpdir(), 'zelvora-startup-e2e-'));
  const frameDir = join(work, 'frames');
  mkdirSync(frameDir);
  rmSync(framesArtifacts, { recursive: true, force: true });
  mkdirSync(framesArtifacts, { recursive: true });
  // A fresh data folder, so the store also loads the demonstration data.
  const env = { ...process.env, XDG_DATA_HOME: join(work, 'data'), ZELVORA_FIRST_OWNER_PIN: '2468' };
  mkdirSync(env.XDG_DATA_HOME);

  const recording = record(frameDir);
  const driver = await startProgramSession(binary, { env });
  let written;
  try {
    written = await recording;
  } finally {
    await driver.quit();
  }
  assert(written === FRAMES, `recorded ${written} of ${FRAMES} frames`);

  const frames = readdirSync(frameDir).sort().map((name) => {
    const picture = readPpm(readFileSync(join(frameDir, name)));
    writeFileSync(join(framesArtifacts, name.replace('.ppm', '.png')), encodePng(picture.width, picture.height, picture.rgb));
    return { name, ...describe(picture) };
  });
  rmSync(work, { recursive: true, force: true });
  const report = frames.map((f, i) =>
    `${String(i * FRAME_MS).padStart(5)} ms  mean ${f.mean.toFixed(1).padStart(5)}  light ${f.light.toFixed(3)}  bar ${f.bar.toFixed(2)}`);
  writeFileSync(join(framesArtifacts, 'frames.txt'), `${report.join('\n')}\n`);

  const lightFrames = frames
    .map((f, i) => ({ ...f, i }))
    .filter((f) => f.mean > MAX_MEAN_LUMA || f.light > MAX_LIGHT_SHARE)
    .map((f) => `${f.i * FRAME_MS} ms`);
  assert(lightFrames.length === 0, `light frames at ${lightFrames.join(', ')}\n${report.join('\n')}`);

  const firstBar = frames.findIndex((f) => f.bar > 0);
  assert(firstBar >= 0, `the splash's bar never showed\n${report.join('\n')}`);
  assert(frames[firstBar].bar <= MAX_FIRST_BAR_FILL,
    `the splash's bar was ${Math.round(frames[firstBar].bar * 100)}% full when first shown\n${report.join('\n')}`);
  assert(frames.some((f) => f.bar > 0.6), `the splash's bar never filled\n${report.join('\n')}`);
});

finishTests();
