// Desktop end-to-end test that every screen and dialog fits the window at the
// usual and the smallest size (1400x900, 1024x700), over the demonstration
// data: nothing scrolls sideways, no control lies outside the window or is cut
// by a box around it, and the window itself stays at its origin, also while
// focus walks every control. Each view is kept as a screenshot.
//   node screen-fit.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync } from 'node:fs';
import { FOCUS_MOVES_WINDOW, LAYOUT_FAULTS } from './layoutChecks.mjs';
import { click, clickElement, logInAsOwner, openTab, resize, seedAndLogIn, settleAndShoot } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount, close: closeWindows } = programWindows(xwindow);
const SIZES = [[1400, 900], [1024, 700]];

mkdirSync(artifacts, { recursive: true });

const dialog = (testId) => `[data-testid="${testId}"]`;
const sidebarEntry = (label) => ['element', `[data-testid="nav-sidebar"] button[aria-label="${label}"]`];
const UNUSED_NAME = 'خدمة بلا اشتراك';
const UNUSED_EMPLOYEE = 'موظف بلا فواتير';
const UNUSED_SUBSCRIPTION_PICK = `
  const row = Array.from(document.querySelectorAll('[data-testid="subscription-row"]')).find((r) => r.innerText.includes(${JSON.stringify(UNUSED_EMPLOYEE)}));
  if (row) row.click();
  return !!row;`;
const UNUSED_DEFINITION_DELETE = `
  const card = Array.from(document.querySelectorAll('[data-testid="catalogue-page"] article')).find((a) => a.innerText.includes(${JSON.stringify(UNUSED_NAME)}));
  const remove = card && card.querySelector('button[title="حذف"]');
  if (remove) remove.click();
  return !!remove;`;
const shown = (selector) => ['wait', selector];

