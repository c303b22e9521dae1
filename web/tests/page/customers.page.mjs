import { assert, assertEqual, test } from './harness.mjs';
import { logIn, openWithUsers, rowsScrolledThrough, skipSplash } from './session.mjs';

const STAMP = '2026-01-01T00:00:00.000Z';
const person = (id, name, mobile, extra = {}) => ({
  id, customerCode: `CUST-${id}`, name, mobile, status: 'active', customerType: 'individual', country: 'سوريا', city: 'حلب',
  createdAt: STAMP, updatedAt: STAMP, ...extra,
});
const debt = (id, customerId, amountMinor, dueDate, extra = {}) => ({
  id, customerId, type: 'setup', description: `فاتورة ${id}`, amountMinor, currencyCode: 'USD', exchangeRate: 1,
  issueDate: '2026-01-01', dueDate, status: 'pending', createdAt: STAMP, updatedAt: STAMP, ...extra,
});

/** Logs the owner in and opens the customers tab over the given rows. */
async function openCustomers(page, baseUrl, rows) {
  await openWithUsers(page, baseUrl, { rows });
  await skipSplash(page);
  await logIn(page, 'مدير النظام', '2468');
  await page.getByTestId('nav-sidebar').locator('[data-tab-id="customers"]').click();
  await page.getByTestId('customers-page').waitFor();
}

/** Waits for a toast holding the text and answers its type. */
async function toast(page, text) {
  const shown = page.locator('[data-toast-id]').filter({ hasText: text }).first();
  await shown.waitFor();
  return shown.getAttribute('data-toast-type');
}

const cardNames = (page) => page.getByTestId('customer-card').locator('p.font-black').allInnerTexts();

