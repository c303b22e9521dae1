import { assert, assertEqual, test } from './harness.mjs';
import { openLoggedIn, openTab, storedRows } from './session.mjs';

const STAMP = '2026-01-01T00:00:00.000Z';
const day = (offset) => new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

const customer = (id, extra = {}) => ({ id, customerCode: `CUST-${id}`, name: `عميل ${id}`, mobile: '0933000000', status: 'active', createdAt: STAMP, updatedAt: STAMP, ...extra });
const service = (id, extra) => ({ id, customerId: 'c1', serviceDefinitionId: 'def-1', title: `خدمة ${id}`, orderDate: '2026-01-01', startDate: '2026-01-01', status: 'active', createdAt: STAMP, updatedAt: STAMP, ...extra });
const obligation = (id, extra) => ({ id, customerId: 'c1', obligationType: 'service', description: `فاتورة ${id}`, amountMinor: 10000, currencyCode: 'USD', exchangeRate: 1, issueDate: day(-40), dueDate: day(400), status: 'pending', createdAt: STAMP, updatedAt: STAMP, ...extra });
const notification = (id, extra) => ({ id, uniqueKey: `key-${id}`, entityType: 'financial_obligation', entityId: 'ob-1', entityLabel: 'استضافة المتجر', title: `تذكير ${id}`, message: 'دفعة مستحقة قريباً', dueDate: day(400), priority: 'high', status: 'new', createdAt: STAMP, ...extra });

test('dashboard counters and money cards for a prepared data set', async ({ page, baseUrl, pageErrors }) => {
  await openLoggedIn(page, baseUrl, {
    records: {
      customers: [customer('c1'), customer('c2'), customer('c3', { status: 'archived' })],
      customerServices: [
        service('s1', { endDate: day(0) }),
        service('s2', { status: 'in_progress', endDate: day(200) }),
        service('s3', { endDate: day(-3) }),
        service('s4', { status: 'suspended', endDate: day(5) }),
      ],
      tasks: [
        { id: 't1', title: 'متأخرة', customerId: 'c1', startDate: day(-9), dueDate: day(-1), status: 'in_progress', createdAt: STAMP, updatedAt: STAMP },
        { id: 't2', title: 'اليوم', customerId: 'c1', startDate: day(-9), dueDate: day(0), status: 'todo', createdAt: STAMP, updatedAt: STAMP },
        { id: 't3', title: 'منجزة', customerId: 'c1', startDate: day(-9), dueDate: day(-5), status: 'completed', createdAt: STAMP, updatedAt: STAMP },
      ],
      financialObligations: [obligation('ob-1', { amountMinor: 12345 }), obligation('ob-2', { amountMinor: 999, status: 'paid' })],
      notificationInstances: Array.from({ length: 7 }, (_, i) => notification(`n${i}`)),
    },
  });
  assertEqual(
    await Promise.all(['count-customers', 'count-services', 'count-ending', 'count-expired', 'count-tasks'].map((id) => page.getByTestId(id).innerText())),
    ['2', '3', '1', '1', '1'],
    'counters',
  );
  assert((await page.getByTestId('receivable-usd').innerText()).includes('١٢٣٫٤٥'), 'open USD receivable in brackets');
  assertEqual(await page.getByTestId('pending-badge').innerText(), 'تنبيهات معلقة (7)', 'pending badge');
  assertEqual(await page.getByTestId('pending-list').locator('li').count(), 5, 'five reminders listed');
  assert(await page.getByText('عرض ومعالجة كافة تنبيهات العملاء (7 تنبيه)').isVisible(), 'footer button count');
  assertEqual(pageErrors.length, 0, 'page errors');
});

