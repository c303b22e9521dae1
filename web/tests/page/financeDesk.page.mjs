import { assert, assertEqual, test } from './harness.mjs';
import { logIn, openWithUsers, skipSplash } from './session.mjs';

const STAMP = '2026-01-01T00:00:00.000Z';

const CURRENCIES = [
  { id: 'USD', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: 1, isDefault: 1, exchangeRateUsd: 1 },
  { id: 'SYP', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: 1, isDefault: 0, exchangeRateUsd: 13000 },
];

const customer = (id, name) => ({ id, customerCode: `CUST-${id}`, name, mobile: '0999000000', status: 'active', createdAt: STAMP, updatedAt: STAMP });
const obligation = (id, extra) => ({
  id, customerId: 'c1', type: 'fixed', description: `مستحق ${id}`, amountMinor: 10000, currencyCode: 'USD', exchangeRate: 1,
  issueDate: '2026-01-01', dueDate: '2026-02-01', status: 'pending', createdAt: STAMP, updatedAt: STAMP, ...extra,
});
const payment = (id, extra) => ({
  id, customerId: 'c1', paymentDate: '2026-01-05', amountMinor: 5000, currencyCode: 'USD', exchangeRate: 1, paymentMethod: 'cash', createdAt: STAMP, ...extra,
});

/** The test's rows in place of the demonstration data; the owner logs in and opens the finance tab. */
async function openFinance(page, baseUrl, rows) {
  await openWithUsers(page, baseUrl, { rows: { currencies: CURRENCIES, customers: [customer('c1', 'ورشة النور')], ...rows } });
  await skipSplash(page);
  await logIn(page, 'مدير النظام', '2468');
  await page.getByTestId('nav-sidebar').locator('[data-tab-id="finance"]').click();
  await page.getByTestId('finance-page').waitFor();
}

/** Waits for a toast containing the text. */
async function toast(page, text) {
  await page.locator('[role="status"], [role="alert"]').filter({ hasText: text }).first().waitFor();
}

async function stored(page, collection) {
  return page.evaluate((name) => window.appStorage.getAll(name), collection);
}

test('finance: a payable is recorded, paid in two parts and closed', async ({ page, baseUrl, pageErrors }) => {
  await openFinance(page, baseUrl, {});
  await page.getByTestId('list-payables').click();
  await page.getByTestId('new-payable').click();
  const form = page.getByTestId('payable-form');
  await form.locator('[name="description"]').fill('تجديد سيرفر');
  await form.locator('[name="amount"]').fill('100');
  // A rate typed for another currency is not stored on a dollar row.
  await form.locator('[name="currency"]').selectOption('SYP');
  await form.locator('[name="rate"]').fill('-3');
  await form.locator('[name="currency"]').selectOption('USD');
  await form.locator('select[aria-label="اليوم"]').selectOption('15');
  await form.locator('select').nth(3).selectOption({ index: 3 });
  await form.locator('select').nth(4).selectOption({ index: 3 });
  await form.getByRole('button', { name: 'حفظ وتسجيل المصروف' }).click();
  await toast(page, 'تم تسجيل الالتزام المالي المستحق على الشركة بنجاح.');
  const [payable] = await stored(page, 'companyPayables');
  assertEqual([payable.amountMinor, payable.currencyCode, payable.exchangeRate, payable.status, payable.payeeName], [10000, 'USD', 1, 'pending', 'مزوّد السيرفرات'], 'stored payable');

  const row = page.getByTestId('payable-row');
  await row.getByRole('button', { name: 'دفع وتسديد الحساب' }).click();
  const dialog = page.getByTestId('pay-dialog');
  assertEqual(await dialog.locator('[name="amount"]').inputValue(), '100', 'amount prefilled with what is left');
  await dialog.locator('[name="amount"]').fill('60');
  await dialog.getByRole('button', { name: 'إقرار الخصم المالي' }).click();
  await toast(page, 'تم تسجيل حوالة التسديد والخصم من الحساب بنجاح.');
  assertEqual((await stored(page, 'companyPayables'))[0].status, 'partially_paid', 'after 60');
  assertEqual(await row.getByTestId('payable-status').innerText(), 'قيد الانتظار', 'label after 60');

  await row.getByRole('button', { name: 'دفع وتسديد الحساب' }).click();
  assertEqual(await dialog.locator('[name="amount"]').inputValue(), '40', 'the rest prefilled');
  await dialog.getByRole('button', { name: 'إقرار الخصم المالي' }).click();
  await row.getByTestId('payable-closed').waitFor();
  assertEqual(await row.getByTestId('payable-status').innerText(), 'مسددة', 'label after 40');
  assertEqual((await stored(page, 'companyPayables'))[0].status, 'paid', 'after 40');
  assertEqual((await stored(page, 'paymentsMade')).map((m) => m.amountMinor), [6000, 4000], 'two payments made, each once');

  // A payable with payments cannot be deleted.
  await row.getByRole('button', { name: 'حذف الالتزام' }).click();
  await toast(page, 'لا يمكن حذف الالتزام المالي لوجود دفعات مسجلة ومسحوبة عليه.');
  assertEqual(await page.getByTestId('delete-payable-dialog').count(), 0, 'no confirmation offered');
  await page.getByTestId('list-cash_out').click();
  assertEqual(await page.getByTestId('cash-out-row').count(), 2, 'cash-out rows');
  assertEqual(pageErrors.length, 0, `page errors: ${pageErrors.join(', ')}`);
});

