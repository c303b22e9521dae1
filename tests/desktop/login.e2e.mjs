// Desktop end-to-end tests of the first use: the real program, a fresh data
// folder per start, driven through WebKitWebDriver from the splash to the main
// screen and out through the exit dialog. Started by run.sh (Xvfb, D-Bus).
//   node login.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const options = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (i % 2 ? pairs : [...pairs, [arg.slice(2), all[i + 1]]]), []),
);
const { binary, xwindow, artifacts } = options;
const WINDOW_CLASS = 'zelvora';
const APP_ID = 'com.norvixlabs.zelvora';
const OWNER = 'مدير النظام';
const ALL_TABS = ['dashboard', 'customers', 'tasks', 'services', 'customer-services', 'finance', 'communications', 'reports', 'settings'];

let passed = 0;
let failed = 0;
async function test(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok - ${name}`);
  } catch (err) {
    failed += 1;
    console.log(`not ok - ${name}\n  ${String(err && err.stack ? err.stack : err).replace(/\n/g, '\n  ')}`);
  }
}
function assert(condition, message) {
  if (!condition) throw new Error(message);
}
async function eventually(what, probe, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const value = await probe();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
const windowCount = () => Number(execFileSync(xwindow, ['count', WINDOW_CLASS], { encoding: 'utf8' }).trim());

class WebDriver {
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
  }
  async call(method, path, body) {
    const res = await fetch(this.base + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
    return json.value;
  }
  run(script, ...args) {
    return this.call('POST', `${this.session}/execute/sync`, { script, args });
  }
  runAsync(script, ...args) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${script} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    return this.call('POST', `${this.session}/execute/async`, { script: wrapped, args });
  }
  async screenshot(file) {
    const bytes = Buffer.from(await this.call('GET', `${this.session}/screenshot`), 'base64');
    assert(bytes.subarray(1, 4).toString() === 'PNG', 'a PNG image');
    writeFileSync(join(artifacts, file), bytes);
  }
}

/**
 * Starts the program on a fresh data folder under its own driver and runs `body`.
 * A wrapper notes the program's exit status, which the driver does not report.
 */
async function withFreshProgram(extraEnv, body) {
  const work = mkdtempSync(join(tmpdir(), 'zelvora-login-e2e-'));
  const dataHome = join(work, 'data');
  const statusFile = join(work, 'status');
  const wrapper = join(work, 'zelvora-wrapper');
  writeFileSync(wrapper, '#!/bin/sh\n"$ZELVORA_E2E_PROGRAM" "$@"\necho $? > "$ZELVORA_E2E_STATUS"\n');
  chmodSync(wrapper, 0o755);
  mkdirSync(dataHome);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ZELVORA_E2E_PROGRAM: binary, ZELVORA_E2E_STATUS: statusFile, ...extraEnv };
  for (const [key, value] of Object.entries(env)) if (value === undefined) delete env[key];

  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'inherit', 'inherit'] });
  const driver = new WebDriver(port);
  try {
    await eventually('WebKitWebDriver', async () => {
      try {
        return (await driver.call('GET', '/status')).ready;
      } catch {
        return false;
      }
    });
    const value = await driver.call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] } } },
    });
    driver.session = `/session/${value.sessionId}`;
    await eventually('the window on screen', () => windowCount() === 1);
    await body({ driver, dataHome, statusFile });
  } finally {
    try {
      if (driver.session) await driver.call('DELETE', driver.session);
    } catch {
      // the program has already ended
    }
    driverProcess.kill('SIGTERM');
    await eventually('the window to go', () => windowCount() === 0).catch(() => {});
  }
}

const screenIs = (driver, name) => driver.run('return !!document.querySelector(arguments[0]);', `[data-screen="${name}"]`);

async function skipSplashToLogin(driver) {
  await eventually('the splash', () => screenIs(driver, 'splash'), 30000);
  await driver.run('document.querySelector(\'[data-screen="splash"]\').click(); return true;');
  await eventually('the login screen', () => screenIs(driver, 'login'));
}

async function typePin(driver, pin) {
  for (const digit of pin) {
    // Each key waits until the previous check has finished and the keys are enabled again.
    await eventually(`key ${digit}`, () =>
      driver.run(
        `const key = Array.from(document.querySelectorAll('[data-testid="pin-keypad"] button'))
           .find((b) => b.textContent.trim() === arguments[0]);
         if (!key || key.disabled) return false;
         key.click();
         return true;`,
        digit,
      ),
    );
  }
}

const text = (driver, selector) =>
  driver.run('const e = document.querySelector(arguments[0]); return e ? e.innerText : null;', selector);

const sha256 = (pin) => createHash('sha256').update(pin, 'utf8').digest('hex');

mkdirSync(artifacts, { recursive: true });

await test('first start with an installation PIN: the owner logs in, sees nine tabs and exits without backup', async () => {
  await withFreshProgram({ ZELVORA_FIRST_OWNER_PIN: '2468' }, async ({ driver, dataHome, statusFile }) => {
    await skipSplashToLogin(driver);
    // The owner is the only account, so it is chosen from the start.
    await eventually('the owner on the login screen', async () => (await text(driver, '[data-testid="selected-user"]'))?.includes(OWNER));
    assert((await text(driver, '[data-testid="first-pin-prompt"]')) === null, 'asked for a new PIN although one was installed');
    await driver.screenshot('desktop-login.png');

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
    await driver.screenshot('desktop-main-screen.png');

    // A real close request from the window manager opens the dialog; the window stays.
    assert(execFileSync(xwindow, ['close', WINDOW_CLASS], { encoding: 'utf8' }).trim() === '1', 'one window to close');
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
    await eventually('the program to end', () => existsSync(statusFile) && readFileSync(statusFile, 'utf8').trim() !== '');
    const status = readFileSync(statusFile, 'utf8').trim();
    assert(status === '0', `exit status ${status}`);
    assert(windowCount() === 0, 'the window is still there');
    // The copy taken on the way out.
    const exitCopies = autoCopies().filter((name) => !before.has(name) && statSync(join(backups, name)).mtimeMs >= exitRequested);
    assert(exitCopies.length === 1, `automatic copies in ${backups}: ${readdirSync(backups)}`);
  });
});

await test('first start without an installation PIN: the owner chooses one, typed twice, and it is stored hashed', async () => {
  await withFreshProgram({ ZELVORA_FIRST_OWNER_PIN: undefined }, async ({ driver, statusFile }) => {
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
    await eventually('the program to end', () => existsSync(statusFile) && readFileSync(statusFile, 'utf8').trim() === '0');
  });
});

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
