// Desktop end-to-end tests of the task board, the service catalogue and the
// subscriptions in the real program: an activation with billing leaves exactly
// one subscription, one cycle and one obligation in the SQLite file, each with
// its audit row. Screenshots of the board, the catalogue, a definition with
// custom fields and the subscription panel are kept as artifacts.
//   node catalogue.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { click, fill, logInAsOwner, pageText, seedAndLogIn, settleAndShoot as shootTo, toastShown } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);
const STAMP = '2026-01-01T00:00:00.000Z';
const CUSTOMER = { id: 'cust-e2e', customerCode: 'CUST-778', name: 'مطعم الياسمين', mobile: '0944777001', status: 'active', createdAt: STAMP, updatedAt: STAMP };
const CATEGORY = { id: 'cat-e2e', name: 'الاستضافة السحابية', description: 'خوادم ونطاقات', createdAt: STAMP };
const DEFINITION = {
  id: 'def-e2e', code: 'SRV-321', name: 'استضافة مواقع', categoryId: CATEGORY.id, description: 'استضافة سنوية مع نسخ احتياطي يومي',
  deliveryType: 'recurring', billingType: 'recurring', defaultDurationValue: 1, defaultDurationUnit: 'month', renewable: 1, defaultStatus: 'active', active: 1,
  customFields: [
    { id: 'f1', name: 'domain', label: 'اسم النطاق', type: 'url', required: true, options: [] },
    { id: 'f2', name: 'plan', label: 'الباقة', type: 'select', required: false, options: ['ذهبية', 'فضية'] },
    { id: 'f3', name: 'ssl', label: 'شهادة أمان', type: 'checkbox', required: false, options: [] },
  ],
  createdAt: STAMP, updatedAt: STAMP,
};
const task = (id, title, status, priority, extra = {}) => ({ id, title, status, priority, customerId: CUSTOMER.id, startDate: '2026-01-01', dueDate: '2026-02-15', createdAt: STAMP, updatedAt: STAMP, ...extra });
const TASKS = [
  task('task-e2e-1', 'ترقية إصدار PHP للخادم', 'new', 'urgent', { assignedEmployeeName: 'سامر' }),
  task('task-e2e-2', 'تصميم حملة رمضان', 'in_progress', 'high'),
  task('task-e2e-3', 'تجديد شهادة الأمان', 'awaiting_customer', 'medium', { customerId: '' }),
  task('task-e2e-4', 'نقل البريد إلى الخادم الجديد', 'completed', 'normal'),
];

mkdirSync(artifacts, { recursive: true });

const { program, env, query } = programWithOwnData('catalogue', binary);

const settleAndShoot = (driver, name) => shootTo(driver, artifacts, name);
/** Picks `value` in the first select inside `scope` that offers it, as a user would. */
const choose = (driver, scope, value) =>
  driver.run(
    `const s = Array.from(document.querySelectorAll(arguments[0])).find((s) => Array.from(s.options).some((o) => o.value === arguments[1]));
     if (!s) return false;
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, arguments[1]);
     s.dispatchEvent(new Event('change', { bubbles: true }));
     return true;`,
    scope,
    value,
  );
const openTab = (driver, tab, testId) =>
  driver.run(`document.querySelector('[data-tab-id="${tab}"]').click(); return true;`).then(() =>
    eventually(`the ${tab} page`, async () => (await pageText(driver, `[data-testid="${testId}"]`)) !== '', 30000),
  );