test('finance: manual allocation settles from the free balance, then finds none', async ({ page, baseUrl }) => {
  await openFinance(page, baseUrl, {
    financialObligations: [obligation('ob-1', { amountMinor: 8000 })],
    paymentsReceived: [payment('pay-old', { paymentDate: '2026-01-01', amountMinor: 3000 }), payment('pay-new', { paymentDate: '2026-01-09', amountMinor: 5000 })],
    paymentAllocations: [{ id: 'a-old', paymentId: 'pay-old', obligationId: 'ob-x', allocatedAmountMinor: 3000 }],
  });
  const row = page.getByTestId('receivable-row').filter({ hasText: 'مستحق ob-1' });
  await row.getByRole('button', { name: 'خصم ومطابقة يدوية' }).click();
  await toast(page, 'تم إجراء التسوية والمطابقة بنجاح!');
  await row.getByTestId('chip').filter({ hasText: 'مسدد جزئياً' }).waitFor();
  const allocations = (await stored(page, 'paymentAllocations')).filter((a) => a.obligationId === 'ob-1');
  assertEqual(allocations.map((a) => [a.paymentId, a.allocatedAmountMinor]), [['pay-new', 5000]], 'one allocation from the newer payment');
  assertEqual((await stored(page, 'financialObligations'))[0].status, 'partially_paid', 'status saved with it');

  await row.getByRole('button', { name: 'خصم ومطابقة يدوية' }).click();
  await toast(page, 'لا توجد أرصدة مقبوضة غير موزعة للعميل "ورشة النور" بالعملة (USD).');
  assertEqual((await stored(page, 'paymentAllocations')).length, 2, 'nothing more written');
  await page.getByTestId('list-cash_in').click();
  assertEqual(await page.getByTestId('cash-in-row').getByTestId('unallocated').allInnerTexts(), ['موزع بالكامل', 'موزع بالكامل'], 'both used up');
});