// Every view: the tab it is on, the steps that open it from the tab's first
// state, and what shows it is open. A tab opened anew starts with no dialog.
const VIEWS = [
  { name: 'dashboard', tab: 'dashboard', steps: [shown('[data-testid="count-customers"]')] },
  { name: 'customers', tab: 'customers', steps: [shown('[data-testid="customer-card"]')] },
  { name: 'customer-form', tab: 'customers', steps: [['click', 'إضافة عميل جديد'], shown(dialog('customer-form'))] },
  { name: 'bulk-delete', tab: 'customers', steps: [['click', 'حذف جماعي'], shown(dialog('bulk-delete-dialog'))] },
  { name: 'picked-delete', tab: 'customers', steps: [['click', 'حذف مخصص'], shown(dialog('picked-delete-dialog'))] },
  { name: 'contacts-import', tab: 'customers', steps: [['click', 'استيراد دفعة جهات'], shown(dialog('contacts-import'))] },
  { name: 'customer-profile', tab: 'customers', steps: [['element', '[data-testid="customer-card"]'], ['waitText', 'تسجيل دفعة مقبوضة']] },
  { name: 'payment-dialog', tab: 'customers', steps: [['element', '[data-testid="customer-card"]'], ['click', 'تسجيل دفعة مقبوضة'], shown(dialog('payment-dialog'))] },
  { name: 'obligation-dialog', tab: 'customers', steps: [['element', '[data-testid="customer-card"]'], ['click', 'إنشاء فاتورة/مستحق'], shown(dialog('obligation-dialog'))] },
  { name: 'tasks-board', tab: 'tasks', steps: [shown('[data-testid="task-board"]')] },
  { name: 'tasks-list', tab: 'tasks', steps: [['click', 'قائمة تفصيلية'], shown('[data-testid="task-table"]')] },
  { name: 'task-form', tab: 'tasks', steps: [['click', '+ إضافة مهمة عمل'], shown(dialog('task-form'))] },
  { name: 'task-delete', tab: 'tasks', steps: [['click', 'مسح', '[data-testid="task-card"]'], shown(dialog('task-delete-dialog'))] },
  { name: 'services', tab: 'services', steps: [['waitText', 'كتالوج تعريف الخدمات (']] },
  { name: 'definition-form', tab: 'services', steps: [['click', 'إنشاء تعريف خدمة جديد'], shown(dialog('definition-form'))] },
  {
    name: 'definition-delete',
    tab: 'services',
    // The copy made at the start: no subscription uses it, so it may be deleted.
    steps: [['script', UNUSED_DEFINITION_DELETE], shown(dialog('definition-delete-dialog'))],
  },
  { name: 'categories', tab: 'services', steps: [['click', 'تصنيفات الخدمات (']] },
  { name: 'category-form', tab: 'services', steps: [['click', 'تصنيفات الخدمات ('], ['click', 'إضافة تصنيف جديد'], shown(dialog('category-form'))] },
  { name: 'subscriptions', tab: 'customer-services', steps: [['element', '[data-testid="subscription-row"]'], shown('[data-testid="panel-status"]')] },
  { name: 'activation-form', tab: 'customer-services', steps: [['click', 'تفعيل خدمة لعميل'], shown(dialog('activation-form'))] },
  {
    name: 'subscription-delete',
    tab: 'customer-services',
    // The copy made at the start: nothing is billed on it, so it may be deleted.
    steps: [['script', UNUSED_SUBSCRIPTION_PICK], ['element', '[data-testid="subscription-panel"] button[title="حذف نهائي"]'], shown(dialog('subscription-delete-dialog'))],
  },
  {
    name: 'renewal-form',
    tab: 'customer-services',
    steps: [['element', '[data-testid="subscription-row"]'], ['click', 'تجديد دورة العقد', '[data-testid="subscription-panel"]'], shown(dialog('renewal-form'))],
  },
  { name: 'finance-receivables', tab: 'finance', steps: [shown('[data-testid="receivables-list"]')] },
  { name: 'waiver-dialog', tab: 'finance', steps: [['click', 'إعفاء / إلغاء', '[data-testid="receivables-list"]'], shown(dialog('waiver-dialog'))] },
  { name: 'finance-cash-in', tab: 'finance', steps: [['click', 'سجل المقبوضات'], shown('[data-testid="cash-in-list"]')] },
  { name: 'finance-payables', tab: 'finance', steps: [['click', 'مصاريف الشركة علينا'], shown('[data-testid="payables-list"]')] },
  { name: 'payable-form', tab: 'finance', steps: [['click', 'مصاريف الشركة علينا'], ['element', '[data-testid="new-payable"]'], shown(dialog('payable-form'))] },
  { name: 'pay-dialog', tab: 'finance', steps: [['click', 'مصاريف الشركة علينا'], ['click', 'دفع وتسديد الحساب'], shown(dialog('pay-dialog'))] },
  {
    name: 'delete-payable',
    tab: 'finance',
    steps: [['click', 'مصاريف الشركة علينا'], ['element', '[data-testid="payables-list"] button[title="حذف الالتزام"]'], shown(dialog('delete-payable-dialog'))],
  },
  { name: 'finance-cash-out', tab: 'finance', steps: [['click', 'سجل المدفوعات'], shown('[data-testid="cash-out-list"]')] },
  { name: 'communications-inbox', tab: 'communications', steps: [shown('[data-testid="inbox-card"]')] },
  { name: 'communications-composer', tab: 'communications', steps: [['element', '[data-testid="inbox-card"]'], shown('[data-testid="composer"]')] },
  { name: 'communications-archive', tab: 'communications', steps: [['click', 'تنبيهات مؤرشفة']] },
  { name: 'communications-log', tab: 'communications', steps: [['click', 'سجل التواصل المؤرشف'], shown('[data-testid="log-table"]')] },
  {
    name: 'communications-resend',
    tab: 'communications',
    steps: [['click', 'سجل التواصل المؤرشف'], ['element', '[data-testid="log-table"] tr'], shown('[data-testid="resend-panel"]')],
  },
  ...['p_l', 'ledger', 'forecast', 'aging'].map((report) => ({
    name: `report-${report}`,
    tab: 'reports',
    steps: [['element', `[data-testid="report-${report}"]`], shown(`[data-testid="report-${report}-view"]`)],
  })),
  { name: 'settings', tab: 'settings', steps: [shown('[data-testid="card-users"]')] },
  { name: 'add-user-dialog', tab: 'settings', steps: [['click', 'إضافة', '[data-testid="card-users"]'], shown(dialog('add-user-dialog'))] },
  { name: 'add-currency-dialog', tab: 'settings', steps: [['click', 'إضافة عملة'], shown(dialog('add-currency-dialog'))] },
  { name: 'reset-dialog', tab: 'settings', steps: [['element', '[data-testid="open-reset"]'], shown(dialog('reset-dialog'))] },
  { name: 'scenario-dialog', tab: 'settings', steps: [['element', '[data-testid="open-scenario"]'], shown(dialog('scenario-dialog'))] },
  {
    name: 'restore-dialog',
    tab: 'settings',
    steps: [['element', '[data-testid="list-backups"]'], ['element', '[data-testid="restore-backup"]'], shown(dialog('restore-dialog'))],
  },
  // The shell's own panels, over the dashboard; each is closed again by its own button.
  { name: 'news-panel', tab: 'dashboard', steps: [sidebarEntry('الأخبار والعروض'), shown('[role="dialog"]')], close: true },
  { name: 'products-panel', tab: 'dashboard', steps: [sidebarEntry('منتجات نورفكس لابز'), shown('[role="dialog"]')], close: true },
  { name: 'about-dialog', tab: 'dashboard', steps: [sidebarEntry('حول التطبيق'), shown('[role="dialog"]')], close: true },
  { name: 'onboarding-tour', tab: 'settings', steps: [['click', 'إعادة الجولة التعريفية بالتطبيق'], ['waitText', 'تخطي الجولة']], closeWith: 'تخطي الجولة' },
];

