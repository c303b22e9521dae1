import { assert, assertEqual, test } from './harness.mjs';

const TITLE = 'زلفورا — إدارة خدمات العملاء والاشتراكات';
const NO_HOST_TEXT = 'The desktop host is not available on this page.';

function onlyLocal(requests, baseUrl) {
  const outside = requests.filter((url) => !url.startsWith(baseUrl) && !url.startsWith('data:'));
  assertEqual(outside, [], 'requests outside the page origin');
}

test('the built page loads right to left in Arabic and, outside the desktop host, says so', async ({ page, baseUrl, pageErrors, requests }) => {
  await page.goto(`${baseUrl}/index.html`);
  const error = page.locator('#app-error');
  await error.waitFor();
  assertEqual(await error.textContent(), NO_HOST_TEXT, 'error text');
  assertEqual(await page.locator('#app-info').count(), 0, 'app info shown');
  assertEqual(await page.getAttribute('html', 'dir'), 'rtl', 'page direction');
  assertEqual(await page.getAttribute('html', 'lang'), 'ar', 'page language');
  assertEqual(await page.title(), TITLE, 'title');
  assertEqual(await page.evaluate(() => getComputedStyle(document.body).direction), 'rtl', 'body direction');
  assertEqual(pageErrors.map(String), [], 'page errors');
  onlyLocal(requests, baseUrl);
});

test('the bundled fonts load from the page itself', async ({ page, baseUrl, requests }) => {
  await page.goto(`${baseUrl}/index.html`);
  await page.locator('#app-error').waitFor();
  const loaded = await page.evaluate(async () => {
    const faces = await Promise.all([
      document.fonts.load('700 16px Cairo', 'زلفورا'),
      document.fonts.load('400 16px Inter', 'Zelvora'),
      document.fonts.load('400 16px "JetBrains Mono"', '0123'),
    ]);
    return faces.map((list) => list.map((face) => face.family));
  });
  assertEqual(loaded, [['Cairo'], ['Inter'], ['JetBrains Mono']], 'font faces loaded');
  assert(requests.some((url) => url.endsWith('.woff2')), 'no font file was fetched');
  onlyLocal(requests, baseUrl);
});

test('inside a desktop host the placeholder shows what get_app_info answers', async ({ page, baseUrl, pageErrors }) => {
  await page.addInitScript(() => {
    const calls = [];
    window.__hostCalls = calls;
    window.__ZELVORA__ = {
      invoke: async (cmd, args) => {
        calls.push([cmd, args]);
        if (cmd === 'get_app_info') return { name: 'Zelvora', nameArabic: 'زلفورا', version: '1.2.0', is_portable: false };
        throw `unknown command ${cmd}`;
      },
      event: { listen: async () => () => {} },
    };
  });
  await page.goto(`${baseUrl}/index.html`);
  const info = page.locator('#app-info');
  await info.waitFor();
  assertEqual(JSON.parse((await info.textContent()) ?? ''), { name: 'Zelvora', nameArabic: 'زلفورا', version: '1.2.0', is_portable: false }, 'app info');
  assertEqual(await page.locator('#app-error').count(), 0, 'error shown');
  const calls = await page.evaluate(() => window.__hostCalls);
  assertEqual(calls[0], ['get_app_info', {}], 'first host call');
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('a failing get_app_info shows its error text', async ({ page, baseUrl }) => {
  await page.addInitScript(() => {
    window.__ZELVORA__ = { invoke: async () => Promise.reject('Lock poisoned') };
  });
  await page.goto(`${baseUrl}/index.html`);
  await page.locator('#app-error').waitFor();
  assertEqual(await page.locator('#app-error').textContent(), 'Lock poisoned', 'error text');
});
