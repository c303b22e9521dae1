import { assert, assertEqual, test } from './harness.mjs';
import { assertNoPageErrors, customer, expectToast, logInAsOwner, openAsOwner, openTab, stored } from './catalogueSetup.mjs';

test('catalogue: a category, then a definition with custom fields and select options, edited and guarded', async ({ page, baseUrl, pageErrors }) => {
  await openAsOwner(page, baseUrl, { customers: [customer('cust-101', 'شركة النور للتجارة')] });
  await openTab(page, 'services');
  assert((await page.getByText('كتالوج الخدمات فارغ حالياً. تفضل بإنشاء أول خدمة جديدة.').count()) === 1, 'empty catalogue text');

  await page.getByRole('tab', { name: 'تصنيفات الخدمات (0)' }).click();
  await page.getByRole('button', { name: 'إضافة تصنيف جديد' }).click();
  const categoryForm = page.getByTestId('category-form');
  await categoryForm.getByLabel('اسم التصنيف الجديد *').fill('الاستضافة السحابية');
  await categoryForm.getByRole('button', { name: 'حفظ التصنيف' }).click();
  await expectToast(page, 'تمت إضافة التصنيف بنجاح.');
  await page.getByRole('tab', { name: 'كتالوج تعريف الخدمات (0)' }).click();

  await page.getByRole('button', { name: 'إنشاء تعريف خدمة جديد' }).click();
  const form = page.getByTestId('definition-form');
  assert(/^SRV-\d{3}$/.test(await form.getByLabel('كود الخدمة الفريد').inputValue()), 'proposed code');
  await form.getByLabel('اسم الخدمة *').fill('استضافة مواقع');
  await form.getByLabel('وحدة القياس الزمنية').selectOption('month');

  await form.getByRole('button', { name: '+ إضافة حقل مخصص جديد' }).click();
  await form.getByRole('button', { name: '+ إضافة حقل مخصص جديد' }).click();
  const rows = form.getByTestId('custom-field-row');
  await rows.nth(0).getByLabel('اسم الحقل البرمجي (دون مسافات)').fill('domain');
  await rows.nth(0).getByLabel('اسم الحقل الظاهر للعميل (Label)').fill('اسم النطاق');
  await rows.nth(0).getByLabel('نوع البيانات').selectOption('url');
  await rows.nth(0).getByLabel('إجباري').check();
  await rows.nth(1).getByLabel('اسم الحقل الظاهر للعميل (Label)').fill('الباقة');
  await rows.nth(1).getByLabel('نوع البيانات').selectOption('select');
  const options = rows.nth(1).getByLabel('الخيارات المتاحة (افصل بفاصلة ,)');
  assertEqual(await options.inputValue(), 'خيار أولي 1, خيار أولي 2', 'starting options');
  await options.fill('');
  await options.pressSequentially('ذهبي, فضي,, برونزي,');
  await form.getByRole('button', { name: '+ إضافة حقل مخصص جديد' }).click();
  await rows.nth(2).getByLabel('نوع البيانات').selectOption('checkbox');
  await rows.nth(2).getByLabel('اسم الحقل الظاهر للعميل (Label)').fill('شهادة أمان');

  // Two fields of one name would share one value in every subscription: refused.
  await rows.nth(2).getByLabel('اسم الحقل البرمجي (دون مسافات)').fill('domain');
  await form.getByRole('button', { name: 'حفظ تعريف الخدمة والنموذج' }).click();
  await expectToast(page, 'اسم الحقل البرمجي "domain" مكرر؛ يجب أن يكون لكل حقل اسم مختلف.');
  assertEqual((await stored(page, 'serviceDefinitions')).length, 0, 'definitions after a refused save');
  await rows.nth(2).getByLabel('اسم الحقل البرمجي (دون مسافات)').fill('ssl');

  await form.getByRole('button', { name: 'حفظ تعريف الخدمة والنموذج' }).click();
  await expectToast(page, 'تم حفظ الخدمة الجديدة بنجاح في الكتالوج.');
  const [definition] = await stored(page, 'serviceDefinitions');
  assertEqual(
    definition.customFields.map((f) => [f.name, f.label, f.type, f.required, f.options]),
    [
      ['domain', 'اسم النطاق', 'url', true, []],
      ['custom_field_2', 'الباقة', 'select', false, ['ذهبي', 'فضي', 'برونزي']],
      ['ssl', 'شهادة أمان', 'checkbox', false, []],
    ],
    'stored custom fields',
  );
  assertEqual([definition.defaultDurationValue, definition.defaultDurationUnit, definition.deliveryType, definition.billingType], [1, 'month', 'recurring', 'recurring'], 'modes');

  const card = page.getByTestId('definition-card');
  assertEqual(await card.getByTestId('field-chip').allInnerTexts(), ['اسم النطاق (url)', 'الباقة (select)', 'شهادة أمان (checkbox)'], 'chips');
  assert((await card.innerText()).includes('الاستضافة السحابية'), 'category chip');
  assert((await card.innerText()).includes('دورة الفوترة: متكررة دورية'), 'billing label');

  // Edit: a fractional duration is refused; the hidden values stay as they were.
  await card.getByTitle('تعديل').click();
  await form.getByLabel('المدة الافتراضية').fill('1.5');
  await form.evaluate((element) => element.querySelector('form').dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
  await expectToast(page, 'المدة الافتراضية يجب أن تكون عدداً صحيحاً لا يقل عن 1.');
  await form.getByLabel('المدة الافتراضية').fill('3');
  await form.getByRole('button', { name: 'حفظ تعريف الخدمة والنموذج' }).click();
  await expectToast(page, 'تم تحديث بيانات تعريف الخدمة والمسح المخصص بنجاح.');
  const [edited] = await stored(page, 'serviceDefinitions');
  assertEqual([edited.defaultDurationValue, edited.customFields.length], [3, 3], 'edited definition');

  // Sold once: the deletion is refused with the number of subscriptions.
  await page.evaluate(async (definitionId) => {
    const now = new Date().toISOString();
    await window.appStorage.create('customerServices', {
      id: 'cs-1', customerId: 'cust-101', serviceDefinitionId: definitionId, title: 'x', orderDate: '2026-01-01', startDate: '2026-01-01',
      status: 'suspended', createdAt: now, updatedAt: now,
    });
  }, definition.id);
  await page.reload();
  await logInAsOwner(page);
  await openTab(page, 'services');
  await page.getByTestId('definition-card').getByTitle('حذف').click();
  await expectToast(page, 'لا يمكن حذف خدمة "استضافة مواقع" من الكتالوج — مرتبطة بـ 1 اشتراك جارٍ. عطّل التعريف أو احذف الاشتراكات أولاً.');
  assertEqual(await page.getByTestId('definition-delete-dialog').count(), 0, 'no deletion dialog');
  assertNoPageErrors(pageErrors);
});