test('a reminder is sent (log and archive together), another skipped, then reopened', async ({ page, baseUrl, pageErrors }) => {
  await openLoggedIn(page, baseUrl, {
    records: {
      customers: [customer('c1', { name: 'سامر الحلبي', whatsappNumber: '0944 123 456' })],
      financialObligations: [obligation('ob-1')],
      notificationInstances: [notification('n1'), notification('n2', { title: 'تذكير ثانٍ' })],
    },
  });
  await page.evaluate(() => {
    window.__opened = [];
    window.open = (url) => {
      window.__opened.push(String(url));
      return null;
    };
  });
  await openTab(page, 'communications');
  assertEqual(await page.getByTestId('comm-tab-inbox').innerText(), 'تنبيهات جارية (2)', 'inbox count');

  await page.getByTestId('inbox-card').filter({ hasText: 'تذكير n1' }).click();
  assertEqual(await page.getByTestId('recipient').inputValue(), '0944 123 456', 'recipient from the WhatsApp number');
  const message = await page.getByTestId('message').inputValue();
  assert(message.startsWith('مرحباً سيد/ة سامر الحلبي،'), `message opens with the name: ${message}`);
  assert(message.includes('استضافة المتجر'), 'service name');

  await page.getByTestId('send').click();
  await page.getByText('تم فتح محادثة الواتساب وتسجيل الحركة المالية واللوج في حساب العميل بنجاح!').waitFor();
  const opened = await page.evaluate(() => window.__opened);
  assertEqual(opened.length, 1, 'one link opened');
  assert(opened[0].startsWith('https://api.whatsapp.com/send?phone=963944123456&text=%D9%85'), `send link: ${opened[0]}`);

  const logs = await storedRows(page, 'communicationLogs');
  assertEqual(logs.map((l) => [l.customerId, l.notificationId, l.channel, l.result, l.message]), [['c1', 'n1', 'whatsapp', 'sent', message]], 'log row');
  const statuses = Object.fromEntries((await storedRows(page, 'notificationInstances')).map((n) => [n.id, n.status]));
  assertEqual(statuses, { n1: 'completed', n2: 'new' }, 'statuses after sending');

  await page.getByTestId('inbox-card').filter({ hasText: 'تذكير ثانٍ' }).getByRole('button', { name: 'تجاوز وأرشفة دون إرسال' }).click();
  await page.getByText('تمت أرشفة وتجاوز التنبيه بنجاح.').waitFor();
  assertEqual((await storedRows(page, 'communicationLogs')).length, 1, 'skipping logs nothing');

  await page.getByTestId('comm-tab-archive').click();
  assertEqual(
    await page.getByTestId('archive-card').locator('span.rounded-full').allInnerTexts(),
    ['أُرشف بعد إرسال واتساب', 'أُرشف دون إرسال'],
    'archive chips',
  );
  await page.getByTestId('archive-card').filter({ hasText: 'تذكير ثانٍ' }).getByRole('button', { name: 'إعادة إلى التنبيهات الجارية' }).click();
  await page.getByText('تمت إعادة التنبيه إلى قائمة التنبيهات الجارية بنجاح.').waitFor();
  assertEqual(await page.getByTestId('comm-tab-inbox').innerText(), 'تنبيهات جارية (1)', 'reopened into the inbox');
  assertEqual(pageErrors.length, 0, 'page errors');
});

test('a recipient without digits is refused: nothing opened, logged or archived', async ({ page, baseUrl }) => {
  await openLoggedIn(page, baseUrl, {
    records: { customers: [customer('c1', { mobile: '' })], financialObligations: [obligation('ob-1')], notificationInstances: [notification('n1')] },
  });
  await page.evaluate(() => {
    window.__opened = [];
    window.open = (url) => window.__opened.push(String(url)) && null;
  });
  await openTab(page, 'communications');
  await page.getByTestId('inbox-card').first().click();
  await page.getByTestId('recipient').fill('واتساب');
  await page.getByTestId('send').click();
  await page.getByText('الرجاء كتابة محتوى الرسالة والتأكد من رقم هاتف المستلم.').waitFor();
  assertEqual(await page.evaluate(() => window.__opened.length), 0, 'nothing opened');
  assertEqual((await storedRows(page, 'communicationLogs')).length, 0, 'nothing logged');
  assertEqual((await storedRows(page, 'notificationInstances'))[0].status, 'new', 'still pending');
});

