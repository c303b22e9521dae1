// Desktop end-to-end tests of the first use: the real program, a fresh data
// folder per start, driven through WebKitWebDriver from the splash to the main
// screen and out through the exit dialog. Started by run.sh (Xvfb, D-Bus).
//   node login.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  assert, commandLineOptions, eventually, finishTests, programWindows, startProgramSession, test, typePin, wrappedProgram,
} from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const APP_ID = 'com.norvixlabs.zelvora';
const OWNER = 'مدير النظام';
const ALL_TABS = ['dashboard', 'customers', 'tasks', 'services', 'customer-services', 'finance', 'communications', 'reports', 'settings'];
const { count: windowCount, close: closeWindows } = programWindows(xwindow);

/**
 * Starts the program on a fresh data folder under its own driver and runs
 * `body`; `program.exitStatus()` tells how it ended.
 */
async function withFreshProgram(extraEnv, body) {
  const work = mkdtempSync(join(tmpdir(), 'zelvora-login-e2e-'));
  const dataHome = join(work, 'data');
  mkdirSync(dataHome);
  const program = wrappedProgram(work, binary);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ...program.env, ...extraEnv };
  for (const [key, value] of Object.entries(env)) if (value === undefined) delete env[key];

  let driver;
  try {
    driver = await startProgramSession(program.script, { env });
    await eventually('the window on screen', () => windowCount() === 1);
    await body({ driver, dataHome, program });
  } finally {
    await driver?.quit();
    await eventually('the window to go', () => windowCount() === 0).catch(() => {});
  }
}

const screenIs = (driver, name) => driver.run('return !!document.querySelector(arguments[0]);', `[data-screen="${name}"]`);

async function skipSplashToLogin(driver) {
  await eventually('the splash', () => screenIs(driver, 'splash'), 30000);
  await driver.run('document.querySelector(\'[data-screen="splash"]\').click(); return true;');
  await eventually('the login screen', () => screenIs(driver, 'login'));
}

const text = (driver, selector) =>
  driver.run('const e = document.querySelector(arguments[0]); return e ? e.innerText : null;', selector);

const sha256 = (pin) => createHash('sha256').update(pin, 'utf8').digest('hex');

mkdirSync(artifacts, { recursive: true });

await test('first start with an installation PIN: the owner logs in, sees nine tabs and exits without backup', async () => {
  await withFreshProgram({ ZELVORA_FIRST_OWNER_PIN: '2468' }, async ({ driver, dataHome, program }) => {
    await skipSplashToLogin(driver);
    // The owner is the only account, so it is chosen from the start.
    await eventually('the owner on the login screen', async () => (await text(driver, '[data-testid="selected-user"]'))?.includes(OWNER));
    assert((await text(driver, '[data-testid="first-pin-prompt"]')) === null, 'asked for a new PIN although one was installed');
    await driver.saveScreenshot(join(artifacts, 'desktop-login.png'));

    await typePin(driver, '2468');
    await eventually('the main screen', () => screenIs(driver, 'main'));
    const tabs = await driver.run(
      'return Array.from(document.querySelectorAll(\'[data-testid="nav-sidebar"] [data-tab-id]\')).map((e) => e.dataset.tabId);',
    );
    assert(JSON.stringify(tabs) === JSON.stringify(ALL_TABS), `tabs: ${tabs}`);
    assert((await text(driver, '[data-testid="header-user"]')).includes(`مشغّل كـ: ${OWNER}`), 'header user');
    // The demonstration data was loaded into the database by the store.
    const customers = await driver.runAsync(
      "return (await window.__ZELVORA__.invoke('db_count', { table: 'customers' }));",
    );
    assert(customers.value > 0, `customers in the database: ${JSON.stringify(customers)}`);
    await sleep(500);
    await driver.saveScreenshot(join(artifacts, 'desktop-main-screen.png'));

    // A real close request from the window manager opens the dialog; the window stays.
    assert(closeWindows() === '1', 'one window to close');
    await eventually('the exit dialog', () => driver.run('return !!document.querySelector(\'[data-testid="exit-dialog"]\');'));
    const choices = await driver.run(
      'return Array.from(document.querySelectorAll(\'[data-testid="exit-dialog"] button\')).map((b) => b.textContent.trim());',
    );
    assert(
      JSON.stringify(choices) ===
        JSON.stringify(['إنشاء نسخة احتياطية ثم الخروج', 'الخروج بدون نسخة احتياطية', 'إلغاء والبقاء في التطبيق']),
      `choices: ${choices}`,
    );
    assert(windowCount() === 1, 'the window closed by itself');

    const backups = join(dataHome, APP_ID, 'Backups');
    const autoCopies = () => (existsSync(backups) ? readdirSync(backups).filter((name) => name.startsWith('auto_')) : []);
    // Let the start-up copy land first, and a second pass, so the exit copy is told apart by name and time.
    await eventually('the start-up copy', () => autoCopies().length > 0);
    await sleep(1100);
    const before = new Set(autoCopies());
    const exitRequested = Date.now();
    await driver.run(
      `Array.from(document.querySelectorAll('[data-testid="exit-dialog"] button'))
         .find((b) => b.textContent.trim() === 'الخروج بدون نسخة احتياطية').click();
       return true;`,
    );
    const status = await eventually('the program to end', () => program.exitStatus());
    assert(status === '0', `exit status ${status}`);
    assert(windowCount() === 0, 'the window is still there');
    // The copy taken on the way out.
    const exitCopies = autoCopies().filter((name) => !before.has(name) && statSync(join(backups, name)).mtimeMs >= exitRequested);
    assert(exitCopies.length === 1, `automatic copies in ${backups}: ${readdirSync(backups)}`);
  });
});

await test('first start without an installation PIN: the owner chooses one, typed twice, and it is stored hashed', async () => {
  await withFreshProgram({ ZELVORA_FIRST_OWNER_PIN: undefined }, async ({ driver, program }) => {
    await skipSplashToLogin(driver);
    await eventually('the new-PIN prompt', async () => (await text(driver, '[data-testid="first-pin-prompt"]')) === 'أول دخول: اختر رمز دخول من 4 أرقام');
    await typePin(driver, '1357');
    await eventually('the confirmation prompt', async () => (await text(driver, '[data-testid="first-pin-prompt"]')) === 'أعد إدخال الرمز للتأكيد');
    await typePin(driver, '1357');
    await eventually('the main screen', () => screenIs(driver, 'main'));
    const stored = await driver.runAsync(
      "return (await window.__ZELVORA__.invoke('db_select', { sql: 'SELECT pin_hash FROM users WHERE id = ?', params: ['user-admin'] }));",
    );
    assert(stored.value?.[0]?.pin_hash === sha256('1357'), `stored: ${JSON.stringify(stored)}`);

    // Logging out, the same PIN now opens the account; no new PIN is asked.
    await driver.run('document.querySelector(\'[data-testid="logout-button"]\').click(); return true;');
    await eventually('the login screen', () => screenIs(driver, 'login'));
    assert((await text(driver, '[data-testid="first-pin-prompt"]')) === null, 'asked again for a new PIN');
    await typePin(driver, '1357');
    await eventually('the main screen again', () => screenIs(driver, 'main'));

    await driver.run("window.__ZELVORA__.invoke('exit_app', {}).catch(() => {}); return true;");
    await eventually('the program to end', () => program.exitStatus() === '0');
  });
});

finishTests();
