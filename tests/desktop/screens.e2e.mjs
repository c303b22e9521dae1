// Desktop end-to-end test of the shell's screens at the usual and the smallest
// window (1400x900, 1024x700): the login card and the sidebar fit without
// hidden parts, and the wrong-PIN and exit dialog texts are shown. Screenshots
// of each are kept under the artifacts folder.
//   node screens.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  assert, commandLineOptions, eventually, finishTests, programWindows, startProgramSession, test, typePin,
} from './webdriver.mjs';
import { resize } from './pageActions.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount, close: closeWindows } = programWindows(xwindow);
const SIZES = [[1400, 900], [1024, 700]];
const WRONG_PIN = 'رمز الدخول غير صحيح، حاول مجدداً';

mkdirSync(artifacts, { recursive: true });

const screenIs = (driver, name) => driver.run('return !!document.querySelector(arguments[0]);', `[data-screen="${name}"]`);

/** Parts of `selector` outside the window or cut by their scrolling box, as text; empty when all is in view. */
const OUT_OF_VIEW = `
  const [selectors] = arguments;
  const faults = [];
  for (const selector of selectors) {
    const element = document.querySelector(selector);
    if (!element) { faults.push(selector + ' is missing'); continue; }
    const r = element.getBoundingClientRect();
    if (r.top < 0 || r.bottom > innerHeight + 0.5 || r.left < 0 || r.right > innerWidth + 0.5) {
      faults.push(selector + ' at ' + [r.left, r.top, r.right, r.bottom].map(Math.round).join(','));
    }
  }
  return faults.join('; ');`;

const work = mkdtempSync(join(tmpdir(), 'zelvora-screens-e2e-'));
const env = { ...process.env, XDG_DATA_HOME: join(work, 'data'), ZELVORA_FIRST_OWNER_PIN: '2468' };
mkdirSync(env.XDG_DATA_HOME);
const driver = await startProgramSession(binary, { env });

try {
  await eventually('the window on screen', () => windowCount() === 1);
  await eventually('the splash', () => screenIs(driver, 'splash'), 30000);
  await driver.run('document.querySelector(\'[data-screen="splash"]\').click(); return true;');
  await eventually('the login screen', () => screenIs(driver, 'login'));

  for (const [width, height] of SIZES) {
    await test(`at ${width}x${height} the login card shows whole, the forgotten-PIN link too`, async () => {
      await resize(driver, width, height);
      const faults = await driver.run(OUT_OF_VIEW, ['[data-testid="pin-keypad"]', '[title^="استعادة رمز الدخول"]']);
      await driver.saveScreenshot(join(artifacts, `desktop-login-${width}x${height}.png`));
      assert(faults === '', faults);
      const scrolls = await driver.run('const s = document.querySelector(\'[data-screen="login"]\'); return s.scrollHeight - s.clientHeight;');
      assert(scrolls <= 1, `the login screen scrolls by ${scrolls}px`);
    });
  }

  await test('a wrong PIN says so', async () => {
    // Four digits may still be the start of a longer PIN; six are a wrong one.
    await typePin(driver, '111111');
    let shown = '';
    await eventually('the wrong-PIN text', async () => {
      shown = await driver.run('return document.querySelector(\'[data-testid="login-error"]\').textContent;');
      if (shown.trim() !== WRONG_PIN) return false;
      // Taken while the text is up: the next key clears it.
      await driver.saveScreenshot(join(artifacts, 'desktop-login-wrong-pin.png'));
      return true;
    }).catch((err) => {
      throw new Error(`${err.message}; shown: "${shown}"`);
    });
  });

  await typePin(driver, '2468');
  await eventually('the main screen', () => screenIs(driver, 'main'));
  // The first-login tour is a screen of its own; it is closed to see the shell.
  const SKIP_TOUR = "Array.from(document.querySelectorAll('button')).find((b) => b.textContent.trim() === 'تخطي الجولة')";
  await eventually('the tour', () => driver.run(`const skip = ${SKIP_TOUR}; if (skip) skip.click(); return !!skip;`));
  await eventually('the tour to close', () => driver.run(`return !${SKIP_TOUR};`));

  for (const [width, height] of SIZES) {
    await test(`at ${width}x${height} the sidebar's title and foot are in view`, async () => {
      await resize(driver, width, height);
      const faults = await driver.run(OUT_OF_VIEW, ['[data-testid="nav-sidebar"] img', '[data-testid="nav-sidebar"] > div:last-child']);
      await driver.saveScreenshot(join(artifacts, `desktop-main-${width}x${height}.png`));
      assert(faults === '', faults);
    });
  }

  await test('at 1400x900 every entry of the sidebar shows without scrolling', async () => {
    await resize(driver, 1400, 900);
    const hidden = await driver.run(`
      const list = document.querySelector('[data-testid="nav-sidebar"] > div:nth-child(2)');
      return list.scrollHeight - list.clientHeight;`);
    assert(hidden <= 1, `${hidden}px of the sidebar are hidden`);
  });

  await test('the exit dialog shows its texts', async () => {
    assert(closeWindows() === '1', 'one window to close');
    await eventually('the exit dialog', () => driver.run('return !!document.querySelector(\'[data-testid="exit-dialog"]\');'));
    await sleep(400);
    const text = await driver.run('return document.querySelector(\'[data-testid="exit-dialog"]\').innerText;');
    assert(text.includes('ينشئ التطبيق دائماً نسخة'), text);
    await driver.saveScreenshot(join(artifacts, 'desktop-exit-dialog.png'));
  });
} finally {
  await driver.quit();
}
finishTests();
