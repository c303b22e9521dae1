// The customers page in headless Chromium over the built page and its browser
// storage, at 10,000 customers with obligations and payments: each interaction
// (a tab change, one search keystroke, a page change) timed from the event to
// the next frame after React's update. Target: every median under 50 ms.
//   node ../bench/customers_page_bench.mjs [--runs N] [--target-ms T]
import { resolve } from 'node:path';
import { webDir } from './lib.mjs';
import { logIn, openWithUsers, skipSplash } from '../web/tests/page/session.mjs';

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const at = argv.indexOf(`--${name}`);
  return at >= 0 ? Number(argv[at + 1]) : fallback;
};
const RUNS = option('runs', 15);
const TARGET_MS = option('target-ms', 50);
const CUSTOMERS = 10_000;

const { chromium } = await import(resolve(webDir, 'node_modules/playwright-core/index.mjs'));
const { preview } = await import(resolve(webDir, 'node_modules/vite/dist/node/index.js'));

const STAMP = '2026-01-01T00:00:00.000Z';
const customers = [];
const obligations = [];
const payments = [];
for (let n = 1; n <= CUSTOMERS; n++) {
  const id = `cust-${n}`;
  customers.push({
    id, customerCode: `CUST-${10000 + n}`, name: `عميل رقم ${n}`, mobile: `09${String(40000000 + n).padStart(8, '0')}`,
    email: n % 4 === 0 ? `client${n}@example.sy` : '', status: n % 10 === 0 ? 'archived' : 'active', customerType: n % 3 ? 'individual' : 'company',
    country: 'سوريا', city: 'حلب', createdAt: STAMP, updatedAt: STAMP,
  });
  for (const k of [1, 2]) {
    obligations.push({
      id: `ob-${n}-${k}`, customerId: id, type: 'setup', description: 'اشتراك', amountMinor: 10_000 * k, currencyCode: k === 1 ? 'USD' : 'SYP',
      exchangeRate: k === 1 ? 1 : 13000, issueDate: '2026-01-01', dueDate: '2026-02-01', status: 'pending', createdAt: STAMP, updatedAt: STAMP,
    });
  }
  payments.push({ id: `pay-${n}`, customerId: id, paymentDate: '2026-01-05', amountMinor: 5000, currencyCode: 'USD', exchangeRate: 1, paymentMethod: 'cash', createdAt: STAMP });
}

const server = await preview({ configFile: resolve(webDir, 'vite.config.ts'), logLevel: 'error', preview: { port: 4719, strictPort: false, host: '127.0.0.1' } });
const baseUrl = server.resolvedUrls.local[0].replace(/\/$/, '');
const browser = await chromium.launch({ executablePath: process.env.ZELVORA_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
let failed = false;
try {
  const context = await browser.newContext({ locale: 'ar-SY', timezoneId: 'Asia/Damascus', viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await openWithUsers(page, baseUrl, { rows: { customers, financialObligations: obligations, paymentsReceived: payments } });
  await skipSplash(page);
  await logIn(page, 'مدير النظام', '2468');
  await page.getByTestId('nav-sidebar').locator('[data-tab-id="customers"]').click();
  await page.getByTestId('customer-card').first().waitFor({ timeout: 60_000 });

  /** Runs `act` in the page and answers the ms until the frame after React's update. */
  const timed = (act) =>
    page.evaluate(async (source) => {
      const start = performance.now();
      new Function(source)();
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      return performance.now() - start;
    }, act);

  const clickButton = (text) => `Array.from(document.querySelectorAll('[data-testid="customers-page"] button')).find((b) => b.innerText.includes(${JSON.stringify(text)})).click();`;
  const type = (value) => `
    const input = document.querySelector('[data-testid="customers-page"] input[type="search"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
    input.dispatchEvent(new Event('input', { bubbles: true }));`;

  const measures = { 'tab change': [], 'search keystroke': [], 'page change': [] };
  for (let run = 0; run < RUNS; run++) {
    measures['tab change'].push(await timed(clickButton('المؤرشفون')));
    measures['tab change'].push(await timed(clickButton('النشطون')));
    measures['search keystroke'].push(await timed(type('عميل رقم 1')));
    measures['search keystroke'].push(await timed(type('عميل رقم 12')));
    measures['search keystroke'].push(await timed(type('')));
    measures['page change'].push(await timed(clickButton('التالي')));
    measures['page change'].push(await timed(clickButton('السابق')));
  }
  const footer = await page.getByTestId('list-footer').innerText();
  if (!footer.includes('9000')) throw new Error(`the list does not show 9,000 active customers: ${footer}`);

  for (const [name, times] of Object.entries(measures)) {
    const sorted = [...times].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    const ok = median < TARGET_MS;
    failed ||= !ok;
    console.log(`${name.padEnd(18)} median ${median.toFixed(1).padStart(6)} ms  best ${sorted[0].toFixed(1).padStart(6)} ms  (target < ${TARGET_MS} ms) ${ok ? 'ok' : 'MISSED'}`);
  }
} finally {
  await browser.close();
  await new Promise((done) => server.httpServer.close(done));
}
process.exit(failed ? 1 : 0);
