// Desktop end-to-end tests of the customers page in the real program: a payment
// received through the profile lands in the SQLite file with its allocations
// and audit rows, and a windows-1256 contacts file read through the bridge
// imports with its Arabic names intact. Screenshots of the list, the profile,
// the payment dialog and the import preview are kept as artifacts.
//   node customers.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { click, fill, logInAsOwner, pageText, screenIs, seedAndLogIn, settleAndShoot, toastShown } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);
const STAMP = '2026-01-01T00:00:00.000Z';
const CUSTOMER = { id: 'cust-e2e', customerCode: 'CUST-777', name: 'سامر الاختبار', mobile: '0944777000', status: 'active', customerType: 'company', country: 'سوريا', city: 'حلب', createdAt: STAMP, updatedAt: STAMP };
const debt = (id, amountMinor, dueDate) => ({
  id, customerId: CUSTOMER.id, type: 'setup', description: `فاتورة ${id}`, amountMinor, currencyCode: 'USD', exchangeRate: 1,
  issueDate: '2026-01-01', dueDate, status: 'pending', createdAt: STAMP, updatedAt: STAMP,
});

mkdirSync(artifacts, { recursive: true });

const { work, program, env, query } = programWithOwnData('customers', binary);


/** The text in windows-1256 bytes, built from the decoder's own table. */
function windows1256(text) {
  const decoder = new TextDecoder('windows-1256');
  const table = new Map();
  for (let byte = 0; byte < 256; byte++) table.set(decoder.decode(Uint8Array.of(byte)), byte);
  return Buffer.from([...text].map((ch) => {
    assert(table.has(ch), `no windows-1256 byte for ${ch}`);
    return table.get(ch);
  }));
}

let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await logInAsOwner(driver);

  // The customer and two debts go in through the page's own storage (the tour marked as seen), then the page starts again.
  await seedAndLogIn(
    driver,
    `await window.appStorage.create('customers', arguments[0]);
     await window.appStorage.bulkCreate('financialObligations', arguments[1]);`,
    CUSTOMER,
    [debt('ob-e2e-late', 5000, '2026-03-01'), debt('ob-e2e-early', 3000, '2026-02-01')],
  );
  await driver.run('document.querySelector(\'[data-tab-id="customers"]\').click(); return true;');
  await eventually('the customers page', async () => (await pageText(driver, '[data-testid="customer-cards"]')).includes(CUSTOMER.name), 30000);

  await test('the list of customers is shown', async () => {
    await settleAndShoot(driver, artifacts, 'customers-list.png');
  });

  await test('a payment received through the profile is stored with its allocations and audit rows', async () => {
    await driver.run(
      `Array.from(document.querySelectorAll('[data-testid="customer-card"]')).find((c) => c.innerText.includes(arguments[0])).click(); return true;`,
      CUSTOMER.name,
    );
    await eventually('the profile', async () => (await pageText(driver, '[data-testid="customer-profile"]')).includes(CUSTOMER.customerCode));
    await settleAndShoot(driver, artifacts, 'customers-profile.png');
    await click(driver, 'تسجيل دفعة مقبوضة');
    await eventually('the payment dialog', async () => (await pageText(driver, '[data-testid="payment-dialog"]')) !== '');
    await fill(driver, '[data-testid="payment-dialog"] input[placeholder="مثال: 120.00"]', '60');
    await fill(driver, '[data-testid="payment-dialog"] input[placeholder="مثال: HW-41142211"]', 'HW-1');
    await settleAndShoot(driver, artifacts, 'customers-payment-dialog.png');
    await click(driver, 'تسجيل وتوزيع آلي', '[data-testid="payment-dialog"]');
    await toastShown(driver, 'تم قبض الدفعة وتوزيعها تلقائياً على 2 مستحقات بنجاح!');

    const [payment] = query(`SELECT id, amountMinor, currencyCode, exchangeRate, paymentMethod, referenceNumber FROM paymentsReceived WHERE customerId = '${CUSTOMER.id}'`);
    assert(payment && payment.amountMinor === 6000 && payment.currencyCode === 'USD' && payment.exchangeRate === 1 && payment.referenceNumber === 'HW-1', JSON.stringify(payment));
    const allocations = query(`SELECT obligationId, allocatedAmountMinor FROM paymentAllocations WHERE paymentId = '${payment.id}' ORDER BY obligationId`);
    assert(JSON.stringify(allocations) === JSON.stringify([{ obligationId: 'ob-e2e-early', allocatedAmountMinor: 3000 }, { obligationId: 'ob-e2e-late', allocatedAmountMinor: 3000 }]), JSON.stringify(allocations));
    const statuses = query(`SELECT id, status FROM financialObligations WHERE customerId = '${CUSTOMER.id}' ORDER BY id`);
    assert(JSON.stringify(statuses) === JSON.stringify([{ id: 'ob-e2e-early', status: 'paid' }, { id: 'ob-e2e-late', status: 'partially_paid' }]), JSON.stringify(statuses));
    const notes = query(`SELECT notes FROM auditLogs WHERE notes LIKE '%دفعة%' OR notes LIKE '%المستحق%'`).map((row) => row.notes);
    for (const expected of ['تسجيل دفعة مقبوضة بقيمة 60 USD', 'توزيع تلقائي للدفعة على المستحق ob-e2e-early', 'توزيع تلقائي للدفعة على المستحق ob-e2e-late', 'تحديث حالة المستحق المالي آلياً لـ paid', 'تحديث حالة المستحق المالي آلياً لـ partially_paid']) {
      assert(notes.includes(expected), `audit rows lack "${expected}": ${JSON.stringify(notes)}`);
    }
  });

  await test('a windows-1256 CSV file read through the bridge imports with its Arabic names intact', async () => {
    const file = join(work, 'جهات.csv');
    writeFileSync(file, windows1256('الاسم,الموبايل,المدينة\r\nريم العلي,0955123456,حمص\r\nمكرر الاختبار,0944777000,حلب\r\n'));
    await click(driver, 'الرجوع لكافة العملاء');
    await click(driver, 'استيراد دفعة جهات');
    await eventually('the import dialog', async () => (await pageText(driver, '[data-testid="contacts-import"]')) !== '');
    // The native file chooser cannot be driven here; the file is read through the same bridge command it leads to.
    const read = await driver.runAsync(`return await window.__ZELVORA__.invoke('read_import_file', { path: arguments[0] });`, file);
    assert(!read.error && read.value.includes('ريم العلي'), JSON.stringify(read));
    await click(driver, 'جدول CSV', '[data-testid="contacts-import"]');
    await fill(driver, '[data-testid="contacts-import"] textarea', read.value);
    await click(driver, 'تحليل ومعاينة', '[data-testid="contacts-import"]');
    await eventually('the preview', async () => (await pageText(driver, '[data-testid="import-summary"]')).includes('1 محدد للاستيراد'));
    await settleAndShoot(driver, artifacts, 'customers-import-preview.png');
    await click(driver, 'استيراد 1 جهة', '[data-testid="contacts-import"]');
    await toastShown(driver, 'تم استيراد 1 جهة جديدة بنجاح إلى دليل العملاء.');
    const rows = query(`SELECT name, mobile, city, customerSource FROM customers WHERE customerSource LIKE 'استيراد دفعة%'`);
    assert(JSON.stringify(rows) === JSON.stringify([{ name: 'ريم العلي', mobile: '0955123456', city: 'حمص', customerSource: 'استيراد دفعة (CSV)' }]), JSON.stringify(rows));
  });
} finally {
  await driver?.quit();
  await eventually('the window to go', () => windowCount() === 0).catch(() => {});
}

finishTests();
