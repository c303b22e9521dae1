// The plain modules behind the screens, in Node, over a busy shop's data
// (bench/business.mjs; scale 1 is 10,000 customers / 50,000 obligations /
// 50,000 payments / 100,000 audit rows): what each screen computes when it is
// drawn or when its search, filter or page changes. Lists are marked as the
// store marks the lists it publishes. Target: every step under 50 ms.
//   node bench/screen_modules_bench.mjs [--scales 1,2,4] [--target-ms 50]
import { performance } from 'node:perf_hooks';
import { businessData } from './business.mjs';
import { startModuleLoader } from './lib.mjs';

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const at = argv.indexOf(`--${name}`);
  return at >= 0 ? argv[at + 1] : fallback;
};
const SCALES = String(option('scales', '1,2,4')).split(',').map(Number);
const TARGET_MS = Number(option('target-ms', 50));
const RUNS = 7;

const vite = await startModuleLoader();
const load = (path) => vite.ssrLoadModule(path);
const { markUnchanging } = await load('/data/rules/indexes.ts');
const { generateNotifications } = await load('/data/rules/notifications.ts');
const { computeDashboardFigures } = await load('/dashboard/dashboardFigures.ts');
const reports = await load('/reports/reportFigures.ts');
const { filterCustomers, PAGE_SIZE } = await load('/customers/listRules.ts');
const { subscriptionRows, SUBSCRIPTIONS_PAGE_SIZE } = await load('/subscriptions/subscriptionRules.ts');
const { taskMatches, customerNameMap } = await load('/tasks/taskRules.ts');
const finance = await load('/finance/financeRules.ts');
const inbox = await load('/communications/inboxRules.ts');
const { pageOf } = await load('/kit/listWindow.ts');
const { countsBy, indexBy } = await load('/data/rules/indexes.ts');
const { computeCustomerBalances, formatAmountInSyp } = await load('/data/rules/index.ts');
const { staleReminders } = await load('/data/rules/reminderUpkeep.ts');
const { billingByService } = await load('/data/rules/billedUntil.ts');

// What a row of each finance list shows beside its own fields.
const receivableRows = (rows, l) => rows.map((o) => [indexBy(l.customers, 'id').get(o.customerId)?.name, finance.obligationStanding(o, l.paymentAllocations), formatAmountInSyp(o.amountMinor, o.currencyCode, l.currencies, o.exchangeRate)]);
const cashInRows = (rows, l) => rows.map((p) => [indexBy(l.customers, 'id').get(p.customerId)?.name, finance.paymentUnallocated(p, l.paymentAllocations), formatAmountInSyp(p.amountMinor, p.currencyCode, l.currencies, p.exchangeRate)]);
const payableRows = (rows, l) => rows.map((p) => [finance.payableLeft(p, l.paymentsMade), finance.payablePaid(p.id, l.paymentsMade)]);
const cashOutRows = (rows, l) => rows.map((m) => indexBy(l.companyPayables, 'id').get(m.payableId)?.description);
// What a customer card shows beside the customer's own fields.
const customerCards = (rows, l) => rows.map((c) => [computeCustomerBalances(c.id, l.financialObligations, l.paymentsReceived, l.paymentAllocations), countsBy(l.customerServices, 'customerId').get(c.id) ?? 0]);

/** Median ms of `run` over fresh calls; `prepare` makes its argument untimed. */
function median(run, prepare = () => undefined) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const input = prepare(i);
    const start = performance.now();
    run(input, i);
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
}

/** Each list a new array, marked, as after a store reload. */
function reloaded(data) {
  return Object.fromEntries(Object.entries(data).map(([name, list]) => [name, markUnchanging(list.slice())]));
}

const rows = new Map(); // step -> ms per scale
const counts = new Map();
const record = (step, scale, ms) => {
  if (!rows.has(step)) rows.set(step, new Map());
  rows.get(step).set(scale, ms);
};

