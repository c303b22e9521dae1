// Desktop end-to-end tests of the dashboard, communications and reports pages
// in the real program over the demonstration data: a WhatsApp reminder sent is
// in the SQLite file with its log row, status and audit rows; each report
// printed through the print operation is an A4 PDF holding the report and its
// footer. Screenshots and the printed pages are kept as artifacts.
//   node dashboard-communications-reports.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { click, clickElement, logInAsOwner, openTab, pageText, resize, seedAndLogIn, settleAndShoot, settledFile, toastShown } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);

mkdirSync(artifacts, { recursive: true });
const prints = mkdtempSync(join(tmpdir(), 'zelvora-prints-'));
const { program, env, query } = programWithOwnData('reports', binary, { ZELVORA_TEST_PRINT_DIR: prints });
const shoot = (driver, name) => settleAndShoot(driver, artifacts, name);

/** The next printed file, once its size has stopped changing. */
const printedFile = (number) => settledFile(join(prints, `print-${number}.pdf`));

let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await logInAsOwner(driver);
  // The demonstration data is in; the tour is marked as seen and the page starts again.
  await seedAndLogIn(driver, '');

  await test('the dashboard sums up the demonstration data', async () => {
    await eventually('the counters', async () => (await pageText(driver, '[data-testid="count-customers"]')) !== '0', 30000);
    await shoot(driver, 'finance-dashboard.png');
    await resize(driver, 1024, 700);
    await shoot(driver, 'finance-dashboard-1024.png');
    await resize(driver, 1400, 900);
  });

  await test('a reminder sent through WhatsApp is logged, archived and audited in the database', async () => {
    await openTab(driver, 'communications');
    await eventually('the inbox', async () => (await pageText(driver, '[data-testid="inbox-list"]')).length > 0, 30000);
    await shoot(driver, 'finance-communications-inbox.png');
    // The link goes to the system's handler through the bridge; here it is only noted.
    await driver.run(`
      const bridge = window.__ZELVORA__;
      const invoke = bridge.invoke.bind(bridge);
      window.__opened = [];
      try {
        bridge.invoke = (cmd, args) => (cmd === 'open_external' ? (window.__opened.push(args), Promise.resolve(null)) : invoke(cmd, args));
      } catch (error) {}
      return true;`);
    await clickElement(driver, '[data-testid="inbox-card"]');
    await eventually('the composer', async () => (await pageText(driver, '[data-testid="composer"]')).includes('توليد وصياغة'));
    const selected = query(`SELECT id FROM notificationInstances WHERE status = 'new'`).map((r) => r.id);
    await shoot(driver, 'finance-communications-composer.png');
    await resize(driver, 1024, 700);
    await shoot(driver, 'finance-communications-composer-1024.png');
    await resize(driver, 1400, 900);
    await click(driver, 'فتح واتساب وتسجيل عملية التواصل', '[data-testid="composer"]');
    await toastShown(driver, 'تم فتح محادثة الواتساب وتسجيل الحركة المالية واللوج في حساب العميل بنجاح!');

    const logs = query(`SELECT notificationId, channel, direction, result FROM communicationLogs`);
    assert(logs.length === 1 && selected.includes(logs[0].notificationId), JSON.stringify({ logs, selected }));
    assert(logs[0].channel === 'whatsapp' && logs[0].direction === 'outbound' && logs[0].result === 'sent', JSON.stringify(logs));
    const [status] = query(`SELECT status FROM notificationInstances WHERE id = '${logs[0].notificationId}'`);
    assert(status.status === 'completed', JSON.stringify(status));
    const audits = query(`SELECT notes FROM auditLogs WHERE notes = 'مراسلة واتساب مسجلة للعميل وتوجيه الحوالة' OR notes = 'أرشفة وحفظ حالة الإرسال للتنبيه الرقم ${logs[0].notificationId}'`);
    assert(audits.length === 2, JSON.stringify(audits));
    const opened = await driver.run('return window.__opened;');
    if (opened.length > 0) assert(String(opened[0].url ?? opened[0].target ?? JSON.stringify(opened[0])).includes('https://api.whatsapp.com/send?phone='), JSON.stringify(opened));

    await click(driver, 'سجل التواصل المؤرشف');
    await shoot(driver, 'finance-communications-log.png');
  });

  await test('each report prints to an A4 PDF holding the report and its footer only', async () => {
    await openTab(driver, 'reports');
    let printed = 0;
    for (const report of ['p_l', 'ledger', 'forecast', 'aging']) {
      await clickElement(driver, `[data-testid="report-${report}"]`);
      await eventually(`the ${report} report`, async () => (await pageText(driver, `[data-testid="report-${report}-view"]`)).length > 0);
      await shoot(driver, `finance-report-${report}.png`);
      if (report === 'ledger') {
        await resize(driver, 1024, 700);
        await shoot(driver, 'finance-report-ledger-1024.png');
        await resize(driver, 1400, 900);
      }
      await clickElement(driver, '[data-testid="print-report"]');
      const file = await printedFile(++printed);
      const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
      assert(/Page size:.*\(A4\)/.test(info), `${report}: not A4\n${info}`);
      const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
      assert(text.includes('sales@norvixlabs.com'), `${report}: the footer line is missing`);
      if (report === 'p_l') assert(/Pages:\s+1\n/.test(info), `the short report spilled over pages\n${info}`);
      execFileSync('pdftoppm', ['-png', '-r', '50', file, join(artifacts, `finance-print-${report}`)]);
    }
    const pages = readdirSync(artifacts).filter((name) => name.startsWith('finance-print-'));
    assert(pages.length >= 4, JSON.stringify(pages));
  });
} finally {
  await driver?.quit();
  await eventually('the window to go', () => windowCount() === 0).catch(() => {});
}

finishTests();
