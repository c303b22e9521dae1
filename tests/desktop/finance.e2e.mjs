// Desktop end-to-end test of the finance page in the real program: over the
// demonstration scenario, the periodic billing run writes each due invoice to
// the SQLite file once, and a second run writes none. Screenshots of the four
// lists are kept as artifacts.
//   node finance.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { click, logInAsOwner, seedAndLogIn, setPageClock, settleAndShoot, toastShown } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);

mkdirSync(artifacts, { recursive: true });

const { program, env, query } = programWithOwnData('finance', binary);


// What the run may bill: renewable subscriptions, active or under way, on a recurring service.
const ELIGIBLE = `SELECT cs.id FROM customerServices cs JOIN serviceDefinitions d ON d.id = cs.serviceDefinitionId
  WHERE cs.status IN ('active', 'in_progress') AND cs.renewable IN (1, 'true')
  AND (d.billingType = 'recurring' OR d.deliveryType = 'recurring')`;

let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await logInAsOwner(driver);

  await seedAndLogIn(driver, `await window.__ZELVORA__.invoke('load_demo_scenario');`);
  await driver.run('document.querySelector(\'[data-tab-id="finance"]\').click(); return true;');
  await eventually('the finance page', () => driver.run('return !!document.querySelector(\'[data-testid="receivable-row"]\');'), 30000);

  await test('the four lists are shown', async () => {
    await settleAndShoot(driver, artifacts, 'finance-receivables.png');
    for (const [list, row, file] of [
      ['cash_in', 'cash-in-row', 'finance-cash-in.png'],
      ['payables', 'payable-row', 'finance-payables.png'],
      ['cash_out', 'cash-out-row', 'finance-cash-out.png'],
    ]) {
      await driver.run('document.querySelector(arguments[0]).click(); return true;', `[data-testid="list-${list}"]`);
      await eventually(`the ${list} list`, () =>
        driver.run('return !!document.querySelector(arguments[0]) || !!document.querySelector(\'[data-testid="finance-empty"]\');', `[data-testid="${row}"]`),
      );
      await settleAndShoot(driver, artifacts, file);
    }
    await driver.run('document.querySelector(\'[data-testid="list-receivables"]\').click(); return true;');
  });

  await test('on the scenario\'s own day every subscription is billed beyond it: the run bills nothing', async () => {
    await setPageClock(driver, '2026-12-17T10:00:00.000Z');
    const count = query('SELECT COUNT(*) AS n FROM financialObligations')[0].n;
    await click(driver, 'توليد فواتير التجديد الدورية');
    await toastShown(driver, 'لا توجد اشتراكات متجددة تحتاج لتوليد فواتير جديدة');
    assert(query('SELECT COUNT(*) AS n FROM financialObligations')[0].n === count, 'the run billed a period already billed');
  });

  await test('the periodic run writes each due invoice once, and a second run writes none', async () => {
    // Past the end of the scenario's running cycles, so their next periods have begun.
    const today = '2027-01-05';
    await setPageClock(driver, `${today}T10:00:00.000Z`);
    const before = query('SELECT id FROM financialObligations').map((r) => r.id);
    await click(driver, 'توليد فواتير التجديد الدورية');
    await toastShown(driver, 'فاتورة تجديد دورية بنجاح');
    const known = new Set(before);
    const created = query('SELECT * FROM financialObligations').filter((row) => !known.has(row.id));
    assert(created.length > 0, 'the scenario has subscriptions due for billing, yet nothing was written');
    const eligible = new Set(query(ELIGIBLE).map((r) => r.id));
    const perService = new Map();
    for (const row of created) {
      assert(row.type === 'recurring' && row.status === 'pending', JSON.stringify(row));
      assert(eligible.has(row.customerServiceId), `billed a subscription that is not eligible: ${row.customerServiceId}`);
      assert(row.id.startsWith(`ob-recurring-${row.customerServiceId}-1-`), row.id);
      assert(row.issueDate <= today && row.issueDate < row.dueDate, `${row.id}: ${row.issueDate} → ${row.dueDate}`);
      assert(row.description.startsWith('تجديد دوري: ') && row.notes === 'فاتورة مولّدة تلقائياً — دورة 1/1', JSON.stringify(row));
      perService.set(row.customerServiceId, (perService.get(row.customerServiceId) ?? 0) + 1);
      // Amount and currency follow the subscription's latest unwaived obligation.
      const [template] = query(
        `SELECT amountMinor, currencyCode FROM financialObligations WHERE customerServiceId = '${row.customerServiceId}'
         AND status <> 'cancelled' AND id <> '${row.id}' ORDER BY dueDate DESC LIMIT 1`,
      );
      assert(template.amountMinor === row.amountMinor && template.currencyCode === row.currencyCode, `${row.id} copies ${JSON.stringify(template)}`);
      // It starts where the cycles already billed end: never inside a billed period.
      const [billed] = query(
        `SELECT MAX(c.endDate) AS until FROM serviceCycles c JOIN financialObligations o ON o.serviceCycleId = c.id
         WHERE o.customerServiceId = '${row.customerServiceId}' AND o.status <> 'cancelled'`,
      );
      assert(!billed.until || billed.until <= row.issueDate, `${row.id} starts ${row.issueDate}, inside a cycle billed until ${billed.until}`);
    }
    assert([...perService.values()].every((n) => n === 1), `one invoice per subscription: ${JSON.stringify([...perService])}`);
    const audits = query(`SELECT notes FROM auditLogs WHERE notes LIKE 'فاتورة دورية تلقائية: %'`);
    assert(audits.length === created.length, `audit rows: ${audits.length} for ${created.length} invoices`);
    const twice = query(`SELECT customerServiceId, dueDate, COUNT(*) AS n FROM financialObligations WHERE type = 'recurring'
      GROUP BY customerServiceId, dueDate HAVING n > 1`);
    assert(twice.length === 0, `a period billed twice: ${JSON.stringify(twice)}`);

    const count = query('SELECT COUNT(*) AS n FROM financialObligations')[0].n;
    await click(driver, 'توليد فواتير التجديد الدورية');
    await toastShown(driver, 'لا توجد اشتراكات متجددة تحتاج لتوليد فواتير جديدة');
    assert(query('SELECT COUNT(*) AS n FROM financialObligations')[0].n === count, 'the second run wrote obligations');
    await settleAndShoot(driver, artifacts, 'finance-after-run.png');
  });
} finally {
  await driver?.quit();
  await eventually('the window to go', () => windowCount() === 0).catch(() => {});
}

finishTests();
