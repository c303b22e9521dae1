// Desktop end-to-end test of the settings page in the real program: the data
// folders, the automatic-copy count, and a database copy listed, verified and
// restored, after which the user logs in anew and sees the data of the copy.
//   node settings.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { fill, screenIs } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, startProgramSession, test, typePin } from './webdriver.mjs';

const { binary, xwindow, xtype, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);

const exists = (driver, selector) => driver.run('return !!document.querySelector(arguments[0]);', selector);
const text = (driver, selector) =>
  driver.run('const e = document.querySelector(arguments[0]); return e ? e.innerText : null;', selector);
const click = (driver, selector) =>
  driver.run('const e = document.querySelector(arguments[0]); if (!e || e.disabled) return false; e.click(); return true;', selector);

async function call(driver, script, ...args) {
  const answer = await driver.runAsync(script, ...args);
  if (answer.error) throw new Error(answer.error);
  return answer.value;
}

async function screenshotOf(driver, selector, name) {
  await driver.run('document.querySelector(arguments[0]).scrollIntoView({ block: "start" }); return true;', selector);
  await driver.saveScreenshot(join(artifacts, name));
}

async function toastSaying(driver, words) {
  await eventually(`a toast saying "${words}"`, () => driver.run('return document.body.innerText.includes(arguments[0]);', words));
}

mkdirSync(artifacts, { recursive: true });

/** A fresh data folder, the program on it, the owner logged in; then `body`. */
async function withOwnerLoggedIn(body) {
  const work = mkdtempSync(join(tmpdir(), 'zelvora-settings-e2e-'));
  const dataHome = join(work, 'data');
  mkdirSync(dataHome);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ZELVORA_FIRST_OWNER_PIN: '2468' };
  let driver;
  try {
    driver = await startProgramSession(binary, { env });
    await eventually('the window on screen', () => windowCount() === 1);
    await eventually('the splash', () => screenIs(driver, 'splash'), 30000);
    await driver.run('document.querySelector(\'[data-screen="splash"]\').click(); return true;');
    await eventually('the login screen', () => screenIs(driver, 'login'));
    // The onboarding tour marked as seen, so it does not cover the page.
    await call(driver, 'await window.appStorage.setSetting("onboarding_done", "1"); return true;');
    await typePin(driver, '2468');
    await eventually('the main screen', () => screenIs(driver, 'main'));
    await body({ driver, work, dataHome });
  } finally {
    await driver?.quit();
    await eventually('the window to go', () => windowCount() === 0).catch(() => {});
  }
}

