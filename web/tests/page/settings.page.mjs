import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { assert, assertEqual, test } from './harness.mjs';
import { LOGIN, logIn, openWithUsers, skipSplash } from './session.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ARTIFACTS = resolve(here, '../../../build/artifacts');

/** The owner logged in on the settings page, at 1400 × 900. */
async function openSettings(page, baseUrl) {
  await page.setViewportSize({ width: 1400, height: 900 });
  await openWithUsers(page, baseUrl);
  await skipSplash(page);
  await logIn(page, 'مدير النظام', '2468');
  await page.getByTestId('nav-sidebar').locator('[data-tab-id="settings"]').click();
  await page.getByTestId('settings-page').waitFor();
}

async function lastToast(page, text) {
  await page.getByText(text, { exact: false }).first().waitFor({ timeout: 5000 });
}

async function screenshot(page, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: join(ARTIFACTS, name), fullPage: false });
}

test('settings: the page shows its cards in order, and each card is kept as a screenshot', async ({ page, baseUrl, pageErrors }) => {
  await openSettings(page, baseUrl);
  assertEqual(await page.getByTestId('page-heading').innerText(), 'إعدادات النظام والأمان', 'heading');
  const cards = await page.locator('[data-testid^="card-"]').evaluateAll((els) => els.map((e) => e.dataset.testid));
  // No desktop host here: the data environment card stays hidden.
  assertEqual(cards, ['card-profile', 'card-users', 'card-maintenance', 'card-updates', 'card-currencies'], 'cards');
  for (const card of cards) {
    await page.getByTestId(card).scrollIntoViewIfNeeded();
    await page.getByTestId(card).screenshot({ path: join(ARTIFACTS, `settings-${card}.png`) });
  }
  await screenshot(page, 'settings-page-1400.png');
  await page.setViewportSize({ width: 1024, height: 700 });
  await page.getByTestId('page-heading').scrollIntoViewIfNeeded();
  await screenshot(page, 'settings-page-1024.png');
  const overflow = await page.evaluate(() => document.querySelector('[data-testid="settings-page"]').scrollWidth > document.querySelector('[data-testid="settings-page"]').clientWidth);
  assert(!overflow, 'the page overflows sideways at 1024 wide');
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('settings: each typed word enables its buttons only when it matches after trimming', async ({ page, baseUrl }) => {
  await openSettings(page, baseUrl);

  // Factory reset: step 1, then the word.
  await page.getByTestId('open-reset').click();
  const reset = page.getByTestId('reset-dialog');
  await reset.getByTestId('reset-next').click();
  await reset.getByText('— التأكيد النهائي').waitFor();
  const resetButtons = [reset.getByTestId('reset-with-backup'), reset.getByTestId('reset-direct')];
  const cases = [
    ['', false],
    ['تصفي', false],
    ['تصفيرر', false],
    ['تصفير.', false],
    ['استبدال', false],
    ['  تصفير  ', true],
    ['تصفير', true],
  ];
  for (const [typed, enabled] of cases) {
    await reset.getByTestId('typed-word').fill(typed);
    for (const button of resetButtons) assertEqual(await button.isEnabled(), enabled, `reset with ${JSON.stringify(typed)}`);
  }
  await screenshot(page, 'settings-reset-dialog.png');
  await reset.getByText('إلغاء — لا أريد التصفير').click();
  // Closing returns the dialog to step 1 with an empty word.
  await page.getByTestId('open-reset').click();
  await reset.getByTestId('reset-next').waitFor();
  await reset.getByTestId('reset-next').click();
  assertEqual(await reset.getByTestId('typed-word').inputValue(), '', 'word after reopening');
  await reset.getByText('إلغاء — لا أريد التصفير').click();

  // Demonstration scenario.
  await page.getByTestId('open-scenario').click();
  const scenario = page.getByTestId('scenario-dialog');
  for (const [typed, enabled] of [['استبدا', false], ['استبدال!', false], ['\tاستبدال ', true]]) {
    await scenario.getByTestId('typed-word').fill(typed);
    assertEqual(await scenario.getByTestId('confirm-scenario').isEnabled(), enabled, `scenario with ${JSON.stringify(typed)}`);
  }
  await screenshot(page, 'settings-scenario-dialog.png');
  await scenario.getByText('إلغاء', { exact: true }).click();

  // JSON import: the same file chosen twice opens the dialog both times.
  const file = { name: 'zelvora_backup_2026-03-14.json', mimeType: 'application/json', buffer: Buffer.from('{"appName":"Zelvora"}') };
  for (const round of [1, 2]) {
    await page.getByTestId('import-json').setInputFiles(file);
    const dialog = page.getByTestId('import-dialog');
    await dialog.waitFor();
    assert((await dialog.innerText()).includes('zelvora_backup_2026-03-14.json'), 'file name in the dialog');
    for (const [typed, enabled] of [['استعاده', false], ['استعادة استعادة', false], [' استعادة\n', true]]) {
      await dialog.getByTestId('typed-word').fill(typed);
      assertEqual(await dialog.getByTestId('confirm-import').isEnabled(), enabled, `import round ${round} with ${JSON.stringify(typed)}`);
    }
    if (round === 1) await screenshot(page, 'settings-import-dialog.png');
    await dialog.getByText('إلغاء', { exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
  }
});

test('settings: a JSON import with the typed word replaces the data and sends the user back to login', async ({ page, baseUrl }) => {
  await openSettings(page, baseUrl);
  const document = await page.evaluate(async () => {
    const doc = await window.appStorage.exportAll();
    doc.data.customers = [{ ...(doc.data.customers[0] ?? {}), id: 'cust-imported', name: 'عميل من الملف', customerCode: 'C-IMP' }];
    return doc;
  });
  await page.getByTestId('import-json').setInputFiles({ name: 'backup.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(document)) });
  const dialog = page.getByTestId('import-dialog');
  await dialog.getByTestId('typed-word').fill('استعادة');
  await dialog.getByTestId('confirm-import').click();
  await page.locator(LOGIN).waitFor();
  const names = await page.evaluate(async () => (await window.appStorage.getAll('customers')).map((c) => c.name));
  assertEqual(names, ['عميل من الملف'], 'customers after the import');
  // The import reports its success once.
  const toasts = await page.locator('[data-toast-viewport]').innerText();
  assertEqual(toasts.match(/بنجاح/g)?.length ?? 0, 1, `success toasts after the import: ${toasts}`);
  // Users were not in the file and are read again for the login screen.
  assertEqual(await page.getByTestId('user-card').count(), 3, 'active users on the login screen');
});

test('settings: users are added with unique PINs, and the last active owner is protected', async ({ page, baseUrl }) => {
  await openSettings(page, baseUrl);
  const card = page.getByTestId('card-users');
  await card.getByTestId('user-row').nth(3).waitFor();
  // In the order the storage lists them (by id), the disabled one included.
  assertEqual(await card.getByTestId('user-row-name').allInnerTexts(), ['سلمى المديرة', 'كريم الاستقبال', 'موظف سابق', 'مدير النظام'], 'rows');
  assert((await card.innerText()).includes('مالك / مسؤول كامل • رمز الدخول: ••••'), 'role and masked PIN');

  // The last active owner can be neither disabled nor deleted.
  const admin = card.getByTestId('user-row').filter({ hasText: 'مدير النظام' });
  await admin.getByText('تعطيل').click();
  await lastToast(page, 'لا يمكن تعطيل آخر مالك نشط في النظام');
  assertEqual(await admin.getAttribute('data-active'), 'true', 'owner still active');

  // Missing fields, then the PIN of the disabled user.
  await card.getByText('إضافة', { exact: true }).click();
  const dialog = page.getByTestId('add-user-dialog');
  await dialog.getByTestId('new-user-name').fill('  نور  ');
  await dialog.getByTestId('new-user-pin').fill('12');
  await dialog.getByText('حفظ المستخدم').click();
  await lastToast(page, 'أدخل اسم المستخدم ورمز دخول من 4 أرقام على الأقل.');
  // Letters and signs are dropped, a seventh digit is not kept.
  await dialog.getByTestId('new-user-pin').fill('9a9-9#9');
  assertEqual(await dialog.getByTestId('new-user-pin').inputValue(), '9999', 'PIN digits');
  await dialog.getByText('حفظ المستخدم').click();
  await lastToast(page, 'رمز الدخول مستخدم من قبل مستخدم آخر! يجب أن يكون كل رمز فريداً.');
  await dialog.getByTestId('new-user-pin').fill('1122334');
  assertEqual(await dialog.getByTestId('new-user-pin').inputValue(), '112233', 'at most six digits');
  await dialog.getByTestId('new-user-role').selectOption('owner');
  await screenshot(page, 'settings-add-user-dialog.png');
  await dialog.getByText('حفظ المستخدم').click();
  await lastToast(page, 'تمت إضافة المستخدم "  نور  " بنجاح.');
  await dialog.waitFor({ state: 'detached' });

  const stored = await page.evaluate(async () => (await window.appStorage.getAll('users')).find((u) => u.name === 'نور'));
  assert(/^[0-9a-f]{64}$/.test(stored.pin_hash), `stored PIN is not a digest: ${stored.pin_hash}`);
  assertEqual([stored.role, stored.active], ['owner', 1], 'new owner');

  // With a second owner, the first can be disabled; then the new one is the last and is protected.
  await admin.getByText('تعطيل').click();
  await lastToast(page, 'تم تعطيل "مدير النظام".');
  const nour = card.getByTestId('user-row').filter({ hasText: 'نور' });
  await nour.getByTitle('حذف المستخدم').click();
  await lastToast(page, 'لا يمكن حذف آخر مالك نشط في النظام');
  // The first owner is never deleted, even disabled.
  await admin.getByTitle('حذف المستخدم').click();
  await lastToast(page, 'لا يمكن حذف حساب مدير النظام الأساسي.');
  // A disabled receptionist may be deleted after a confirmation.
  await card.getByTestId('user-row').filter({ hasText: 'موظف سابق' }).getByTitle('حذف المستخدم').click();
  await page.getByTestId('delete-user-dialog').getByText('حذف المستخدم نهائياً').click();
  await lastToast(page, 'تم حذف المستخدم «موظف سابق» بنجاح.');
  assertEqual(await card.getByTestId('user-row-name').allInnerTexts(), ['نور', 'سلمى المديرة', 'كريم الاستقبال', 'مدير النظام'], 'rows after');
});

test('settings: a currency is added, its rate changed with a history row, and a used one is refused deletion', async ({ page, baseUrl }) => {
  const now = new Date().toISOString();
  await openSettings(page, baseUrl);
  const card = page.getByTestId('card-currencies');
  await card.getByText('إضافة عملة').click();
  const dialog = page.getByTestId('add-currency-dialog');
  await dialog.getByTestId('new-currency-code').fill('try');
  assertEqual(await dialog.getByTestId('new-currency-code').inputValue(), 'TRY', 'code upper-cased as typed');
  await dialog.getByTestId('new-currency-symbol').fill('₺');
  await dialog.getByTestId('new-currency-name').fill('ليرة تركية');
  await dialog.getByTestId('new-currency-precision').selectOption('0');
  await dialog.getByText('حفظ وإضافة العملة').click();
  await lastToast(page, 'تمت إضافة عملة "ليرة تركية" بنجاح');
  const tile = card.locator('[data-code="TRY"]');
  await tile.waitFor();
  assertEqual(await tile.getByTestId('currency-rate').innerText(), 'سعر الصرف: 1$ = ---', 'no rate yet');
  const added = await page.evaluate(async () => (await window.appStorage.getAll('currencies')).find((c) => c.code === 'TRY'));
  assert(/^cur-try-\d+$/.test(added.id), `id ${added.id}`);
  assertEqual(added.precision, 0, 'precision');

  // The same code again, in lower case, is refused.
  await card.getByText('إضافة عملة').click();
  await dialog.getByTestId('new-currency-code').fill('try');
  await dialog.getByTestId('new-currency-symbol').fill('₺');
  await dialog.getByTestId('new-currency-name').fill('مكررة');
  await dialog.getByText('حفظ وإضافة العملة').click();
  await lastToast(page, 'رمز العملة موجود مسبقاً! اختر رمزاً فريداً.');
  await dialog.getByText('إلغاء', { exact: true }).click();

  // A rate of 0 is refused; 32.5, then 33, each leave a history row.
  await tile.getByText('تحديث السعر').click();
  await tile.getByTestId('rate-input').fill('0');
  await tile.getByText('حفظ', { exact: true }).click();
  await lastToast(page, 'الرجاء إدخال سعر صرف صحيح وموجب.');
  await tile.getByTestId('rate-input').fill('32.5');
  await tile.getByText('حفظ', { exact: true }).click();
  await lastToast(page, 'تم تحديث سعر صرف ليرة تركية إلى 32.5 بنجاح وتوثيقه في سجل الأسعار.');
  await tile.getByText('تحديث السعر').click();
  await tile.getByTestId('rate-input').fill('33');
  await tile.getByText('حفظ', { exact: true }).click();
  await tile.getByText('1$ = 33 ₺').waitFor();
  const history = await page.evaluate(async () =>
    (await window.appStorage.getAll('exchangeRateHistory'))
      .filter((h) => h.targetCurrency === 'TRY')
      .map((h) => [h.baseCurrency, h.rate, h.source, h.notes]),
  );
  assertEqual(
    history.sort((a, b) => a[1] - b[1]),
    [
      ['USD', 32.5, 'manual', 'تسجيل أولي يدوي: 32.5'],
      ['USD', 33, 'manual', 'تعديل يدوي من 32.5 إلى 33'],
    ],
    'history rows',
  );
  await screenshot(page, 'settings-currencies.png');

  // USD has no rate editor; SYP and a currency in use cannot be deleted.
  assertEqual(await card.locator('[data-code="USD"]').getByText('تحديث السعر').count(), 0, 'USD rate editor');
  await card.locator('[data-code="SYP"]').getByTitle('حذف العملة').click();
  await lastToast(page, 'لا يمكن حذف الليرة السورية');
  await page.evaluate(async (now) => {
    await window.appStorage.create('companyPayables', { id: 'pay-1', title: 'إيجار', amountMinor: 100, currencyCode: 'TRY', status: 'pending', createdAt: now, updatedAt: now });
  }, now);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  // The store reads the new row on its next reload: any change does one.
  await tile.getByText('تحديث السعر').click();
  await tile.getByTestId('rate-input').fill('34');
  await tile.getByText('حفظ', { exact: true }).click();
  await tile.getByText('1$ = 34 ₺').waitFor();
  await tile.getByTitle('حذف العملة').click();
  await lastToast(page, 'لا يمكن حذف عملة "ليرة تركية" لأنها مستخدمة في: 1 التزام ذمة للشركة بها.');
  assertEqual(await page.getByTestId('delete-currency-dialog').count(), 0, 'confirmation opened for a used currency');

  // As the refusal advises, the used currency is switched off instead; the dollar cannot be.
  await tile.getByTestId('currency-active').click();
  await lastToast(page, 'تم تعطيل عملة «ليرة تركية»');
  await card.locator('[data-code="TRY"][data-active="false"]').waitFor();
  const stored = await page.evaluate(async () => (await window.appStorage.getAll('currencies')).find((c) => c.code === 'TRY').active);
  assert(!stored, `TRY still active: ${stored}`);
  await card.locator('[data-code="USD"]').getByTestId('currency-active').click();
  await lastToast(page, 'لا يمكن تعطيل الدولار الأمريكي');
  assert(await card.locator('[data-code="USD"]').getByTestId('currency-active').isChecked(), 'USD stays on');

  // Switched off: gone from the new payable's choices, still shown on the payable recorded in it.
  await page.getByTestId('nav-sidebar').locator('[data-tab-id="finance"]').click();
  await page.getByTestId('list-payables').click();
  await page.getByTestId('payable-row').filter({ hasText: '₺' }).first().waitFor();
  await page.getByTestId('new-payable').click();
  const choices = await page.getByTestId('payable-form').locator('[name="currency"] option').evaluateAll((options) => options.map((o) => o.value));
  assert(!choices.includes('TRY') && choices.includes('USD'), `choices ${choices}`);
});
