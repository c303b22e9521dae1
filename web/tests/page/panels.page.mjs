import { assert, assertEqual, test } from './harness.mjs';
import { STARTED, logIn, openWithUsers, skipSplash } from './session.mjs';

const NEWS_FEED = '**/latestnews/news.json*';
const PRODUCTS_FEED = '**/ourproducts/products.json*';

/** Answers every request for a feed with the given status and body; counts the requests. */
async function routeFeed(context, pattern, status, body) {
  const seen = { count: 0 };
  await context.route(pattern, (route) => {
    seen.count += 1;
    return route.fulfill({ status, contentType: 'application/json', body: typeof body === 'string' ? body : JSON.stringify(body) });
  });
  return seen;
}

async function toMain(page, baseUrl, options) {
  await openWithUsers(page, baseUrl, options);
  await skipSplash(page);
  await logIn(page, 'مدير النظام', '2468');
}

const readSetting = (page, key) => page.evaluate((k) => window.appStorage.getSetting(k), key);

test('the onboarding tour: dots jump, finishing writes the flag once and it does not come back after a reload', async ({ page, baseUrl, pageErrors }) => {
  await toMain(page, baseUrl, { tourSeen: false });
  const tour = page.getByTestId('onboarding-tour');
  await tour.waitFor();
  assertEqual(await tour.locator('h2').innerText(), 'أهلاً بك في زلفورا', 'first card');
  assertEqual(await tour.getByRole('button', { name: 'السابق' }).count(), 0, 'previous on card 1');

  await tour.getByTitle('البطاقة 5').click();
  await tour.locator('[data-card="5"]').waitFor();
  assertEqual(await tour.locator('h2').innerText(), 'النسخ الاحتياطي والأمان', 'fifth card');
  assertEqual(await tour.getByRole('button', { name: 'السابق' }).count(), 1, 'previous on card 5');
  assertEqual(await tour.getByRole('button', { name: 'التالي' }).count(), 0, 'next on the last card');
  await tour.getByRole('button', { name: 'السابق' }).click();
  await tour.locator('[data-card="4"]').waitFor();
  await tour.getByRole('button', { name: 'التالي' }).click();
  await tour.getByRole('button', { name: 'ابدأ الاستخدام' }).click();
  await tour.waitFor({ state: 'detached' });
  assertEqual(await readSetting(page, 'onboarding_done'), '1', 'stored flag');

  await page.reload();
  await page.locator(STARTED).first().waitFor();
  await skipSplash(page);
  await logIn(page, 'مدير النظام', '2468');
  await page.waitForTimeout(500);
  assertEqual(await page.getByTestId('onboarding-tour').count(), 0, 'tour after a reload');
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('skipping the tour closes it even when the flag cannot be written', async ({ page, baseUrl }) => {
  await toMain(page, baseUrl, { tourSeen: false });
  await page.getByTestId('onboarding-tour').waitFor();
  const logged = [];
  page.on('console', (message) => logged.push(message.text()));
  await page.evaluate(() => {
    window.appStorage.setSetting = async () => {
      throw new Error('disk full');
    };
  });
  await page.getByRole('button', { name: 'تخطي الجولة' }).click();
  await page.getByTestId('onboarding-tour').waitFor({ state: 'detached' });
  assert(logged.some((line) => line.startsWith('Failed to persist onboarding flag:')), `console: ${logged}`);
});

const GOOD_NEWS = {
  version: 5,
  updated_at: '2026-06-01',
  items: [
    { id: 'n1', tag: 'update', date: '2026-05-30', title: 'زلفورا 1.4', body: 'سطر أول\nسطر ثان', link: 'HTTPS://norvixlabs.com/latestnews/1' },
    { id: 'n2', tag: 'flash-sale', title: 'خبر بوسم غريب', link: 'javascript:alert(1)' },
    { id: 'n3', tag: 'offer', title: '<b>عرض</b> بلا نص' },
  ],
};

test('the news panel shows a routed feed as text, and a refresh against a failing feed keeps it', async ({ page, context, baseUrl, pageErrors }) => {
  const feed = await routeFeed(context, NEWS_FEED, 200, GOOD_NEWS);
  await toMain(page, baseUrl);
  await page.getByTestId('nav-sidebar').getByText('الأخبار والعروض').click();
  const panel = page.getByTestId('news-panel');
  await panel.getByTestId('news-item').first().waitFor();
  assertEqual(await panel.getByTestId('news-tag').allInnerTexts(), ['تحديث للتطبيق', 'خبر', 'عرض أو خصم'], 'chips');
  assertEqual(await panel.getByTestId('news-details').count(), 1, 'details buttons (web links only)');
  assertEqual(await panel.locator('b').count(), 0, 'markup in a title was drawn');
  assert((await panel.innerText()).includes('<b>عرض</b> بلا نص'), 'the title as text');
  assert((await panel.innerText()).includes('نسخة الأخبار المحفوظة — آخر تحديث: 2026-06-01'), 'updated line');

  await context.unroute(NEWS_FEED);
  await routeFeed(context, NEWS_FEED, 503, '{}');
  await panel.getByTestId('news-refresh').click();
  await panel.getByText('تعذر جلب آخر الأخبار', { exact: false }).waitFor();
  assertEqual(await panel.getByTestId('news-item').count(), 3, 'items after a failed refresh');
  await panel.getByTestId('news-refresh-state').waitFor({ state: 'detached', timeout: 4000 });
  assert(feed.count >= 1, 'the feed was asked');
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('a malformed news feed leaves the empty panel and a refresh reports the failure', async ({ page, context, baseUrl }) => {
  await routeFeed(context, NEWS_FEED, 200, '{"version": 1, "items": [');
  await toMain(page, baseUrl);
  await page.getByTestId('nav-sidebar').getByText('الأخبار والعروض').click();
  const panel = page.getByTestId('news-panel');
  await panel.getByTestId('news-empty').waitFor();
  await panel.getByTestId('news-refresh').click();
  await panel.getByText('تعذر جلب آخر الأخبار', { exact: false }).waitFor();
  // A click on the dimmed area closes it.
  await page.mouse.click(5, 5);
  await panel.waitFor({ state: 'detached' });
});

const GOOD_PRODUCTS = {
  version: 2,
  updatedAt: '2026-05-20T09:00:00Z',
  products: [
    { nameAr: 'زلفورا', nameEn: 'Zelvora Cloud', desc: 'نحن', badge: 'featured' },
    { id: 'stock', nameAr: 'مخزوني', nameEn: 'Norvix Stock', image: 'ftp://evil.example/s.png', url: 'https://norvixlabs.com/stock', badge: 'hot' },
    { nameAr: 'بلا اسم لاتيني' },
  ],
};

test('the products panel starts from the built-in list and shows the routed feed once it answers', async ({ page, context, baseUrl, pageErrors, requests }) => {
  await routeFeed(context, PRODUCTS_FEED, 200, GOOD_PRODUCTS);
  await toMain(page, baseUrl);
  await page.getByTestId('nav-sidebar').getByText('منتجات نورفكس لابز').click();
  const panel = page.getByTestId('products-panel');
  await panel.locator('[data-listing="live"]').waitFor();
  assertEqual(await panel.getByTestId('product-card').evaluateAll((cards) => cards.map((c) => c.dataset.productId)), ['zelvora-cloud', 'stock'], 'cards');
  assert((await panel.getByTestId('products-source').innerText()).startsWith('قائمة مزامنة — آخر تحديث: 20-05-2026'), 'source line');
  const first = panel.getByTestId('product-card').first();
  assert((await first.innerText()).includes('التطبيق الحالي'), 'current product chip');
  assert(!requests.some((url) => url.startsWith('ftp:')), 'an ftp image was asked for');
  assertEqual(await panel.locator('img').count(), 0, 'images drawn');
  await panel.getByRole('button', { name: 'إغلاق' }).click();
  await panel.waitFor({ state: 'detached' });
  assertEqual(pageErrors.map(String), [], 'page errors');
});

for (const [label, status, body] of [
  ['failing', 500, '{}'],
  ['malformed', 200, '{"products": [{"nameAr": "أ"}]}'],
]) {
  test(`with a ${label} products feed the panel keeps the built-in list`, async ({ page, context, baseUrl }) => {
    const feed = await routeFeed(context, PRODUCTS_FEED, status, body);
    await toMain(page, baseUrl);
    await page.getByTestId('nav-sidebar').getByText('منتجات نورفكس لابز').click();
    const panel = page.getByTestId('products-panel');
    await panel.getByText('قائمة مدمجة — تتحدث تلقائياً عند توفر الاتصال').waitFor();
    assertEqual(await panel.locator('[data-listing="shipped"]').count(), 1, 'built-in listing');
    assert(feed.count >= 1, 'the feed was asked');
  });
}

test('the about box shows the version and opens the products panel above itself', async ({ page, context, baseUrl }) => {
  await routeFeed(context, PRODUCTS_FEED, 500, '{}');
  await toMain(page, baseUrl);
  await page.getByText('حول التطبيق').first().click();
  const about = page.getByTestId('about-dialog');
  await about.waitFor();
  assert((await about.getByTestId('about-version').innerText()).startsWith('الإصدار '), 'version line');
  const titles = await about.getByTestId('about-contacts').locator('button').evaluateAll((b) => b.map((e) => e.title.split(':')[0]));
  assertEqual(titles, ['https', 'mailto', 'https', 'tel'], 'contact links');
  await about.getByRole('button', { name: 'اكتشف منتجات نورفكس لابز الأخرى' }).click();
  const products = page.getByTestId('products-panel');
  await products.waitFor();
  await products.getByRole('button', { name: 'إغلاق' }).click();
  await products.waitFor({ state: 'detached' });
  assertEqual(await about.count(), 1, 'the about box after closing the products panel');
});

test('outside the desktop host the recovery dialog shows no device code and cannot send or apply', async ({ page, baseUrl }) => {
  await openWithUsers(page, baseUrl);
  await skipSplash(page);
  await page.getByText('نسيت رمز الدخول؟').click();
  const dialog = page.getByTestId('pin-recovery-dialog');
  assertEqual(await dialog.getByTestId('device-code').innerText(), '...', 'device code');
  await dialog.getByTestId('browser-note').waitFor();
  for (const name of ['واتساب', 'بريد إلكتروني', 'نسخ الطلب', 'نسخ', 'تنفيذ الاستعادة وتعيين الرمز الجديد']) {
    assert(await dialog.getByRole('button', { name, exact: true }).isDisabled(), `${name} enabled`);
  }
});

// A host that answers the recovery commands; the code's signature is checked by the
// native side (desktop tests); here the dialog's side: what it sends and shows.
const RECOVERY_HOST = () => {
  const sent = [];
  window.__recoverySent = sent;
  window.__ZELVORA__ = {
    async invoke(cmd, args) {
      if (cmd === 'get_device_code') return { device_code: 'ZLV-1A2B-3C4D' };
      if (cmd === 'reset_owner_pin') {
        sent.push(args.code);
        if (args.code !== 'eyJ0ZXN0.c2ln') throw 'هذا الكود مخصّص لجهاز آخر';
        return 'تم تعيين رمز الدخول الجديد بنجاح';
      }
      if (cmd === 'get_app_info') throw 'no database here';
      throw `unexpected ${cmd}`;
    },
    event: { listen: () => () => {} },
    dialog: {},
    app: { getName: async () => 'زلفورا', getVersion: async () => '1.3.0' },
    opener: { openUrl: async () => {} },
    updater: { check: async () => null },
  };
};

test('the recovery dialog sends the trimmed code and shows the native answer or its Arabic error unchanged', async ({ page, context, baseUrl }) => {
  await context.addInitScript(RECOVERY_HOST);
  await page.goto(`${baseUrl}/index.html`);
  // No database behind this host: the page reports it and still reaches the login screen.
  await page.locator(STARTED).first().waitFor();
  if (await page.locator('[data-screen="splash"]').count()) await page.locator('[data-screen="splash"]').click();
  await page.getByText('نسيت رمز الدخول؟').click();
  const dialog = page.getByTestId('pin-recovery-dialog');
  await dialog.getByText('ZLV-1A2B-3C4D').waitFor();

  await dialog.getByTestId('recovery-apply').click();
  assertEqual(await dialog.getByTestId('recovery-error').innerText(), 'الرجاء لصق كود الاستعادة الذي وصلك من الشركة.', 'empty code');
  await dialog.getByTestId('recovery-code').fill('  other.code \n');
  assertEqual(await dialog.getByTestId('recovery-error').count(), 0, 'typing clears the error');
  await dialog.getByTestId('recovery-apply').click();
  await dialog.getByText('هذا الكود مخصّص لجهاز آخر', { exact: true }).waitFor();

  await dialog.getByTestId('recovery-code').fill('\n eyJ0ZXN0.c2ln \t');
  await dialog.getByTestId('recovery-apply').click();
  await dialog.getByTestId('recovery-success').waitFor();
  assertEqual(await dialog.getByTestId('recovery-answer').innerText(), 'تم تعيين رمز الدخول الجديد بنجاح', 'answer');
  assertEqual(await page.evaluate(() => window.__recoverySent), ['other.code', 'eyJ0ZXN0.c2ln'], 'codes sent');
  await dialog.getByRole('button', { name: 'عودة لتسجيل الدخول' }).click();
  await dialog.waitFor({ state: 'detached' });
});