let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await logInAsOwner(driver);

  await seedAndLogIn(
    driver,
    `await window.appStorage.create('customers', arguments[0]);
     await window.appStorage.create('serviceCategories', arguments[1]);
     await window.appStorage.create('serviceDefinitions', arguments[2]);
     await window.appStorage.bulkCreate('tasks', arguments[3]);`,
    CUSTOMER,
    CATEGORY,
    DEFINITION,
    TASKS,
  );

  await test('the task board shows its five stages', async () => {
    await openTab(driver, 'tasks', 'task-board');
    await eventually('the cards', async () => (await pageText(driver, '[data-testid="task-board"]')).includes('ترقية إصدار PHP للخادم'));
    await settleAndShoot(driver, 'catalogue-task-board.png');
  });

  await test('the catalogue and a definition with its custom fields', async () => {
    await openTab(driver, 'services', 'catalogue-page');
    await eventually('the definition card', async () => (await pageText(driver, '[data-testid="definition-list"]')).includes('اسم النطاق (url)'));
    await settleAndShoot(driver, 'catalogue-definitions.png');
    // The edit button of this test's definition card shows only its icon.
    await driver.run(
      `Array.from(document.querySelectorAll('[data-testid="definition-card"]')).find((c) => c.innerText.includes(arguments[0])).querySelector('button[title="تعديل"]').click(); return true;`,
      DEFINITION.code,
    );
    await eventually('the definition form', async () => (await pageText(driver, '[data-testid="definition-form"]')).includes('مصمم الحقول المخصصة'));
    await settleAndShoot(driver, 'catalogue-definition-form.png');
    await click(driver, 'إلغاء', '[data-testid="definition-form"]');
  });

  await test('an activation with billing stores one subscription, one cycle and one obligation with their audit rows', async () => {
    await openTab(driver, 'customer-services', 'subscriptions-page');
    await click(driver, 'تفعيل خدمة لعميل');
    await eventually('the activation form', async () => (await pageText(driver, '[data-testid="activation-form"]')) !== '');
    // The first start also stored the demonstration data: choose this test's customer and definition.
    await choose(driver, '[data-testid="activation-form"] select', CUSTOMER.id);
    await choose(driver, '[data-testid="activation-form"] select', DEFINITION.id);
    await eventually('the custom fields', async () => (await pageText(driver, '[data-testid="custom-values"]')).includes('الباقة'));
    await fill(driver, '[data-testid="custom-values"] input[type="url"]', 'https://yasmin.sy');
    await fill(driver, '[data-testid="activation-form"] input[placeholder="مثال: 120"]', '120');
    await settleAndShoot(driver, 'catalogue-activation-form.png');
    await click(driver, 'تفعيل وحفظ الاشتراك', '[data-testid="activation-form"]');
    await toastShown(driver, 'تم حجز الاشتراك وإثبات الدورة والفوترة بنجاح!');

    const services = query(`SELECT id, customerId, serviceDefinitionId, status, customFieldValues FROM customerServices WHERE customerId = '${CUSTOMER.id}'`);
    assert(services.length === 1, JSON.stringify(services));
    const [service] = services;
    assert(service.customerId === CUSTOMER.id && service.serviceDefinitionId === DEFINITION.id && service.status === 'active', JSON.stringify(service));
    assert(JSON.parse(service.customFieldValues).domain === 'https://yasmin.sy', service.customFieldValues);
    const cycles = query(`SELECT id, customerServiceId, cycleNumber FROM serviceCycles WHERE customerServiceId = '${service.id}'`);
    assert(cycles.length === 1 && cycles[0].customerServiceId === service.id && cycles[0].cycleNumber === 1, JSON.stringify(cycles));
    const obligations = query(`SELECT customerServiceId, serviceCycleId, type, amountMinor, currencyCode FROM financialObligations WHERE customerId = '${CUSTOMER.id}'`);
    assert(
      JSON.stringify(obligations) === JSON.stringify([{ customerServiceId: service.id, serviceCycleId: cycles[0].id, type: 'setup', amountMinor: 12000, currencyCode: 'USD' }]),
      JSON.stringify(obligations),
    );
    const audits = query(
      `SELECT entityType, notes FROM auditLogs WHERE entityId IN ('${service.id}', '${cycles[0].id}', (SELECT id FROM financialObligations WHERE customerServiceId = '${service.id}')) ORDER BY entityType`,
    );
    assert(
      JSON.stringify(audits) ===
        JSON.stringify([
          { entityType: 'customerServices', notes: 'اشتراك العميل في خدمة: استضافة مواقع' },
          { entityType: 'financialObligations', notes: 'إنشاء المطالبة المالية للدورة الأولى بقيمة 120 USD' },
          { entityType: 'serviceCycles', notes: 'تهيئة الدورة الأولى للخدمة' },
        ]),
      JSON.stringify(audits),
    );
  });

  await test('the subscription panel shows the values and the first cycle', async () => {
    await fill(driver, '[data-testid="subscriptions-page"] input[type="search"]', CUSTOMER.name);
    await click(driver, 'استضافة مواقع', '[data-testid="subscriptions-page"]');
    await eventually('the panel', async () => (await pageText(driver, '[data-testid="subscription-panel"]')).includes('الدورة رقم 1'));
    await settleAndShoot(driver, 'catalogue-subscription-panel.png');
  });
} finally {
  await driver?.quit();
  await eventually('the window to go', () => windowCount() === 0).catch(() => {});
}

finishTests();