await test('a database copy is listed, verified and restored; the customer is as it was and the user logs in again', async () => {
  await withOwnerLoggedIn(async ({ driver, dataHome }) => {
    // A manual copy of the database as it is now, then a change to one customer.
    const customer = await call(driver, 'return (await window.appStorage.getAll("customers"))[0];');
    assert(customer && customer.name, 'a customer to change');
    const copyPath = await call(driver, 'return await window.__ZELVORA__.invoke("create_backup", {});');
    await call(driver, 'await window.appStorage.update("customers", arguments[0], { name: "اسم بعد النسخة" }); return true;', customer.id);

    await click(driver, '[data-testid="nav-sidebar"] [data-tab-id="settings"]');
    await eventually('the settings page', () => exists(driver, '[data-testid="settings-page"]'));
    await eventually('the data environment card', () => exists(driver, '[data-testid="card-data-environment"]'));
    await driver.saveScreenshot(join(artifacts, 'desktop-settings.png'));

    const paths = await driver.run(
      'return Array.from(document.querySelectorAll(\'[data-testid="storage-path"] p[dir="ltr"]\')).map((e) => e.textContent);',
    );
    assert(paths.length === 3 && paths.every((p) => p.includes(dataHome)), `storage paths: ${JSON.stringify(paths)}`);
    assert((await text(driver, '[data-testid="mode-badge"]')).includes('وضع مثبّت'), 'installed-mode badge');

    // The automatic-copy count: 2 and 31 refused, 7.6 kept as 8.
    for (const refused of ['2', '31']) {
      await fill(driver, '[data-testid="retention-input"]', refused);
      await click(driver, '[data-testid="retention-save"]');
      await toastSaying(driver, 'عدد النسخ التلقائية يجب أن يكون بين 3 و 30.');
    }
    await fill(driver, '[data-testid="retention-input"]', '7.6');
    await click(driver, '[data-testid="retention-save"]');
    await toastSaying(driver, 'سيُحتفظ بأحدث 8 نسخ تلقائية عند الإقلاع والخروج.');
    const stored = await call(driver, 'return await window.appStorage.getSetting("auto_backup_count");');
    assert(stored === '8', `stored count ${stored}`);

    // The copy appears in the archive once the list is read again.
    await click(driver, '[data-testid="list-backups"]');
    const rowOf = `[data-testid="backup-row"]:has([title="${basename(copyPath)}"])`;
    await eventually('the manual copy in the archive', () => exists(driver, rowOf));
    assert((await text(driver, rowOf)).includes('يدوية'), 'manual badge');

    await click(driver, `${rowOf} [data-testid="verify-backup"]`);
    await eventually('the verification result', () => exists(driver, `${rowOf} [data-testid="verification"]`));
    const verdict = await text(driver, `${rowOf} [data-testid="verification"]`);
    assert(verdict.includes('النسخة سليمة تماماً (integrity: ok)'), `verification: ${verdict}`);
    assert(/customers: \d+/.test(verdict) && !verdict.includes('auditLogs'), `counts: ${verdict}`);
    await screenshotOf(driver, '[data-testid="card-data-environment"]', 'desktop-settings-archive.png');

    // Restore: the button waits for the typed word.
    await click(driver, `${rowOf} [data-testid="restore-backup"]`);
    await eventually('the restore dialog', () => exists(driver, '[data-testid="restore-dialog"]'));
    await fill(driver, '[data-testid="restore-dialog"] [data-testid="typed-word"]', 'استعاده');
    assert(await driver.run('return document.querySelector(\'[data-testid="confirm-restore"]\').disabled;'), 'enabled by a wrong word');
    await fill(driver, '[data-testid="restore-dialog"] [data-testid="typed-word"]', ' استعادة ');
    await driver.saveScreenshot(join(artifacts, 'desktop-settings-restore-dialog.png'));
    assert(await click(driver, '[data-testid="confirm-restore"]'), 'confirm button disabled with the word typed');

    await eventually('the login screen after the restore', () => screenIs(driver, 'login'), 30000);
    const after = await call(driver, 'return (await window.appStorage.getById("customers", arguments[0])).name;', customer.id);
    assert(after === customer.name, `customer after restore: ${after}, expected ${customer.name}`);
    await driver.saveScreenshot(join(artifacts, 'desktop-settings-after-restore.png'));

    // Logging in again shows the restored data.
    await typePin(driver, '2468');
    await eventually('the main screen again', () => screenIs(driver, 'main'));
  });
});

await test('the JSON export is written where the save dialog says and holds the customers', async () => {
  await withOwnerLoggedIn(async ({ driver, work }) => {
    await click(driver, '[data-testid="nav-sidebar"] [data-tab-id="settings"]');
    await eventually('the settings page', () => exists(driver, '[data-testid="settings-page"]'));
    const customers = await call(driver, 'return (await window.appStorage.getAll("customers")).length;');
    const target = join(work, 'export.json');
    assert(await click(driver, '[data-testid="export-json"]'), 'export button disabled');
    await eventually('the save dialog', () => windowCount() === 2);
    execFileSync(xtype, ['zelvora', target]);
    await toastSaying(driver, `تم حفظ النسخة الاحتياطية بنجاح في: ${target}`);
    assert(existsSync(target), 'no file written');
    const document = JSON.parse(readFileSync(target, 'utf8'));
    assert(document.appName === 'Zelvora', `appName ${document.appName}`);
    assert(document.data.customers.length === customers && customers > 0, `customers ${document.data.customers.length} of ${customers}`);
    await eventually('the dialog to close', () => windowCount() === 1);
  });
});

finishTests();
