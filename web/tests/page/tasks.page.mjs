import { assert, assertEqual, test } from './harness.mjs';
import { assertNoPageErrors, customer, expectToast, openAsOwner, openTab, stored } from './catalogueSetup.mjs';

const CUSTOMERS = [customer('cust-101', 'شركة النور للتجارة'), customer('cust-102', 'مطعم الياسمين')];

test('tasks: create, move forward and back, edit into a general task, search and delete', async ({ page, baseUrl, pageErrors }) => {
  await openAsOwner(page, baseUrl, { customers: CUSTOMERS });
  await openTab(page, 'tasks');

  // A new task starts on the first active customer and today's date; the priority is left alone.
  await page.getByRole('button', { name: '+ إضافة مهمة عمل' }).click();
  const form = page.getByTestId('task-form');
  await form.getByLabel('عنوان المهمة *').fill('ترقية خادم البريد');
  await form.getByLabel('اسم الموظف المسؤول المكلف').fill('سامر');
  await form.getByRole('button', { name: 'حفظ المهمة' }).click();
  await expectToast(page, 'تم حفظ المهمة بنجاح.');
  await form.waitFor({ state: 'detached' });

  let [task] = await stored(page, 'tasks');
  assertEqual(
    [task.customerId, task.priority, task.status, task.startDate, task.dueDate],
    ['cust-101', 'normal', 'new', new Date().toISOString().slice(0, 10), new Date().toISOString().slice(0, 10)],
    'stored new task',
  );
  const card = page.getByTestId('task-column-new').getByTestId('task-card');
  assertEqual(await card.locator('span').first().innerText(), 'منخفض', 'board chip of a normal task');
  assert((await card.innerText()).includes('المستفيد: شركة النور للتجارة'), 'customer on the card');
  assert(await card.getByTitle('المرحلة السابقة').isDisabled(), 'previous stage disabled in new');

  // Forward twice, back once.
  await card.getByTitle('المرحلة التالية').click();
  await expectToast(page, 'تم نقل المهمة بنجاح.');
  const inProgress = page.getByTestId('task-column-in_progress').getByTestId('task-card');
  await inProgress.waitFor();
  await inProgress.getByTitle('المرحلة التالية').click();
  const awaiting = page.getByTestId('task-column-awaiting_customer').getByTestId('task-card');
  await awaiting.waitFor();
  await awaiting.getByTitle('المرحلة السابقة').click();
  await inProgress.waitFor();
  [task] = await stored(page, 'tasks');
  assertEqual(task.status, 'in_progress', 'status after the moves');
  const audits = (await stored(page, 'auditLogs')).map((row) => row.notes);
  assert(audits.includes('تحديث مرحلة المهمة إلى awaiting_customer'), 'audit of the move');

  // The edit clears the customer and the employee for good.
  await inProgress.hover();
  await inProgress.getByRole('button', { name: 'تعديل' }).click();
  await form.getByLabel('العميل المستفيد').selectOption('');
  await form.getByLabel('اسم الموظف المسؤول المكلف').fill('');
  await form.getByRole('button', { name: 'حفظ المهمة' }).click();
  await expectToast(page, 'تم تحديث المهمة بنجاح.');
  [task] = await stored(page, 'tasks');
  assertEqual([task.customerId, task.assignedEmployeeName], ['', ''], 'customer and employee cleared');
  assert(!(await inProgress.innerText()).includes('المستفيد'), 'no customer on the card');

  // The table: general task, stage word, normal priority.
  await page.getByRole('button', { name: 'قائمة تفصيلية' }).click();
  const row = page.getByTestId('task-row');
  assertEqual(
    await row.locator('td').evaluateAll((cells) => cells.slice(1, 6).map((cell) => cell.innerText.trim())),
    ['---', '---', new Date().toISOString().slice(0, 10).split('-').reverse().join('/'), 'عادية', 'قيد'],
    'table row',
  );

  // Search tolerates the missing customer and employee.
  await page.getByPlaceholder('ابحث باسم المهمة، الموظف المكلف أو العميل...').fill('النور');
  assertEqual(await row.count(), 0, 'rows matching a customer the task no longer has');
  await page.getByPlaceholder('ابحث باسم المهمة، الموظف المكلف أو العميل...').fill('البريد');
  assertEqual(await row.count(), 1, 'rows matching the title');

  await row.getByRole('button', { name: 'مسح' }).click();
  const dialog = page.getByTestId('task-delete-dialog');
  assert((await dialog.innerText()).includes('ترقية خادم البريد'), 'title in the deletion dialog');
  await dialog.getByRole('button', { name: 'مسح المهمة نهائياً' }).click();
  await expectToast(page, 'تم مسح المهمة بنجاح.');
  assertEqual((await stored(page, 'tasks')).length, 0, 'tasks after deletion');
  assertNoPageErrors(pageErrors);
});

test('tasks: a refused form writes nothing; a cancelled task steps back to completed only', async ({ page, baseUrl, pageErrors }) => {
  await openAsOwner(page, baseUrl, {
    customers: CUSTOMERS,
    tasks: [{ id: 'task-1', title: 'حملة رمضان', customerId: 'cust-102', status: 'cancelled', priority: 'urgent', startDate: '2026-01-01', dueDate: '2026-03-01' }],
  });
  await openTab(page, 'tasks');

  await page.getByTestId('task-column-new').getByRole('button', { name: '+ إضافة مهمة هنا' }).click();
  const form = page.getByTestId('task-form');
  await form.getByLabel('عنوان المهمة *').fill('   ');
  await form.evaluate((element) => element.querySelector('form').requestSubmit());
  await expectToast(page, 'الرجاء إدخال عنوان المهمة وتاريخ الاستحقاق.');
  assertEqual((await stored(page, 'tasks')).length, 1, 'tasks after a refused form');
  await form.getByRole('button', { name: 'إلغاء' }).click();

  const card = page.getByTestId('task-column-cancelled').getByTestId('task-card');
  assertEqual(await card.locator('span').first().innerText(), 'عاجل جداً', 'urgent chip');
  assert(!(await card.getByTitle('المرحلة التالية').isDisabled()), 'next stage is enabled in cancelled');
  await card.getByTitle('المرحلة التالية').click();
  await page.waitForTimeout(300);
  assertEqual((await stored(page, 'tasks'))[0].status, 'cancelled', 'forward from cancelled does nothing');
  await card.getByTitle('المرحلة السابقة').click();
  await page.getByTestId('task-column-completed').getByTestId('task-card').waitFor();
  assert(await page.getByTestId('task-column-completed').getByTitle('المرحلة التالية').isDisabled(), 'next stage disabled in completed');
  assertNoPageErrors(pageErrors);
});