/** Checks the window as it stands and keeps its screenshot; answers the faults as texts. */
async function checkView(driver, name, width, height) {
  await settleAndShoot(driver, artifacts, `screen-${name}-${width}x${height}.png`);
  const faults = await driver.run(LAYOUT_FAULTS);
  const focus = await driver.runAsync(FOCUS_MOVES_WINDOW);
  assert(!focus.error, `walking the controls failed: ${focus.error}`);
  return [...faults, ...focus.value];
}

const textShown = (driver, text) => driver.run('return document.body.innerText.includes(arguments[0]);', text);

async function runStep(driver, [kind, what, scope]) {
  if (kind === 'click') return click(driver, what, scope);
  if (kind === 'element') return clickElement(driver, what);
  if (kind === 'wait') return eventually(`${what} on screen`, () => driver.run('return !!document.querySelector(arguments[0]);', what), 20000);
  if (kind === 'script') return eventually('the step to run', () => driver.run(what), 20000);
  if (kind === 'waitText') return eventually(`the text "${what}"`, () => textShown(driver, what), 20000);
  throw new Error(`unknown step ${kind}`);
}

/** Closes the shell panels the view opened: their close button ("×" or "إغلاق"), else Escape. */
async function closePanels(driver, view) {
  if (view.closeWith) await click(driver, view.closeWith);
  await driver.run(`
    for (const box of document.querySelectorAll('[role="dialog"]')) {
      const close = Array.from(box.querySelectorAll('button')).find((b) => /إغلاق|×/.test(b.getAttribute('aria-label') || b.title || b.innerText));
      if (close) close.click();
      else box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    }
    return true;`);
  await eventually('the panels to close', () => driver.run('return !document.querySelector(\'[role="dialog"]\');'), 10000);
}

