// Desktop end-to-end tests of the system panels in the real program: the owner
// gets back in with a recovery code signed by the test key the test build
// trusts, then the tour, news, products and about panels are opened and kept
// as screenshots. Started by run.sh (Xvfb, D-Bus).
//   node panels.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { recoveryCode } from './testKeys.mjs';
import { fill, pageText as text, screenIs, settleAndShoot } from './pageActions.mjs';
import {
  assert, commandLineOptions, eventually, finishTests, programWindows, startProgramSession, test, typePin, wrappedProgram,
} from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);
mkdirSync(artifacts, { recursive: true });

const present = (driver, selector) => driver.run('return !!document.querySelector(arguments[0]);', selector);

/** Clicks the first enabled button under `scope` whose whole text or whose title is `label`. */
function clickButton(driver, label, scope = 'body') {
  return eventually(`the button "${label}"`, () =>
    driver.run(
      `const b = Array.from(document.querySelectorAll(arguments[1] + ' button'))
         .find((e) => (e.textContent.trim() === arguments[0] || e.title === arguments[0]) && !e.disabled);
       if (!b) return false;
       b.click();
       return true;`,
      label,
      scope,
    ),
  );
}

const localDate = (daysAhead) => {
  const d = new Date(Date.now() + daysAhead * 86_400_000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

const shot = (driver, name) => settleAndShoot(driver, artifacts, name);

await test('a forgotten owner PIN is replaced with a signed code, then the panels open over the main screen', async () => {
  const work = mkdtempSync(join(tmpdir(), 'zelvora-panels-e2e-'));
  const dataHome = join(work, 'data');
  mkdirSync(dataHome);
  const program = wrappedProgram(work, binary);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ZELVORA_FIRST_OWNER_PIN: '2468', ...program.env };
  let driver;
  try {
    driver = await startProgramSession(program.script, { env });
    await eventually('the window on screen', () => windowCount() === 1);
    await eventually('the splash', () => screenIs(driver, 'splash'), 30000);
    await driver.run('document.querySelector(\'[data-screen="splash"]\').click(); return true;');
    await eventually('the login screen', () => screenIs(driver, 'login'));

    await clickButton(driver, 'نسيت رمز الدخول؟');
    const device = await driver.runAsync("return await window.__ZELVORA__.invoke('get_device_code');");
    const machine = device.value?.device_code;
    assert(typeof machine === 'string' && machine.length > 0, `device code: ${JSON.stringify(device)}`);
    await eventually('the device code in the dialog', async () => (await text(driver, '[data-testid="device-code"]')) === machine);
    await shot(driver, 'desktop-recovery.png');

    // A code for another machine is refused with the native text, shown as it is.
    await fill(driver, '[data-testid="recovery-code"]', recoveryCode('another-machine', '7531', localDate(3)));
    await clickButton(driver, 'تنفيذ الاستعادة وتعيين الرمز الجديد');
    await eventually('the refusal', async () => (await text(driver, '[data-testid="recovery-error"]')) === 'هذا الكود مخصّص لجهاز آخر');
    await shot(driver, 'desktop-recovery-refused.png');

    // The right code, pasted with blanks and a line break around it.
    await fill(driver, '[data-testid="recovery-code"]', `\n  ${recoveryCode(machine, '7531', localDate(3))}  \n`);
    await clickButton(driver, 'تنفيذ الاستعادة وتعيين الرمز الجديد');
    await eventually('the success view', () => present(driver, '[data-testid="recovery-success"]'));
    assert((await text(driver, '[data-testid="recovery-answer"]')) === 'تم تعيين رمز الدخول الجديد بنجاح', 'answer');
    await shot(driver, 'desktop-recovery-done.png');
    await clickButton(driver, 'عودة لتسجيل الدخول');

    // The new PIN opens the account at once.
    await typePin(driver, '7531');
    await eventually('the main screen', () => screenIs(driver, 'main'));

    await eventually('the onboarding tour', () => present(driver, '[data-testid="onboarding-tour"]'));
    await shot(driver, 'desktop-onboarding.png');
    await clickButton(driver, 'تخطي الجولة');
    await eventually('the tour to close', async () => !(await present(driver, '[data-testid="onboarding-tour"]')));
    const flag = await driver.runAsync(
      "return await window.__ZELVORA__.invoke('db_select', { sql: 'SELECT value FROM application_settings WHERE key = ?', params: ['onboarding_done'] });",
    );
    assert(flag.value?.[0]?.value === '1', `onboarding flag: ${JSON.stringify(flag)}`);

    await clickButton(driver, 'الأخبار والعروض', '[data-testid="nav-sidebar"]');
    await eventually('the news panel', () => present(driver, '[data-testid="news-panel"]'));
    await shot(driver, 'desktop-news.png');
    await clickButton(driver, 'إغلاق', '[data-testid="news-panel"]');

    await clickButton(driver, 'منتجات نورفكس لابز', '[data-testid="nav-sidebar"]');
    await eventually('the product cards', () => present(driver, '[data-testid="product-card"]'));
    await eventually('the source line', async () => !(await text(driver, '[data-testid="products-source"]'))?.startsWith('جارٍ'), 20000);
    await shot(driver, 'desktop-products.png');
    await clickButton(driver, 'إغلاق', '[data-testid="products-panel"]');

    await clickButton(driver, 'حول التطبيق', '[data-testid="nav-sidebar"]');
    await eventually('the about box', () => present(driver, '[data-testid="about-dialog"]'));
    const info = await driver.runAsync("return await window.__ZELVORA__.invoke('get_app_info');");
    const version = await text(driver, '[data-testid="about-version"]');
    assert(version === `الإصدار ${info.value?.version}`, `about version: ${version}, application info: ${JSON.stringify(info)}`);
    await shot(driver, 'desktop-about.png');
  } finally {
    await driver?.quit();
    await eventually('the window to go', () => windowCount() === 0).catch(() => {});
  }
});

finishTests();
