import { assert, assertEqual, test } from './harness.mjs';
import { assertNoPageErrors, customer, expectToast, openAsOwner, openTab, pickDate, stored } from './catalogueSetup.mjs';

const DEFINITION = {
  id: 'def-1',
  code: 'SRV-200',
  name: 'استضافة مواقع [DEMO]',
  categoryId: 'cat-1',
  deliveryType: 'recurring',
  billingType: 'recurring',
  defaultDurationValue: 1,
  defaultDurationUnit: 'month',
  customFields: [
    { id: 'f1', name: 'domain', label: 'اسم النطاق', type: 'text', required: true, options: [] },
    { id: 'f2', name: 'ssl', label: 'شهادة أمان', type: 'checkbox', required: false, options: [] },
  ],
  active: 1,
};

test('subscriptions: activate with billing, renew twice, suspend, reactivate, refuse the deletion', async ({ page, baseUrl, pageErrors }) => {
  const year = new Date().getUTCFullYear();
  await openAsOwner(page, baseUrl, {
    customers: [customer('cust-101', 'شركة النور للتجارة'), customer('cust-102', 'مطعم الياسمين')],
    serviceCategories: [{ id: 'cat-1', name: 'الاستضافة' }],
    serviceDefinitions: [DEFINITION],
  });
  await openTab(page, 'customer-services');
  await page.getByRole('button', { name: 'تفعيل خدمة لعميل' }).click();
  const form = page.getByTestId('activation-form');
  assertEqual(await form.getByLabel('اسم الاشتراك المالي للعميل *').inputValue(), 'استضافة مواقع', 'title from the definition');
  await form.getByLabel('العميل المستفيد *').selectOption('cust-102');
  // The start date chosen after the definition leaves the proposed end where it was; choose the definition again.
  await pickDate(form.getByTestId('date-تاريخ تفعيل وبداية الدورة الأولى *'), `${year}-01-31`);
  await form.getByLabel('تعريف الخدمة المرجعي *').selectOption('');
  await form.getByLabel('تعريف الخدمة المرجعي *').selectOption('def-1');
  await form.getByLabel('اسم النطاق *').fill('yasmin.sy');
  await form.getByLabel('شهادة أمان').check();

  // Billing ticked with no amount: refused, nothing written.
  await form.evaluate((element) => element.querySelector('form').dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
  await expectToast(page, 'الرجاء إدخال مبلغ المطالبة الأولى (رقم أكبر من صفر) أو إلغاء خيار توليد المطالبة.');
  assertEqual((await stored(page, 'customerServices')).length, 0, 'subscriptions after the refusal');

  await form.getByLabel('المبلغ المطلوب *').fill('120');
  await form.getByRole('button', { name: 'تفعيل وحفظ الاشتراك' }).click();
  await expectToast(page, 'تم حجز الاشتراك وإثبات الدورة والفوترة بنجاح!');
  await form.waitFor({ state: 'detached' });

  const [service] = await stored(page, 'customerServices');
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const endOfFebruary = `${year}-02-${leap ? 29 : 28}`;
  assertEqual([service.customerId, service.title, service.startDate, service.endDate], ['cust-102', 'استضافة مواقع', `${year}-01-31`, endOfFebruary], 'subscription');
  assertEqual(service.customFieldValues, { domain: 'yasmin.sy', ssl: true }, 'custom values');
  const [obligation] = await stored(page, 'financialObligations');
  assertEqual([obligation.type, obligation.amountMinor, obligation.currencyCode, obligation.dueDate], ['setup', 12000, 'USD', endOfFebruary], 'setup obligation');

  const row = page.getByTestId('subscription-row');
  await row.click();
  const panel = page.getByTestId('subscription-panel');
  assert((await panel.getByTestId('panel-values').innerText()).includes('yasmin.sy'), 'values in the panel');

  for (const [cost, number] of [
    ['130', 2],
    ['140', 3],
  ]) {
    await page.getByTestId('subscription-row').click();
    await panel.getByRole('button', { name: 'تجديد دورة العقد' }).click();
    const renewal = page.getByTestId('renewal-form');
    assertEqual(await renewal.getByLabel('سعر وتكلفة الدورة الجديدة للتجديد *').inputValue(), '', 'cost starts empty');
    await renewal.getByLabel('سعر وتكلفة الدورة الجديدة للتجديد *').fill(cost);
    await renewal.getByRole('button', { name: 'حفظ وتدوير الدورة' }).click();
    await expectToast(page, `تم تجديد الاشتراك بنجاح والانتقال للدورة رقم ${number}!`);
    await renewal.waitFor({ state: 'detached' });
  }
  const cycles = await stored(page, 'serviceCycles');
  assertEqual(
    cycles.map((c) => [c.cycleNumber, c.status]).sort(),
    [
      [1, 'completed'],
      [2, 'completed'],
      [3, 'active'],
    ],
    'cycles',
  );
  assertEqual((await stored(page, 'financialObligations')).map((o) => o.type).sort(), ['recurring', 'recurring', 'setup'], 'obligations');

  await row.click();
  assertEqual(await panel.getByTestId('cycle-row').locator('span:first-child').allInnerTexts(), ['الدورة رقم 1', 'الدورة رقم 2', 'الدورة رقم 3'], 'cycle rows');
  await panel.getByTitle('تعليق مؤقت').click();
  await expectToast(page, 'تم تعديل حالة الخدمة لـ معلق وموقوف بنجاح.');
  assertEqual(await panel.getByTestId('panel-status').innerText(), 'موقف/منتهي', 'suspended chip');
  await panel.getByTitle('تنشيط').click();
  await expectToast(page, 'تم تعديل حالة الخدمة لـ نشط بنجاح.');
  assertEqual(await panel.getByTestId('panel-status').innerText(), 'عقد نشط', 'active chip');

  await panel.getByTitle('حذف نهائي').click();
  await expectToast(page, 'لا يمكن حذف الاشتراك نهائياً — مرتبط بـ 3 فاتورة/مستحق مالي، 3 دورة تنفيذ. يمكنك تعليق الاشتراك بدلاً من حذفه للحفاظ على السجل المالي.');
  assertEqual(await page.getByTestId('subscription-delete-dialog').count(), 0, 'no deletion dialog');
  assertEqual((await stored(page, 'customerServices')).length, 1, 'the subscription stays');
  assertNoPageErrors(pageErrors);
});

test('subscriptions: one without cycles or obligations is deleted after confirmation', async ({ page, baseUrl, pageErrors }) => {
  await openAsOwner(page, baseUrl, {
    customers: [customer('cust-101', 'شركة النور للتجارة')],
    serviceDefinitions: [DEFINITION],
    customerServices: [{ id: 'cs-9', customerId: 'cust-101', serviceDefinitionId: 'def-1', title: 'حملة إعلانية', orderDate: '2026-01-01', startDate: '2026-01-01', status: 'expired' }],
  });
  await openTab(page, 'customer-services');
  assertEqual(await page.getByTestId('subscription-status').innerText(), 'منتهي الصلاحية', 'expired chip');
  await page.getByTestId('subscription-row').click();
  await page.getByTestId('subscription-panel').getByTitle('حذف نهائي').click();
  const dialog = page.getByTestId('subscription-delete-dialog');
  assert((await dialog.innerText()).includes('شركة النور للتجارة'), 'customer in the dialog');
  await dialog.getByRole('button', { name: 'حذف نهائي' }).click();
  await expectToast(page, 'تم مسح الاشتراك نهائياً.');
  assertEqual((await stored(page, 'customerServices')).length, 0, 'subscriptions after deletion');
  assertNoPageErrors(pageErrors);
});