const { program, env } = programWithOwnData('screen-fit', binary);
let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await logInAsOwner(driver);
  // The demonstration data is in; one message is logged so the log and its resend panel have a row,
  // the tour is marked as seen and the page starts again.
  await seedAndLogIn(
    driver,
    `const [customer] = await window.appStorage.getAll('customers');
    const [note] = await window.appStorage.getAll('notificationInstances');
    const stamp = new Date().toISOString();
    await window.appStorage.create('communicationLogs', { id: 'commlog-fit', customerId: customer.id, notificationId: note ? note.id : '',
      channel: 'whatsapp', direction: 'outbound', message: 'مرحباً سيد/ة ' + customer.name + '،\\n\\nنأمل أنك بخير. نود تذكيرك بلطف بالفاتورة المستحقة.',
      communicationDate: stamp, result: 'sent', createdAt: stamp });
    const [definition] = await window.appStorage.getAll('serviceDefinitions');
    await window.appStorage.create('serviceDefinitions', { ...definition, id: 'def-fit-unused', name: ${JSON.stringify(UNUSED_NAME)} });
    const [service] = await window.appStorage.getAll('customerServices');
    await window.appStorage.create('customerServices', { ...service, id: 'cs-fit-unused', assignedEmployeeName: ${JSON.stringify(UNUSED_EMPLOYEE)} });`,
  );

  for (const [width, height] of SIZES) {
    await resize(driver, width, height);
    for (const view of VIEWS) {
      await test(`at ${width}x${height} ${view.name} fits the window`, async () => {
        // Another tab first, so the view's tab opens afresh.
        await openTab(driver, view.tab === 'dashboard' ? 'tasks' : 'dashboard');
        await openTab(driver, view.tab);
        for (const step of view.steps) await runStep(driver, step);
        const faults = await checkView(driver, view.name, width, height);
        if (view.close || view.closeWith) await closePanels(driver, view);
        assert(faults.length === 0, faults.join('\n'));
      });
    }

    await test(`at ${width}x${height} the exit dialog fits the window`, async () => {
      assert(closeWindows() === '1', 'one window to close');
      await runStep(driver, shown('[data-testid="exit-dialog"]'));
      const faults = await checkView(driver, 'exit-dialog', width, height);
      await click(driver, 'إلغاء والبقاء في التطبيق');
      assert(faults.length === 0, faults.join('\n'));
    });

    await test(`at ${width}x${height} the PIN recovery dialog fits the window`, async () => {
      await clickElement(driver, '[data-testid="logout-button"]');
      await clickElement(driver, '[title^="استعادة رمز الدخول"]');
      await runStep(driver, shown('[data-testid="pin-recovery-dialog"]'));
      const faults = await checkView(driver, 'pin-recovery-dialog', width, height);
      await clickElement(driver, '[data-testid="pin-recovery-dialog"] button[aria-label="إغلاق"]');
      for (const digit of '2468') await click(driver, digit, '[data-testid="pin-keypad"]');
      await eventually('the main screen', () => driver.run('return !!document.querySelector(\'[data-screen="main"]\');'), 30000);
      assert(faults.length === 0, faults.join('\n'));
    });
  }

  await test('a tab opens at its top, whatever the scroll of the tab before', async () => {
    await resize(driver, 1024, 700);
    await openTab(driver, 'settings');
    const scrolled = await driver.run('const a = document.querySelector(\'[data-testid="page-area"]\'); a.scrollTop = a.scrollHeight; return a.scrollTop;');
    assert(scrolled > 300, `the settings page scrolled only ${scrolled}px`);
    await openTab(driver, 'customers');
    const top = await driver.run('return document.querySelector(\'[data-testid="page-area"]\').scrollTop;');
    assert(top === 0, `the customers page opened scrolled to ${top}px`);
  });
} finally {
  await driver?.quit();
  await eventually('the window to go', () => windowCount() === 0).catch(() => {});
}
finishTests();
