import { assert, assertEqual, test } from './harness.mjs';
import { LOGIN, MAIN, RECEPTION_TABS, SPLASH, STARTED, logIn, openWithUsers, skipSplash, typePin } from './session.mjs';

test('the splash shows the maker, the product and the facility, and a click skips it', async ({ page, baseUrl, pageErrors }) => {
  await openWithUsers(page, baseUrl, { companyName: 'مركز الشهباء للخدمات' });
  const splash = page.locator(SPLASH);
  await splash.waitFor();
  const text = await splash.innerText();
  for (const expected of [
    'نورفكس لابز • Norvix Labs',
    'زلفورا 2026',
    'Zelvora 2026',
    'إدارة خدمات العملاء والاشتراكات',
    'مركز الشهباء للخدمات',
    'انقر للتخطي',
  ]) {
    assert(text.includes(expected), `splash text lacks "${expected}": ${text}`);
  }
  assertEqual(await splash.locator('h1 span').innerText(), '2026', 'the title word in the accent colour');
  const logos = await splash.locator('img').evaluateAll((imgs) => imgs.map((img) => [new URL(img.src).pathname, img.naturalWidth > 0]));
  assertEqual(logos, [['/norvixlabs-logo.png', true], ['/zelvora-logo.png', true]], 'logos loaded');

  const clickedAt = Date.now();
  await splash.click();
  await page.locator(LOGIN).waitFor();
  assert(Date.now() - clickedAt < 2000, 'the click did not skip the splash');
  assertEqual(await page.locator(SPLASH).count(), 0, 'splash still shown');
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('without a click the splash gives way to the login screen after three seconds', async ({ page, baseUrl }) => {
  await page.goto(`${baseUrl}/index.html`);
  await page.locator(SPLASH).waitFor();
  await page.waitForTimeout(2000);
  assertEqual(await page.locator(SPLASH).count(), 1, 'splash gone within two seconds');
  await page.locator(LOGIN).waitFor({ timeout: 3000 });
});

test('the login screen offers a card for each active user with its role label', async ({ page, baseUrl }) => {
  await openWithUsers(page, baseUrl);
  await skipSplash(page);
  assertEqual(await page.getByText('اختر المستخدم').count(), 1, 'heading');
  // In the order the storage lists them (by id); the disabled user is left out.
  assertEqual(await page.getByTestId('user-name').allInnerTexts(), ['سلمى المديرة', 'كريم الاستقبال', 'مدير النظام'], 'user cards');
  assertEqual(await page.getByTestId('user-role').allInnerTexts(), ['مدير', 'موظف استقبال', 'مالك / مسؤول كامل'], 'role labels');
  assertEqual(await page.getByTestId('pin-keypad').count(), 0, 'keypad before a user is chosen');
});

test('a wrong six-digit PIN shows the message and shakes the dots', async ({ page, baseUrl }) => {
  await openWithUsers(page, baseUrl);
  await skipSplash(page);
  await page.getByTestId('user-card').filter({ hasText: 'سلمى المديرة' }).click();
  await typePin(page, '13579');
  assertEqual(await page.getByTestId('login-error').innerText(), '', 'no message before six digits');
  await typePin(page, '1');
  await page.getByText('رمز الدخول غير صحيح، حاول مجدداً').waitFor();
  assertEqual(await page.getByTestId('pin-dots').getAttribute('data-shaking'), 'true', 'dots shaking');
  assertEqual(await page.locator('[data-testid="pin-dots"] [data-filled="true"]').count(), 0, 'entry cleared');
  await page.waitForFunction(() => document.querySelector('[data-testid="pin-dots"]')?.dataset.shaking === 'false');
  assertEqual(await page.locator(MAIN).count(), 0, 'logged in with a wrong PIN');
});

test('a reception user sees exactly its six tabs and no system group, and logs out back to login', async ({ page, baseUrl, pageErrors }) => {
  await openWithUsers(page, baseUrl);
  await skipSplash(page);
  await logIn(page, 'كريم الاستقبال', '5151');

  const sidebar = page.getByTestId('nav-sidebar');
  assertEqual(await sidebar.locator('[data-tab-id]').evaluateAll((els) => els.map((e) => e.dataset.tabId)), RECEPTION_TABS, 'tabs');
  assertEqual(
    await sidebar.locator('[data-nav-group]').evaluateAll((els) => els.map((e) => e.dataset.navGroup)),
    ['المتابعة اليومية', 'الخدمات والاشتراكات', 'المالية والتقارير', 'من نورفكس لابز'],
    'groups',
  );
  assertEqual(await page.getByText('النظام', { exact: true }).count(), 0, 'the system group is drawn');
  assertEqual(
    await sidebar.locator('[data-nav-group="المالية والتقارير"] [data-tab-id]').evaluateAll((els) => els.map((e) => e.dataset.tabId)),
    ['communications'],
    'finance group',
  );
  assertEqual(await page.getByTestId('header-role').innerText(), 'موظف استقبال', 'header role');
  assert((await page.getByTestId('header-user').innerText()).includes('مشغّل كـ: كريم الاستقبال'), 'header user');
  assertEqual(await page.getByTestId('header-page-label').innerText(), 'لوحة القيادة', 'first page');

  // Another tab replaces the page.
  await sidebar.locator('[data-tab-id="tasks"]').click();
  await page.locator('[data-page="tasks"]').waitFor();
  assertEqual(await page.getByTestId('header-page-label').innerText(), 'المهام ومراحل التنفيذ', 'page label');

  await page.getByTestId('logout-button').click();
  await page.locator(LOGIN).waitFor();
  assertEqual(await page.getByTestId('user-card').count(), 3, 'cards after logout');
  assertEqual(await page.locator(MAIN).count(), 0, 'main screen after logout');
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('the owner sees all nine tabs and the system group; the next user starts on the dashboard', async ({ page, baseUrl }) => {
  await openWithUsers(page, baseUrl);
  await skipSplash(page);
  await logIn(page, 'مدير النظام', '2468');
  const sidebar = page.getByTestId('nav-sidebar');
  assertEqual(await sidebar.locator('[data-tab-id]').count(), 9, 'owner tabs');
  await sidebar.locator('[data-tab-id="settings"]').click();
  await page.locator('[data-page="settings"]').waitFor();
  await page.getByTestId('logout-button').click();
  await logIn(page, 'سلمى المديرة', '135790');
  assertEqual(await sidebar.locator('[data-tab-id]').count(), 8, 'manager tabs');
  assertEqual(await sidebar.locator('[data-nav-group="النظام"]').count(), 0, 'system group for the manager');
  await page.locator('[data-page="dashboard"]').waitFor();
});

test('the mouse wheel over a number field leaves its value and drops the focus', async ({ page, baseUrl }) => {
  await page.goto(`${baseUrl}/index.html`);
  await page.locator(STARTED).first().waitFor();
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'number';
    input.value = '150';
    input.id = 'amount';
    input.style.cssText = 'position:fixed;top:10px;left:10px;z-index:999;width:200px';
    document.body.appendChild(input);
  });
  const input = page.locator('#amount');
  await input.focus();
  // Focusing selects the whole text.
  assertEqual(await page.evaluate(() => [document.activeElement?.id, window.getSelection()?.toString()]), ['amount', '150'], 'focus');
  await input.hover();
  await page.mouse.wheel(0, 300);
  await page.waitForTimeout(100);
  assertEqual(await input.inputValue(), '150', 'value after the wheel');
  assert((await page.evaluate(() => document.activeElement?.id)) !== 'amount', 'the field kept the focus');
});