for (const scale of SCALES) {
  const data = businessData(scale);
  const fresh = () => reloaded(data);
  const today = new Date().toISOString().slice(0, 10);

  // ------------------------------------------------------------ reminders
  const scanInput = (lists) => [
    lists.customers.filter((c) => c.status === 'active'),
    lists.customerServices.filter((s) => ['active', 'in_progress', 'expired'].includes(s.status)),
    lists.serviceDefinitions,
    lists.financialObligations,
    lists.notificationRules,
    lists.notificationInstances,
    lists.messageTemplates,
    lists.currencies,
    lists.serviceCycles,
  ];
  // The scan's other half: open reminders whose debt was settled or whose subscription went on.
  const upkeep = (lists) => {
    const billing = billingByService(lists);
    return staleReminders(lists.notificationInstances, { ...lists, billedUntil: (id) => billing.get(id)?.billedUntil });
  };
  const first = generateNotifications(...scanInput(fresh()));
  counts.set(scale, { made: first.newNotifications.length, archived: data.notificationInstances.length });
  record('scan: first, makes every reminder due', scale, median((lists) => generateNotifications(...scanInput(lists)), fresh));
  const afterScan = { ...data, notificationInstances: [...data.notificationInstances, ...first.newNotifications] };
  record('scan: again, nothing new', scale, median((lists) => {
    upkeep(lists);
    generateNotifications(...scanInput(lists));
  }, () => reloaded(afterScan)));

  const withInbox = () => reloaded(afterScan);
  record('communications: inbox and archive, counts and first page', scale, median((lists) => {
    const split = inbox.splitNotifications(lists.notificationInstances);
    for (const n of pageOf(split.inbox, 1, inbox.INBOX_PAGE_SIZE).rows) inbox.notificationCustomerName(n, lists);
    for (const n of pageOf(split.archived, 1, inbox.INBOX_PAGE_SIZE).rows) inbox.notificationCustomerName(n, lists);
  }, withInbox));
  const inboxLists = withInbox();
  inbox.splitNotifications(inboxLists.notificationInstances);
  record('communications: next page of the inbox', scale, median((lists, i) => {
    const split = inbox.splitNotifications(lists.notificationInstances);
    for (const n of pageOf(split.inbox, 2 + i, inbox.INBOX_PAGE_SIZE).rows) inbox.notificationCustomerName(n, lists);
  }, () => inboxLists));

  // ------------------------------------------------------------ dashboard
  record('dashboard: figures', scale, median((lists) => {
    computeDashboardFigures(lists);
    lists.notificationInstances.filter((n) => n.status === 'new');
  }, withInbox));

  // -------------------------------------------------------------- reports
  record('reports: profit and loss', scale, median((lists) => reports.profitAndLoss(lists, 'USD', lists.currencies), fresh));
  record('reports: statement of one customer', scale, median((lists, i) => reports.customerStatement(`cust-${1 + i * 37}`, lists, 'USD', lists.currencies), fresh));
  const statementLists = fresh();
  reports.customerStatement('cust-1', statementLists, 'USD', statementLists.currencies);
  record('reports: statement, another customer chosen', scale, median((lists, i) => reports.customerStatement(`cust-${2 + i * 41}`, lists, 'USD', lists.currencies), () => statementLists));
  record('reports: forecast', scale, median((lists) => reports.forecast(lists, 'USD', lists.currencies), fresh));
  record('reports: aging', scale, median((lists) => reports.agingReport(lists, 'USD', lists.currencies), fresh));

  // -------------------------------------------------------------- finance
  const financeLists = fresh();
  record('finance: receivables, filter and page of rows', scale, median((lists, i) => {
    const shown = finance.inCurrency(lists.financialObligations, i % 2 ? 'USD' : 'all');
    receivableRows(pageOf(shown, 1 + i, finance.FINANCE_PAGE_SIZE).rows, lists);
  }, () => financeLists));
  record('finance: cash in, filter and page of rows', scale, median((lists, i) => {
    const shown = finance.inCurrency(lists.paymentsReceived, i % 2 ? 'SYP' : 'all');
    cashInRows(pageOf(shown, 1 + i, finance.FINANCE_PAGE_SIZE).rows, lists);
  }, () => financeLists));
  record('finance: payables and cash out, page of rows', scale, median((lists, i) => {
    payableRows(pageOf(lists.companyPayables, 1 + i, finance.FINANCE_PAGE_SIZE).rows, lists);
    cashOutRows(pageOf(lists.paymentsMade, 1 + i, finance.FINANCE_PAGE_SIZE).rows, lists);
  }, () => financeLists));

  // ------------------------------------------------------------ customers
  const customerLists = fresh();
  const searches = ['', 'ا', 'أح', 'أحمد', 'أحمد ا', '0930', 'cust-1'];
  record('customers: search keystroke and page of cards', scale, median((lists, i) => {
    const matches = filterCustomers(lists.customers, 'active', searches[i % searches.length]);
    customerCards(pageOf(matches, 1, PAGE_SIZE).rows, lists);
  }, () => customerLists));

  // -------------------------------------------------------- subscriptions
  const serviceLists = fresh();
  record('subscriptions: search keystroke and page of rows', scale, median((lists, i) => {
    const shown = subscriptionRows(lists.customerServices, lists.customers, searches[i % searches.length]);
    pageOf(shown, 1, SUBSCRIPTIONS_PAGE_SIZE);
  }, () => serviceLists));

  // ---------------------------------------------------------------- tasks
  const taskLists = fresh();
  record('tasks: search keystroke', scale, median((lists, i) => {
    const names = customerNameMap(lists.customers);
    lists.tasks.filter((task) => taskMatches(task, searches[i % searches.length], names));
  }, () => taskLists));

  // The shell's badge, on every redraw.
  record('shell: new reminders badge', scale, median((lists) => inbox.splitNotifications(lists.notificationInstances).inbox.length, withInbox));
  void today;
}
await vite.close();

// What any single pass over lists of this size costs on this machine, to read the figures by.
const reference = () => {
  const start = performance.now();
  const map = new Map();
  for (let i = 0; i < 50_000; i++) map.set(`ob-${i}`, { id: i });
  return performance.now() - start;
};
reference();
console.log(`reference: 50,000 small objects put in a Map take ${reference().toFixed(1)} ms on this machine`);
const header = `${'step'.padEnd(60)}${SCALES.map((s) => `${s}x`.padStart(10)).join('')}   goal`;
console.log(`screen modules over ${SCALES.map((s) => `${s}x`).join(' / ')} (1x = 10,000 customers, 50,000 obligations, 50,000 payments, 100,000 audit rows)`);
for (const scale of SCALES) {
  const c = counts.get(scale);
  console.log(`  at ${scale}x: the first scan makes ${c.made} reminders; ${c.archived} were already worked off`);
}
console.log(header);
let over = 0;
for (const [step, byScale] of rows) {
  const cells = SCALES.map((s) => `${byScale.get(s).toFixed(1)} ms`.padStart(10)).join('');
  const at1 = byScale.get(SCALES[0]);
  const ok = at1 < TARGET_MS;
  if (!ok) over += 1;
  console.log(`${step.padEnd(60)}${cells}   < ${TARGET_MS} ms at ${SCALES[0]}x ${ok ? 'ok' : 'MISSED'}`);
}
console.log(over === 0 ? `every step under ${TARGET_MS} ms` : `${over} step(s) at or over ${TARGET_MS} ms`);
process.exit(over === 0 ? 0 : 1);
