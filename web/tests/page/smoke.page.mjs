import { assert, assertEqual, test } from './harness.mjs';

const TITLE = 'زلفورا — إدارة خدمات العملاء والاشتراكات';
const STARTED = '[data-screen="splash"], [data-screen="login"]';

// The one request allowed off the page's origin: the maker's news feed, over HTTPS.
const NEWS_FEED = /^https:\/\/[^/]+\/latestnews\/news\.json\?t=\d+$/;

function onlyLocal(requests, baseUrl) {
  const outside = requests.filter((url) => !url.startsWith(baseUrl) && !url.startsWith('data:') && !NEWS_FEED.test(url));
  assertEqual(outside, [], 'requests outside the page origin');
}

test('the built page loads right to left in Arabic and starts the shell', async ({ page, baseUrl, pageErrors, requests }) => {
  await page.goto(`${baseUrl}/index.html`);
  await page.locator(STARTED).first().waitFor();
  assertEqual(await page.getAttribute('html', 'dir'), 'rtl', 'page direction');
  assertEqual(await page.getAttribute('html', 'lang'), 'ar', 'page language');
  assertEqual(await page.title(), TITLE, 'title');
  assertEqual(await page.evaluate(() => getComputedStyle(document.body).direction), 'rtl', 'body direction');
  assertEqual(await page.locator('#root').count(), 1, 'root element');
  assertEqual(pageErrors.map(String), [], 'page errors');
  onlyLocal(requests, baseUrl);
});

test('the bundled fonts load from the page itself', async ({ page, baseUrl, requests }) => {
  await page.goto(`${baseUrl}/index.html`);
  await page.locator(STARTED).first().waitFor();
  const loaded = await page.evaluate(async () => {
    const faces = await Promise.all([
      document.fonts.load('700 16px "Noto Sans Arabic"', 'زلفورا'),
      document.fonts.load('400 16px Inter', 'Zelvora'),
      document.fonts.load('400 16px "JetBrains Mono"', '0123'),
    ]);
    return faces.map((list) => list.map((face) => face.family));
  });
  assertEqual(loaded, [['Noto Sans Arabic'], ['Inter'], ['JetBrains Mono']], 'font faces loaded');
  assert(requests.some((url) => url.endsWith('.woff2')), 'no font file was fetched');
  onlyLocal(requests, baseUrl);
});

// A stand-in for the desktop host whose database is not there: every command
// but get_app_info fails, so the page runs its start-up against the bridge.
function installFailingHost(page, appInfo) {
  return page.addInitScript((info) => {
    const calls = [];
    const listeners = {};
    window.__hostCalls = calls;
    window.__emit = (name) => (listeners[name] ?? []).forEach((cb) => cb({ event: name, id: 1, payload: null }));
    window.__ZELVORA__ = {
      invoke: async (cmd, args) => {
        calls.push([cmd, args]);
        if (cmd === 'get_app_info' && info) return info;
        throw `no database for ${cmd}`;
      },
      event: {
        listen: async (name, cb) => {
          (listeners[name] ??= []).push(cb);
          return () => {
            listeners[name] = listeners[name].filter((x) => x !== cb);
          };
        },
      },
    };
  }, appInfo);
}

test('inside a desktop host the page asks get_app_info, reads the users and hands close requests to the exit dialog', async ({ page, baseUrl, pageErrors }) => {
  await installFailingHost(page, { name: 'Zelvora', nameArabic: 'زلفورا', version: '1.2.0', is_portable: false });
  await page.goto(`${baseUrl}/index.html`);
  await page.locator(STARTED).first().waitFor();
  const calls = await page.evaluate(() => window.__hostCalls);
  assertEqual(calls.filter(([cmd]) => cmd === 'get_app_info')[0], ['get_app_info', {}], 'the store asks get_app_info');
  assert(calls.some(([cmd, args]) => cmd === 'db_select' && /^SELECT .*\bFROM users\b/.test(args.sql)), 'the shell reads the users');

  await page.evaluate(() => window.__emit('app-close-requested'));
  const dialog = page.getByTestId('exit-dialog');
  await dialog.waitFor();
  // Before anyone has logged in there is nothing to back up.
  assertEqual(
    await dialog.locator('button').allTextContents(),
    ['الخروج بدون نسخة احتياطية', 'إلغاء والبقاء في التطبيق'],
    'exit choices before login',
  );
  await dialog.getByText('الخروج بدون نسخة احتياطية').click();
  await page.waitForFunction(() => window.__hostCalls.some(([cmd]) => cmd === 'exit_app'));
  assertEqual(pageErrors.map(String), [], 'page errors');
});

test('a host whose database cannot be reached reports it and still reaches the splash', async ({ page, baseUrl }) => {
  await installFailingHost(page, null);
  await page.goto(`${baseUrl}/index.html`);
  await page.getByText('فشل تهيئة قاعدة البيانات المحلية (IPC/SQLite)').first().waitFor();
  await page.locator(STARTED).first().waitFor();
});