test('customers: the form reports every failed rule in one toast, then adds the customer', async ({ page, baseUrl, pageErrors }) => {
  await openCustomers(page, baseUrl, { customers: [person('1', 'سامر الحلبي', '0944111222')] });
  await page.getByRole('button', { name: 'إضافة عميل جديد' }).click();
  const form = page.getByTestId('customer-form');
  await form.getByPlaceholder('مثال: شركة الياسمين للتجارة', { exact: true }).fill('ab');
  await form.getByPlaceholder('مثال: 0944123456').first().fill('123');
  await form.getByRole('button', { name: 'حفظ البيانات' }).click();
  assertEqual(await toast(page, 'الاسم يجب أن يكون 3 حروف على الأقل، رقم الموبايل إجباري وصحيح'), 'error', 'validation toast');
  assert(await form.isVisible(), 'the form stays open');

  await form.getByPlaceholder('مثال: شركة الياسمين للتجارة', { exact: true }).fill('مؤسسة النور');
  await form.getByPlaceholder('مثال: 0944123456').first().fill('0933000111');
  await form.getByRole('button', { name: 'حفظ البيانات' }).click();
  assertEqual(await toast(page, 'تمت إضافة العميل بنجاح.'), 'success', 'saved toast');
  await form.waitFor({ state: 'detached' });
  assertEqual(await cardNames(page), ['سامر الحلبي', 'مؤسسة النور'], 'cards');
  assert((await page.getByRole('button', { name: /النشطون/ }).innerText()).includes('(2)'), 'active count');
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('customers: search and the paging footer over 101 customers', async ({ page, baseUrl }) => {
  const customers = Array.from({ length: 101 }, (_, i) => person(String(1000 + i), `عميل ${i + 1}`, `09${String(40000000 + i)}`));
  customers.push(person('archived', 'مؤرشف قديم', '0911000000', { status: 'archived' }));
  await openCustomers(page, baseUrl, { customers });
  const footer = page.getByTestId('list-footer');
  assert((await footer.innerText()).includes('عرض 1–100 من 101 عميل'), await footer.innerText());
  // Only the cards down to the window's bottom are mounted at first; scrolling, or the keyboard entering the list, mounts the rest.
  assert((await page.getByTestId('customer-card').count()) < 100, 'cards below the window wait to be scrolled to');
  assertEqual(await rowsScrolledThrough(page, 'customer-card'), 100, 'cards on page 1');
  await footer.getByRole('button', { name: 'التالي' }).click();
  assert((await footer.innerText()).includes('عرض 101–101 من 101 عميل'), await footer.innerText());
  assert((await footer.innerText()).includes('2 / 2'), 'page number');
  assertEqual(await footer.getByRole('button', { name: 'التالي' }).isDisabled(), true, 'next disabled at the end');

  await page.getByPlaceholder('ابحث باسم العميل، الكود، الموبايل...').fill('cust-109');
  assertEqual(await cardNames(page), Array.from({ length: 10 }, (_, i) => `عميل ${91 + i}`), 'search by code');
  assert((await footer.innerText()).includes('عرض 1–10 من 10 عميل'), 'typing went back to page 1');
  // Tab from the search into the cards: every card of the page can be reached from the keyboard.
  await page.getByPlaceholder('ابحث باسم العميل، الكود، الموبايل...').fill('');
  assert((await page.getByTestId('customer-card').count()) < 100, 'a new search mounts from the window again');
  await page.getByPlaceholder('ابحث باسم العميل، الكود، الموبايل...').focus();
  await page.keyboard.press('Tab');
  assertEqual(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')), 'customer-card', 'the first card has focus');
  assertEqual(await page.getByTestId('customer-card').count(), 100, 'focus in the list mounts every card');
  await page.getByPlaceholder('ابحث باسم العميل، الكود، الموبايل...').fill('لا أحد');
  await page.getByText('لا توجد سجلات عملاء متوافقة مع شروط الفلترة الحالية.').waitFor();
  await page.getByRole('button', { name: /المؤرشفون \(1\)/ }).click();
});

test('customers: an active subscription blocks archiving; a linked customer is not deleted for good', async ({ page, baseUrl }) => {
  await openCustomers(page, baseUrl, {
    customers: [person('1', 'مشترك فعال', '0944111222'), person('2', 'صاحب فاتورة ملغاة', '0944111333')],
    customerServices: [
      { id: 'cs-1', customerId: '1', serviceDefinitionId: 'def-1', title: 'استضافة', orderDate: '2026-01-01', startDate: '2026-01-01', status: 'active', createdAt: STAMP, updatedAt: STAMP },
    ],
    financialObligations: [debt('ob-1', '2', 1000, '2026-02-01', { status: 'cancelled' })],
  });
  await page.getByTestId('customer-card').filter({ hasText: 'مشترك فعال' }).click();
  await page.getByRole('button', { name: 'أرشفة الحساب' }).click();
  assertEqual(await toast(page, 'لا يمكن أرشفة العميل لوجود عقود وخدمات نشطة حالياً.'), 'warning', 'archive refused');
  await page.getByTestId('customer-profile').getByText('استضافة').waitFor();

  await page.getByRole('button', { name: 'الرجوع لكافة العملاء' }).click();
  await page.getByTestId('customer-card').filter({ hasText: 'صاحب فاتورة ملغاة' }).click();
  await page.getByRole('button', { name: 'حذف نهائي' }).click();
  const refused = 'الحذف الدائم غير متاح — العميل مرتبط بـ 1 مستحق مالي. استخدم الأرشفة لحجب الحساب مع حفظ السجل المالي.';
  assertEqual(await toast(page, refused), 'error', 'delete refused');
  assertEqual(await page.getByTestId('single-delete-dialog').count(), 0, 'no confirmation offered');
});

test('customers: a payment is allocated across two obligations, oldest first', async ({ page, baseUrl }) => {
  await openCustomers(page, baseUrl, {
    customers: [person('1', 'سامر الحلبي', '0944111222')],
    financialObligations: [debt('ob-late', '1', 5000, '2026-03-01'), debt('ob-early', '1', 3000, '2026-02-01')],
  });
  await page.getByTestId('customer-card').click();
  const remaining = page.getByTestId('balance-remaining');
  // Amounts show in Arabic-Indic digits: 80.00 and later 20.00 US dollars.
  assert((await remaining.innerText()).includes('(٨٠٫٠٠ $)'), await remaining.innerText());
  await page.getByRole('button', { name: 'تسجيل دفعة مقبوضة' }).click();
  const dialog = page.getByTestId('payment-dialog');
  await dialog.getByPlaceholder('مثال: 120.00').fill('60');
  await dialog.getByRole('button', { name: 'تسجيل وتوزيع آلي' }).click();
  assertEqual(await toast(page, 'تم قبض الدفعة وتوزيعها تلقائياً على 2 مستحقات بنجاح!'), 'success', 'payment toast');
  await dialog.waitFor({ state: 'detached' });
  const text = await remaining.innerText();
  assert(text.includes('(٢٠٫٠٠ $)'), `remaining after the payment: ${text}`);
  const statuses = await page.evaluate(async () => (await window.appStorage.getAll('financialObligations')).map((o) => [o.id, o.status]).sort());
  assertEqual(statuses, [['ob-early', 'paid'], ['ob-late', 'partially_paid']], 'stored statuses');
});

test('customers: a pasted address-book CSV with quoted cells and Arabic-Indic digits imports its people, not its notes', async ({ page, baseUrl }) => {
  await openCustomers(page, baseUrl, { customers: [person('1', 'سامر الحلبي', '٠٩٤٤١١١٢٢٢')] });
  await page.getByRole('button', { name: 'استيراد دفعة جهات' }).click();
  const dialog = page.getByTestId('contacts-import');
  await dialog.getByRole('button', { name: 'جدول CSV' }).click();
  await dialog.locator('textarea').fill([
    'First Name,Last Name,Phonetic First Name,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Notes',
    'أحمد,"الخليل, الابن",,Work,011 2233445,Mobile,٠٩٥٥ ١٢٣ ٤٥٦,"اتصل بعد الخامسة،',
    'نور, 0966111222"',
    'سامر,الحلبي,,Mobile,0944 111 222,,,',
  ].join('\n'));
  await dialog.getByRole('button', { name: 'تحليل ومعاينة ←' }).click();
  assertEqual(await dialog.getByTestId('import-summary').innerText(), '1 محدد للاستيراد • 1 مكرر أو بلا رقم صالح (غير محدد)', 'summary');
  const rows = dialog.getByTestId('import-candidate');
  assertEqual(await rows.count(), 2, 'the note gives no contact');
  assert((await rows.nth(0).innerText()).includes('أحمد الخليل, الابن'), await rows.nth(0).innerText());
  assert((await rows.nth(1).innerText()).includes('مكرر في الدليل'), 'the customer saved with Arabic-Indic digits');
  await dialog.getByRole('button', { name: 'استيراد 1 جهة' }).click();
  assertEqual(await toast(page, 'تم استيراد 1 جهة جديدة بنجاح إلى دليل العملاء.'), 'success', 'import toast');
  const stored = await page.evaluate(async () => (await window.appStorage.getAll('customers')).map((c) => [c.name, c.mobile, c.customerSource]).sort());
  assertEqual(stored, [['أحمد الخليل, الابن', '٠٩٥٥ ١٢٣ ٤٥٦', 'استيراد دفعة (CSV)'], ['سامر الحلبي', '٠٩٤٤١١١٢٢٢', undefined]], 'stored customers');
});

test('customers: a contacts import leaves duplicates unselected and imports the rest', async ({ page, baseUrl }) => {
  await openCustomers(page, baseUrl, { customers: [person('1', 'سامر الحلبي', '0944111222', { status: 'archived', whatsappNumber: '0933777888' })] });
  await page.getByRole('button', { name: 'استيراد دفعة جهات' }).click();
  const dialog = page.getByTestId('contacts-import');
  await dialog.getByRole('button', { name: 'نص حر (سطر لكل جهة)' }).click();
  await dialog.locator('textarea').fill(['ريم العلي, 0955123456', 'ريم مكررة +963 955 123 456', 'واتساب مؤرشف 00963933777888', 'رقم أرضي, 0112233445', 'لينا حداد 0966 111 222'].join('\n'));
  await dialog.getByRole('button', { name: 'تحليل ومعاينة ←' }).click();
  assertEqual(await dialog.getByTestId('import-summary').innerText(), '2 محدد للاستيراد • 3 مكرر أو بلا رقم صالح (غير محدد)', 'summary');
  const rows = dialog.getByTestId('import-candidate');
  const ticks = await rows.locator('input[type="checkbox"]').evaluateAll((boxes) => boxes.map((b) => b.checked));
  assertEqual(ticks, [true, false, false, false, true], 'selection');
  assert((await rows.nth(1).innerText()).includes('مكرر في الدليل'), 'same number in the import');
  assert((await rows.nth(2).innerText()).includes('مكرر في الدليل'), 'WhatsApp number of an archived customer');
  assert((await rows.nth(3).innerText()).includes('رقم غير صالح'), 'landline');
  await dialog.getByRole('button', { name: 'استيراد 2 جهة' }).click();
  assertEqual(await toast(page, 'تم استيراد 2 جهة جديدة بنجاح إلى دليل العملاء.'), 'success', 'import toast');
  await dialog.waitFor({ state: 'detached' });
  assertEqual(await cardNames(page), ['ريم العلي', 'لينا حداد'], 'imported cards');
});