test('finance: a waiver is refused while anything is allocated and accepted with a reason', async ({ page, baseUrl }) => {
  await openFinance(page, baseUrl, {
    financialObligations: [obligation('ob-a', { status: 'partially_paid', notes: 'قديم' }), obligation('ob-b', { description: 'فاتورة خاطئة' })],
    paymentsReceived: [payment('pay-1', { amountMinor: 3000 })],
    paymentAllocations: [{ id: 'a-1', paymentId: 'pay-1', obligationId: 'ob-a', allocatedAmountMinor: 3000 }],
  });
  const allocated = page.getByTestId('receivable-row').filter({ hasText: 'مستحق ob-a' });
  await allocated.getByRole('button', { name: 'إعفاء / إلغاء' }).click();
  const dialog = page.getByTestId('waiver-dialog');
  const confirm = dialog.getByRole('button', { name: 'تأكيد الإعفاء النهائي' });
  await dialog.locator('[name="reason"]').fill('  خطأ  ');
  assert(await confirm.isDisabled(), 'a three-letter reason cannot be confirmed');
  await dialog.locator('[name="reason"]').fill('خطأ في الفوترة');
  await confirm.click();
  await toast(page, 'لا يمكن إعفاء مستحق عليه دفعات مسجلة. عالج الدفعات أولاً أو استخدم التسوية.');
  assertEqual((await stored(page, 'financialObligations')).find((o) => o.id === 'ob-a').status, 'partially_paid', 'not waived');
  await dialog.getByRole('button', { name: 'تراجع' }).click();

  const open = page.getByTestId('receivable-row').filter({ hasText: 'فاتورة خاطئة' });
  await open.getByRole('button', { name: 'إعفاء / إلغاء' }).click();
  assertEqual(await dialog.locator('[name="reason"]').inputValue(), '', 'the reason starts empty again');
  await dialog.locator('[name="reason"]').fill('  خطأ في الفوترة الأصلية ');
  await confirm.click();
  await toast(page, 'تم تسجيل الإعفاء وإلغاء المستحق نهائياً.');
  const waived = (await stored(page, 'financialObligations')).find((o) => o.id === 'ob-b');
  assertEqual([waived.status, waived.notes], ['cancelled', 'إعفاء/إلغاء: خطأ في الفوترة الأصلية'], 'waived with its reason');
  assertEqual(await open.getByTestId('chip').innerText(), 'معفى / ملغي', 'chip');
  // A waived row owes nothing, and says why.
  const owed = await open.getByTestId('remaining').innerText();
  assert(owed.includes('معفى — لا شيء مستحق') && !/[١-٩]/.test(owed.split('\n')[0]), `remaining on a waived row: ${owed}`);
  assertEqual(await open.getByRole('button').count(), 0, 'no actions on a waived obligation');
});

test('finance: the periodic button run twice creates the invoices once', async ({ page, baseUrl }) => {
  const today = new Date().toISOString().slice(0, 10);
  const monthAgo = new Date(Date.now() - 31 * 86_400_000).toISOString().slice(0, 10);
  await openFinance(page, baseUrl, {
    serviceDefinitions: [
      { id: 'def-m', code: 'def-m', name: 'استضافة شهرية', categoryId: 'cat-1', billingType: 'recurring', deliveryType: 'recurring', defaultDurationValue: 1, defaultDurationUnit: 'month', createdAt: STAMP, updatedAt: STAMP },
    ],
    customerServices: [
      { id: 'cs-1', customerId: 'c1', serviceDefinitionId: 'def-m', title: 'استضافة', orderDate: monthAgo, startDate: monthAgo, status: 'active', renewable: 1, createdAt: STAMP, updatedAt: STAMP },
      { id: 'cs-2', customerId: 'c1', serviceDefinitionId: 'def-m', title: 'موقوفة', orderDate: monthAgo, startDate: monthAgo, status: 'suspended', renewable: 1, createdAt: STAMP, updatedAt: STAMP },
    ],
    financialObligations: [
      obligation('ob-1', { customerServiceId: 'cs-1', type: 'setup', issueDate: monthAgo, dueDate: today, amountMinor: 2500 }),
      obligation('ob-2', { customerServiceId: 'cs-2', type: 'setup', issueDate: monthAgo, dueDate: today }),
    ],
  });
  const button = page.getByTestId('generate-invoices');
  await button.click();
  await toast(page, 'تم توليد 1 فاتورة تجديد دورية بنجاح للاشتراكات المتجددة!');
  let recurring = (await stored(page, 'financialObligations')).filter((o) => o.type === 'recurring');
  assertEqual(recurring.map((o) => [o.customerServiceId, o.issueDate, o.amountMinor, o.status]), [['cs-1', today, 2500, 'pending']], 'one invoice');

  await button.click();
  await toast(page, 'لا توجد اشتراكات متجددة تحتاج لتوليد فواتير جديدة (كل الدورات مولّدة مسبقاً).');
  recurring = (await stored(page, 'financialObligations')).filter((o) => o.type === 'recurring');
  assertEqual(recurring.length, 1, 'the second run wrote nothing');
  assertEqual(await page.getByTestId('receivable-row').count(), 3, 'rows shown');
});
