// Long lists drawn a page at a time: only a page of rows is in the page, while
// counts, filters and searches stay over the whole list.
import { assert, assertEqual, test } from './harness.mjs';
import { openLoggedIn, openTab, rowsScrolledThrough } from './session.mjs';

const STAMP = '2026-01-01T00:00:00.000Z';
const day = (offset) => new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);
const pad = (n) => String(n).padStart(3, '0');

const customer = (id, extra = {}) => ({ id, customerCode: `CUST-${id}`, name: `عميل ${id}`, mobile: '0933000000', status: 'active', createdAt: STAMP, updatedAt: STAMP, ...extra });
const obligation = (id, extra = {}) => ({
  id, customerId: 'c001', type: 'fixed', description: `فاتورة ${id}`, amountMinor: 10000, currencyCode: 'USD', exchangeRate: 1,
  issueDate: day(-40), dueDate: day(400), status: 'pending', createdAt: STAMP, updatedAt: STAMP, ...extra,
});
const notification = (id, extra = {}) => ({
  id, uniqueKey: `key-${id}`, entityType: 'financial_obligation', entityId: 'ob-000', entityLabel: 'استضافة', title: `تذكير ${id}`,
  message: 'دفعة مستحقة قريباً', dueDate: day(400), priority: 'high', status: 'new', createdAt: STAMP, ...extra,
});
const footer = (page, testId) => page.getByTestId(testId).locator('span').first().innerText();
const next = (page, testId) => page.getByTestId(testId).getByRole('button', { name: 'التالي' }).click();

test('reminders: 120 in the inbox and 30 archived, drawn 50 at a time, counted whole', async ({ page, baseUrl, pageErrors }) => {
  await openLoggedIn(page, baseUrl, {
    records: {
      customers: [customer('c001')],
      financialObligations: [obligation('ob-000')],
      notificationInstances: [
        ...Array.from({ length: 120 }, (_, i) => notification(`n${pad(i)}`)),
        ...Array.from({ length: 30 }, (_, i) => notification(`z${pad(i)}`, { status: i % 2 ? 'completed' : 'cancelled' })),
      ],
    },
  });
  await openTab(page, 'communications');
  assertEqual(await page.getByTestId('comm-tab-inbox').innerText(), 'تنبيهات جارية (120)', 'inbox count over the whole list');
  assertEqual(await page.getByTestId('comm-tab-archive').innerText(), 'تنبيهات مؤرشفة (30)', 'archive count');
  assertEqual(await rowsScrolledThrough(page, 'inbox-card'), 50, 'one page of cards');
  assertEqual(await footer(page, 'inbox-footer'), 'عرض 1–50 من 120 تنبيه', 'which cards');
  await next(page, 'inbox-footer');
  await page.getByTestId('inbox-card').first().filter({ hasText: 'تذكير n050' }).waitFor();
  assertEqual(await footer(page, 'inbox-footer'), 'عرض 51–100 من 120 تنبيه', 'the second page');
  await next(page, 'inbox-footer');
  assertEqual(await rowsScrolledThrough(page, 'inbox-card'), 20, 'the last, shorter page');

  // A card of another page is selected and sent like any other.
  await page.getByTestId('inbox-card').filter({ hasText: 'تذكير n110' }).click();
  assert((await page.getByTestId('message').inputValue()).includes('عميل c001'), 'the composer fills the card of page 3');

  await page.getByTestId('comm-tab-archive').click();
  assertEqual(await rowsScrolledThrough(page, 'archive-card'), 30, 'the archive fits one page');
  assertEqual(await footer(page, 'archive-footer'), 'عرض 1–30 من 30 تنبيه', 'no pager needed');
  assertEqual(await page.getByTestId('archive-footer').getByRole('button').count(), 0, 'no pager buttons');
  assertEqual(pageErrors.length, 0, 'page errors');
});

test('finance: the currency filter counts and pages over every row', async ({ page, baseUrl, pageErrors }) => {
  await openLoggedIn(page, baseUrl, {
    records: {
      customers: [customer('c001')],
      financialObligations: Array.from({ length: 70 }, (_, i) =>
        obligation(`ob-${pad(i)}`, i % 7 === 0 ? { currencyCode: 'SYP', exchangeRate: 13000, amountMinor: 650000 } : {}),
      ),
    },
  });
  await openTab(page, 'finance');
  assert((await page.getByTestId('receivable-row').count()) < 50, 'rows below the window wait to be scrolled to');
  assertEqual(await rowsScrolledThrough(page, 'receivable-row'), 50, 'one page of rows');
  assertEqual(await footer(page, 'finance-footer'), 'عرض 1–50 من 70 حركة', 'the whole list counted');
  await next(page, 'finance-footer');
  await page.getByTestId('receivable-row').first().and(page.locator('[data-id="ob-050"]')).waitFor();
  assertEqual(await rowsScrolledThrough(page, 'receivable-row'), 20, 'the rest on page 2');

  // Another currency starts from its first page, over its own rows only.
  await page.getByTestId('currency-filter').selectOption('SYP');
  assertEqual(await footer(page, 'finance-footer'), 'عرض 1–10 من 10 حركة', 'ten SYP rows');
  assertEqual(await rowsScrolledThrough(page, 'receivable-row'), 10, 'all of them drawn');
  assertEqual(pageErrors.length, 0, 'page errors');
});

