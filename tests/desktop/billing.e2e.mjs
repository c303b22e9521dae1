// Desktop end-to-end test of billing in the real program: one monthly
// subscription lived through four months on the page's clock — activated with
// its first bill due early, billed by the periodic run, paid (with money left
// over), suspended, reactivated, billed again and renewed for a quarter. Then
// the SQLite file holds exactly the bills expected, and the customer's printed
// statement closes on the sum of its printed rows.
//   node billing.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync } from 'node:fs';
import { click, clickElement, fill, logInAsOwner, pageText, seedAndLogIn, setPageClock, settleAndShoot, toastShown } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);
mkdirSync(artifacts, { recursive: true });

const STAMP = '2027-01-01T00:00:00.000Z';
const CUSTOMER = { id: 'cust-bill', customerCode: 'CUST-901', name: 'مكتبة الفجر', mobile: '0944901901', status: 'active', customerType: 'company', createdAt: STAMP, updatedAt: STAMP };
const DEFINITION = {
  id: 'def-bill-monthly', code: 'SRV-901', name: 'استضافة شهرية', categoryId: 'cat-bill', deliveryType: 'recurring', billingType: 'recurring',
  defaultDurationValue: 1, defaultDurationUnit: 'month', renewable: 1, defaultStatus: 'active', active: 1, customFields: [], createdAt: STAMP, updatedAt: STAMP,
};
const TITLE = 'استضافة موقع مكتبة الفجر';

const { program, env, query } = programWithOwnData('billing', binary);

/** Chooses a value in a select the page holds, as a user would. */
const choose = (driver, selector, value) =>
  driver.run(
    `const e = document.querySelector(arguments[0]);
     if (!e) return false;
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(e, arguments[1]);
     e.dispatchEvent(new Event('change', { bubbles: true }));
     return e.value === arguments[1];`,
    selector,
    value,
  );

/** Picks a date in the date picker inside `holder`: year, then month, then day. */
async function pickDate(driver, holder, iso) {
  const [year, month, day] = iso.split('-').map(Number);
  for (const [part, value] of [['السنة', year], ['الشهر', month], ['اليوم', day]]) {
    assert(await choose(driver, `${holder} select[aria-label="${part}"]`, String(value)), `${part} ${value} in ${holder}`);
  }
}

/** The date a date picker shows, YYYY-MM-DD. */
const shownDate = (driver, holder) =>
  driver.run(
    `const part = (label) => document.querySelector(arguments[0] + ' select[aria-label="' + label + '"]').value.padStart(2, '0');
     return part('السنة') + '-' + part('الشهر') + '-' + part('اليوم');`,
    holder,
  );

const openTab = async (driver, id, ready) => {
  await driver.run('document.querySelector(arguments[0]).click(); return true;', `[data-tab-id="${id}"]`);
  await eventually(`the ${id} page`, () => driver.run('return !!document.querySelector(arguments[0]);', ready), 30000);
};

const subscription = () => query(`SELECT * FROM customerServices WHERE title = '${TITLE}'`)[0];
const billsOf = (id) =>
  query(`SELECT type, issueDate, dueDate, amountMinor, currencyCode, exchangeRate, status, serviceCycleId FROM financialObligations
         WHERE customerServiceId = '${id}' ORDER BY issueDate, type`);

const toastIds = (driver) => driver.run('return Array.from(document.querySelectorAll("[data-toast-id]")).map((t) => t.dataset.toastId);');

/** Presses the periodic run on `day` and waits for its own closing toast: what it wrote is stored by then. */
async function runBilling(driver, day) {
  await setPageClock(driver, `${day}T09:00:00.000Z`);
  await openTab(driver, 'finance', '[data-testid="generate-invoices"]');
  const earlier = await toastIds(driver);
  await click(driver, 'توليد فواتير التجديد الدورية');
  await eventually(`the run of ${day} to finish`, () =>
    driver.run(
      `return Array.from(document.querySelectorAll("[data-toast-id]"))
         .some((t) => !arguments[0].includes(t.dataset.toastId) && /فاتورة تجديد دورية بنجاح|لا توجد اشتراكات متجددة/.test(t.innerText));`,
      earlier,
    ),
  );
}