test('reports: profit and loss per currency, a statement whose balance is its open rows, and only the report prints', async ({ page, baseUrl, pageErrors }) => {
  await openLoggedIn(page, baseUrl, {
    records: {
      customers: [customer('c1', { name: 'سامر الحلبي' }), customer('c2', { name: 'ريم الشامي', status: 'archived' }), customer('c3', { name: 'باسل العلي' })],
      financialObligations: [obligation('ob-1', { issueDate: '2026-02-01', amountMinor: 12000 })],
      paymentsReceived: [
        { id: 'p1', customerId: 'c1', paymentDate: '2026-02-01', amountMinor: 2000, currencyCode: 'USD', exchangeRate: 1, paymentMethod: 'cash', createdAt: STAMP },
      ],
      paymentAllocations: [{ id: 'a1', paymentId: 'p1', obligationId: 'ob-1', allocatedAmountMinor: 2000 }],
    },
  });
  await openTab(page, 'reports');
  assert((await page.getByTestId('pl-revenues').innerText()).includes('٢٠٫٠٠'), 'revenues 20.00');
  assert((await page.getByTestId('pl-uncollected').innerText()).includes('١٠٠٫٠٠'), 'uncollected 100.00');
  assertEqual(await page.getByTestId('pl-currency-card').count(), 1, 'one currency card');

  await page.getByTestId('report-ledger').click();
  const rows = await page.getByTestId('statement-table').locator('tbody tr').allInnerTexts();
  assertEqual(rows.length, 2, 'obligation and payment');
  assert(rows[0].includes('إنشاء مستحق/فاتورة') && rows[1].includes('دفعة مقبوضة [كاش]'), `order: ${rows}`);
  assert((await page.getByTestId('statement-balance').innerText()).includes('١٠٠٫٠٠'), 'balance 100.00');

  // Every customer, archived ones included, in the store's order, once the user reaches for the list.
  const chooser = page.getByTestId('report-customer');
  await chooser.focus();
  assertEqual(await chooser.locator('option').allInnerTexts(), ['سامر الحلبي', 'ريم الشامي', 'باسل العلي'], 'customers to choose from');
  await chooser.selectOption('c2');
  assert((await page.getByTestId('report-ledger-view').innerText()).includes('ريم الشامي'), 'the chosen customer');
  assertEqual(await page.getByTestId('statement-table').locator('tbody tr').allInnerTexts(), ['لا توجد حركات مسجلة على حساب العميل.'], 'none of the first customer\'s rows');
  await chooser.press('ArrowDown');
  assertEqual(await chooser.inputValue(), 'c3', 'the next customer from the keyboard');
  assert((await page.getByTestId('report-ledger-view').innerText()).includes('باسل العلي'), 'the next statement');
  await chooser.selectOption('c1');

  await page.emulateMedia({ media: 'print' });
  const visible = await page.evaluate(() => {
    const shown = (el) => !!el && getComputedStyle(el).display !== 'none' && getComputedStyle(el).visibility === 'visible';
    return {
      area: shown(document.querySelector('.printable-area')),
      footer: shown(document.querySelector('.print-footer')),
      customerSelect: shown(document.querySelector('[data-testid="report-customer"]')),
      printButton: shown(document.querySelector('[data-testid="print-report"]')),
      sidebar: shown(document.querySelector('[data-testid="nav-sidebar"]')),
      areaTop: Math.round(document.querySelector('.printable-area').getBoundingClientRect().top),
    };
  });
  assertEqual(visible, { area: true, footer: true, customerSelect: false, printButton: false, sidebar: false, areaTop: 0 }, 'what prints');
  assertEqual(pageErrors.length, 0, 'page errors');
});