test('tasks: a column of the board is drawn 25 cards at a time, counted whole', async ({ page, baseUrl, pageErrors }) => {
  const task = (i) => ({
    id: `t-${pad(i)}`, title: `مهمة ${pad(i)}`, customerId: 'c001', priority: 'normal', status: 'new', dueDate: day(5), createdAt: STAMP, updatedAt: STAMP,
  });
  await openLoggedIn(page, baseUrl, { records: { customers: [customer('c001')], tasks: Array.from({ length: 30 }, (_, i) => task(i)) } });
  await openTab(page, 'tasks');
  const column = page.getByTestId('task-column-new');
  assertEqual(await column.locator('h3 + span').innerText(), '30', 'every task of the column counted');
  assert((await page.getByTestId('task-card').count()) < 25, 'cards below the window wait to be scrolled to');
  assertEqual(await rowsScrolledThrough(page, 'task-card'), 25, 'one page of the column');
  await column.getByRole('button', { name: 'التالي', exact: true }).click();
  await page.getByTestId('task-card').first().filter({ hasText: 'مهمة 025' }).waitFor();
  assertEqual(await rowsScrolledThrough(page, 'task-card'), 5, 'the rest on page 2');
  assertEqual(pageErrors.length, 0, 'page errors');
});

test('subscriptions: a search narrows the whole list, and its matches are paged', async ({ page, baseUrl, pageErrors }) => {
  const service = (i) => ({
    id: `cs-${pad(i)}`, customerId: i % 2 ? 'c001' : 'c002', serviceDefinitionId: 'def-1', title: `اشتراك ${i % 3 === 0 ? 'سحابي' : 'بريد'} ${pad(i)}`,
    orderDate: day(-10), startDate: day(-10), endDate: day(300), status: 'active', createdAt: STAMP, updatedAt: STAMP,
  });
  await openLoggedIn(page, baseUrl, {
    records: {
      customers: [customer('c001', { name: 'سامر' }), customer('c002', { name: 'ريم' })],
      serviceDefinitions: [{ id: 'def-1', code: 'def-1', name: 'خدمة', categoryId: 'cat', createdAt: STAMP, updatedAt: STAMP }],
      customerServices: Array.from({ length: 130 }, (_, i) => service(i)),
    },
  });
  await openTab(page, 'customer-services');
  assertEqual(await rowsScrolledThrough(page, 'subscription-row'), 50, 'one page of rows');
  assertEqual(await footer(page, 'subscriptions-footer'), 'عرض 1–50 من 130 اشتراك', 'every subscription counted');
  await next(page, 'subscriptions-footer');
  await next(page, 'subscriptions-footer');
  assertEqual(await footer(page, 'subscriptions-footer'), 'عرض 101–130 من 130 اشتراك', 'the last page');

  // The search goes back to the first page of its own matches: 44 "سحابي", of which 22 for سامر… all counted.
  await page.getByTestId('subscriptions-page').locator('input[type="search"]').fill('سحابي');
  assertEqual(await footer(page, 'subscriptions-footer'), 'عرض 1–44 من 44 اشتراك', 'matches of the whole list');
  await page.getByTestId('subscriptions-page').locator('input[type="search"]').fill('ريم');
  assertEqual(await footer(page, 'subscriptions-footer'), 'عرض 1–50 من 65 اشتراك', 'a customer name matches too');
  assertEqual(pageErrors.length, 0, 'page errors');
});

test('aging: customers shown 40 at a time, drawn as they are scrolled to; printing draws the whole report first', async ({ page, baseUrl, pageErrors }) => {
  const customers = Array.from({ length: 45 }, (_, i) => customer(`c${pad(i)}`));
  await openLoggedIn(page, baseUrl, {
    records: {
      customers,
      financialObligations: customers.map((c, i) => obligation(`ob-${pad(i)}`, { customerId: c.id, dueDate: day(-10 - i) })),
    },
  });
  await page.evaluate(() => {
    window.__printed = [];
    window.print = () => window.__printed.push(document.querySelectorAll('[data-testid="printable-area"] [data-testid="aging-group"]').length);
  });
  await openTab(page, 'reports');
  await page.getByTestId('report-aging').click();
  await page.getByTestId('aging-group').first().waitFor();
  assert((await page.getByTestId('aging-group').count()) < 40, 'customers below the window wait to be scrolled to');
  assertEqual(await rowsScrolledThrough(page, 'aging-group'), 40, 'one page of customers');
  assertEqual(await footer(page, 'aging-footer'), 'عرض 1–40 من 45 عميل', 'every customer counted');
  assert((await page.getByTestId('aging-total').innerText()).includes('(45 عميل / 45 مستحق)'), 'the total is over every row');

  await page.getByTestId('print-report').click();
  await page.waitForFunction(() => window.__printed.length === 1);
  assertEqual(await page.evaluate(() => window.__printed), [45], 'every customer on the printed report');
  assertEqual(pageErrors.length, 0, 'page errors');
});