async function openSubscription(driver) {
  await openTab(driver, 'customer-services', '[data-testid="subscriptions-page"]');
  await driver.run(
    `Array.from(document.querySelectorAll('[data-testid="subscription-row"]')).find((r) => r.innerText.includes(arguments[0])).click(); return true;`,
    TITLE,
  );
  await eventually('the subscription panel', async () => (await pageText(driver, '[data-testid="subscription-panel"]')).includes(TITLE));
}

/** Arabic-Indic digits and separators of an amount as a number. */
function amountOf(text) {
  const western = text.replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660)).replace(/[٬,\s]/g, '').replace('٫', '.');
  const match = /([+-]?)(\d+(?:\.\d+)?)/.exec(western.replace(/^([+-])\s*/, '$1'));
  assert(match, `an amount in "${text}"`);
  return Number(match[1] + match[2]);
}

let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await logInAsOwner(driver);
  await seedAndLogIn(
    driver,
    `await window.appStorage.create('customers', arguments[0]);
     await window.appStorage.create('serviceCategories', { id: 'cat-bill', name: 'استضافة', createdAt: arguments[2] });
     await window.appStorage.create('serviceDefinitions', arguments[1]);`,
    CUSTOMER,
    DEFINITION,
    STAMP,
  );

  await test('15 January: activated with its first bill due on the 20th', async () => {
    await setPageClock(driver, '2027-01-15T09:00:00.000Z');
    await openTab(driver, 'customer-services', '[data-testid="subscriptions-page"]');
    await click(driver, 'تفعيل خدمة لعميل');
    const form = '[data-testid="activation-form"]';
    await eventually('the activation form', () => driver.run('return !!document.querySelector(arguments[0]);', form));
    assert(await choose(driver, `${form} select`, CUSTOMER.id), 'customer chosen');
    await driver.run(
      `const s = Array.from(document.querySelectorAll(arguments[0] + ' select')).find((e) => Array.from(e.options).some((o) => o.value === arguments[1]));
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, arguments[1]);
       s.dispatchEvent(new Event('change', { bubbles: true }));
       return true;`,
      form,
      DEFINITION.id,
    );
    await fill(driver, `${form} input[placeholder^="مثال: استضافة"]`, TITLE);
    assert((await shownDate(driver, '[data-testid="date-تاريخ تفعيل وبداية الدورة الأولى *"]')) === '2027-01-15', 'starts today');
    assert((await shownDate(driver, '[data-testid="date-تاريخ انتهاء الصلاحية/التجديد المتوقع"]')) === '2027-02-15', 'one month');
    await pickDate(driver, '[data-testid="date-تاريخ استحقاق التحصيل"]', '2027-01-20');
    await fill(driver, `${form} input[placeholder="مثال: 120"]`, '25');
    await settleAndShoot(driver, artifacts, 'billing-activation.png');
    await click(driver, 'تفعيل وحفظ الاشتراك', form);
    await toastShown(driver, 'تم حجز الاشتراك وإثبات الدورة والفوترة بنجاح!');
    await eventually('the subscription stored', () => !!subscription());
  });

  await test('21 January: the run bills nothing — the first bill covers the month to 15 February', async () => {
    await runBilling(driver, '2027-01-21');
    assert(billsOf(subscription().id).length === 1, JSON.stringify(billsOf(subscription().id)));
  });

  await test('16 February: the run bills 15 February to 15 March, once', async () => {
    await runBilling(driver, '2027-02-16');
    await runBilling(driver, '2027-02-17');
    const bills = billsOf(subscription().id);
    assert(bills.length === 2 && bills[1].issueDate === '2027-02-15' && bills[1].dueDate === '2027-03-15', JSON.stringify(bills));
  });

  await test('20 February: a payment of 60.00 $ settles both bills and leaves 10.00 $ free', async () => {
    await setPageClock(driver, '2027-02-20T09:00:00.000Z');
    await openTab(driver, 'customers', '[data-testid="customer-cards"]');
    // The list is paged: the customer is found by name first.
    await fill(driver, 'input[placeholder="ابحث باسم العميل، الكود، الموبايل..."]', CUSTOMER.name);
    await eventually('the customer\'s card', () =>
      driver.run(
        `const card = Array.from(document.querySelectorAll('[data-testid="customer-card"]')).find((c) => c.innerText.includes(arguments[0]));
         if (!card) return false;
         card.click();
         return true;`,
        CUSTOMER.name,
      ),
    );
    await eventually('the profile', async () => (await pageText(driver, '[data-testid="customer-profile"]')).includes(CUSTOMER.customerCode));
    await click(driver, 'تسجيل دفعة مقبوضة');
    await eventually('the payment dialog', async () => (await pageText(driver, '[data-testid="payment-dialog"]')) !== '');
    await fill(driver, '[data-testid="payment-dialog"] input[placeholder="مثال: 120.00"]', '60');
    await click(driver, 'تسجيل وتوزيع آلي', '[data-testid="payment-dialog"]');
    await toastShown(driver, 'تم قبض الدفعة وتوزيعها تلقائياً على 2 مستحقات بنجاح!');
  });

  await test('20 February: suspended, and not billed while suspended; 10 April: reactivated', async () => {
    await openSubscription(driver);
    await clickElement(driver, '[data-testid="subscription-panel"] button[title="تعليق مؤقت"]');
    await eventually('suspended', () => subscription()?.status === 'suspended');
    await runBilling(driver, '2027-03-20');
    assert(billsOf(subscription().id).length === 2, JSON.stringify(billsOf(subscription().id)));
    await setPageClock(driver, '2027-04-10T09:00:00.000Z');
    await openSubscription(driver);
    await clickElement(driver, '[data-testid="subscription-panel"] button[title="تنشيط"]');
    await eventually('active again', () => subscription()?.status === 'active');
    assert(subscription().reactivationDate === '2027-04-10', JSON.stringify(subscription()));
  });

  await test('11 April: the run bills from the reactivation day, not March', async () => {
    await runBilling(driver, '2027-04-11');
    await runBilling(driver, '2027-04-11');
    const bills = billsOf(subscription().id);
    assert(bills.length === 3 && bills[2].issueDate === '2027-04-10' && bills[2].dueDate === '2027-05-10', JSON.stringify(bills));
  });

  await test('12 April: the renewal opens on the billed-until date and refuses a start inside what is billed', async () => {
    await setPageClock(driver, '2027-04-12T09:00:00.000Z');
    await openSubscription(driver);
    await click(driver, 'تجديد دورة العقد', '[data-testid="subscription-panel"]');
    const form = '[data-testid="renewal-form"]';
    const start = '[data-testid="date-تاريخ بداية الدورة الجديدة *"]';
    await eventually('the renewal dialog', () => driver.run('return !!document.querySelector(arguments[0]);', form));
    assert((await shownDate(driver, start)) === '2027-05-10', `opens on ${await shownDate(driver, start)}`);
    const currency = await driver.run(
      `return Array.from(document.querySelectorAll(arguments[0] + ' select')).find((s) => Array.from(s.options).some((o) => o.value === 'USD')).value;`,
      form,
    );
    assert(currency === 'USD', `currency ${currency}`);
    await fill(driver, `${form} input[placeholder="مثال: 130"]`, '70');
    await pickDate(driver, start, '2027-04-20');
    await click(driver, 'حفظ وتدوير الدورة', form);
    await toastShown(driver, 'هذا الاشتراك مفوتر حتى 10/05/2027');
    assert(billsOf(subscription().id).length === 3, 'the refused renewal wrote a bill');
    await pickDate(driver, start, '2027-05-10');
    await pickDate(driver, '[data-testid="date-تاريخ انتهاء الدورة الجديدة"]', '2027-08-10');
    await pickDate(driver, '[data-testid="date-تاريخ استحقاق التحصيل للتجديد"]', '2027-05-15');
    await settleAndShoot(driver, artifacts, 'billing-renewal.png');
    await click(driver, 'حفظ وتدوير الدورة', form);
    await toastShown(driver, 'تم تجديد الاشتراك بنجاح والانتقال للدورة رقم 2!');
  });

  await test('12 May: the run bills nothing — the renewal covers the quarter', async () => {
    await runBilling(driver, '2027-05-12');
    assert(billsOf(subscription().id).length === 4, JSON.stringify(billsOf(subscription().id)));
  });

  await test('the SQLite file holds exactly the expected bills', async () => {
    const service = subscription();
    assert(
      service.status === 'active' && service.startDate === '2027-05-10' && service.endDate === '2027-08-10' && service.renewalStatus === 'renewed' && service.reactivationDate === '2027-04-10',
      JSON.stringify(service),
    );
    const cycles = query(`SELECT id, cycleNumber, startDate, endDate, status FROM serviceCycles WHERE customerServiceId = '${service.id}' ORDER BY cycleNumber`);
    assert(
      JSON.stringify(cycles.map((c) => [c.cycleNumber, c.startDate, c.endDate, c.status])) ===
        JSON.stringify([[1, '2027-01-15', '2027-02-15', 'completed'], [2, '2027-05-10', '2027-08-10', 'active']]),
      JSON.stringify(cycles),
    );
    const bills = billsOf(service.id).map((b) => [b.type, b.issueDate, b.dueDate, b.amountMinor, b.currencyCode, b.exchangeRate, b.status, b.serviceCycleId]);
    const expected = [
      ['setup', '2027-01-15', '2027-01-20', 2500, 'USD', 1, 'paid', cycles[0].id],
      ['recurring', '2027-02-15', '2027-03-15', 2500, 'USD', 1, 'paid', null],
      ['recurring', '2027-04-10', '2027-05-10', 2500, 'USD', 1, 'pending', null],
      ['recurring', '2027-05-10', '2027-05-15', 7000, 'USD', 1, 'pending', cycles[1].id],
    ];
    assert(JSON.stringify(bills) === JSON.stringify(expected), `${JSON.stringify(bills)}\n!= ${JSON.stringify(expected)}`);
    const free = query(`SELECT p.amountMinor - IFNULL(SUM(a.allocatedAmountMinor), 0) AS free FROM paymentsReceived p
      LEFT JOIN paymentAllocations a ON a.paymentId = p.id WHERE p.customerId = '${CUSTOMER.id}' GROUP BY p.id`);
    assert(JSON.stringify(free) === JSON.stringify([{ free: 1000 }]), JSON.stringify(free));
  });

  await test('the printed statement closes on the sum of its printed rows', async () => {
    await openTab(driver, 'reports', '[data-testid="reports-page"]');
    await click(driver, 'كشف حساب عميل A4');
    await eventually('the statement', () => driver.run('return !!document.querySelector(\'[data-testid="report-ledger-view"]\');'));
    const chosen = await driver.run(
      `// Pressed first, as a user opens it: the list holds every customer from then on.
       document.querySelector('[data-testid="report-customer"]').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
       const s = Array.from(document.querySelectorAll('select')).find((e) => Array.from(e.options).some((o) => o.value === arguments[0]));
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, arguments[0]);
       s.dispatchEvent(new Event('change', { bubbles: true }));
       return s.value;`,
      CUSTOMER.id,
    );
    assert(chosen === CUSTOMER.id, `customer ${chosen}`);
    await eventually('the customer\'s statement', async () => (await pageText(driver, '.printable-area')).includes(CUSTOMER.name));
    const printed = await driver.run(
      `const area = document.querySelector('.printable-area');
       return {
         rows: Array.from(area.querySelectorAll('[data-testid="statement-table"] tbody tr')).map((tr) => tr.lastElementChild.innerText),
         balance: area.querySelector('[data-testid="statement-balance"]').innerText,
         credit: !!area.querySelector('[data-testid="statement-credit"]'),
       };`,
    );
    await settleAndShoot(driver, artifacts, 'billing-statement.png');
    const rows = printed.rows.map(amountOf);
    // Four bills billed (+), one payment received (-).
    assert(rows.length === 5 && rows.filter((r) => r > 0).length === 4, JSON.stringify(printed.rows));
    const sum = Math.round(rows.reduce((total, row) => total + row * 100, 0)) / 100;
    assert(sum === 85 && amountOf(printed.balance) === sum && !printed.credit, `rows ${JSON.stringify(printed.rows)} sum ${sum}, balance ${printed.balance}`);
  });
} finally {
  await driver?.quit();
  await eventually('the window to go', () => windowCount() === 0).catch(() => {});
}

finishTests();
