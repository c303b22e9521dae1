// Money rules over a large data set: 10,000 customers, 50,000 obligations,
// 50,000 payments (and their allocations). Prints ms per call; target < 50 ms.
// "cold" calls get freshly copied lists, as after every store reload; a last
// line measures lists no one declared unchanging (each question one scan).
import { performance } from 'node:perf_hooks';
import { startModuleLoader } from './lib.mjs';

const TARGET_MS = 50;
const CUSTOMERS = 10_000;
const OBLIGATIONS = 50_000;
const PAYMENTS = 50_000;

const vite = await startModuleLoader();
const rules = await vite.ssrLoadModule('/data/rules/index.ts');
const { markUnchanging } = await vite.ssrLoadModule('/data/rules/indexes.ts');

let seed = 42;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const day = (offset) => new Date(Date.UTC(2025, 5, 10) + offset * 86_400_000).toISOString().slice(0, 10);
const STAMP = '2025-01-01T00:00:00.000Z';

const customers = Array.from({ length: CUSTOMERS }, (_, i) => ({
  id: `cust-${i}`, customerCode: `CUST-${i}`, name: `عميل ${i}`, mobile: '0999', status: 'active', createdAt: STAMP, updatedAt: STAMP,
}));
const obligations = Array.from({ length: OBLIGATIONS }, (_, i) => ({
  id: `ob-${i}`, customerId: `cust-${i % CUSTOMERS}`, type: 'fixed', description: `مستحق ${i}`,
  amountMinor: 1000 + Math.floor(random() * 100_000), currencyCode: random() < 0.7 ? 'USD' : 'SYP', exchangeRate: 1,
  issueDate: day(-200), dueDate: day(Math.floor(random() * 240) - 200),
  status: pick(['pending', 'pending', 'partially_paid', 'paid', 'cancelled', 'overdue']), createdAt: STAMP, updatedAt: STAMP,
}));
const payments = Array.from({ length: PAYMENTS }, (_, i) => ({
  id: `pay-${i}`, customerId: `cust-${i % CUSTOMERS}`, paymentDate: day(-10), amountMinor: 500 + Math.floor(random() * 80_000),
  currencyCode: random() < 0.7 ? 'USD' : 'SYP', exchangeRate: 1, paymentMethod: 'cash', createdAt: STAMP,
}));
const allocations = payments.map((payment, i) => ({
  id: `alloc-${i}`, paymentId: payment.id, obligationId: `ob-${(i * 7) % OBLIGATIONS}`,
  allocatedAmountMinor: Math.floor(payment.amountMinor / 2),
}));

// New lists, marked as the store marks the lists it publishes.
const fresh = () => ({
  obligations: markUnchanging(obligations.slice()),
  payments: markUnchanging(payments.slice()),
  allocations: markUnchanging(allocations.slice()),
  customers: markUnchanging(customers.slice()),
});

function time(run) {
  const start = performance.now();
  run();
  return performance.now() - start;
}

/** Median of cold calls, each on freshly copied lists. */
function cold(runs, call) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const lists = fresh();
    times.push(time(() => call(lists, i)));
  }
  return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

/** Mean over many calls on the same lists, after one call to warm up. */
function warm(count, call) {
  const lists = fresh();
  call(lists, 0);
  return time(() => {
    for (let i = 0; i < count; i++) call(lists, i);
  }) / count;
}

// What any single pass over lists of this size costs on this machine.
function reference() {
  const start = performance.now();
  const map = new Map();
  for (let i = 0; i < 50_000; i++) map.set(obligations[i].id, { id: obligations[i].id, amount: i });
  return performance.now() - start;
}
console.log(`web rules over ${CUSTOMERS} customers / ${OBLIGATIONS} obligations / ${PAYMENTS} payments / ${allocations.length} allocations`);
reference();
console.log(`reference: 50,000 small objects put in a Map take ${reference().toFixed(1)} ms on this machine`);

const results = [];
const report = (name, ms) => {
  results.push([name, ms]);
  console.log(`${name.padEnd(58)} ${ms.toFixed(3).padStart(9)} ms/call`);
};


const balances = (l, i) => rules.computeCustomerBalances(`cust-${(i * 13) % CUSTOMERS}`, l.obligations, l.payments, l.allocations);
report('computeCustomerBalances (cold, first call after a reload)', cold(15, balances));
report('computeCustomerBalances (each of 10,000 customers)', warm(CUSTOMERS, balances));

const aging = (l) => rules.buildAgingRows(l.obligations, l.allocations, l.customers);
report('buildAgingRows (cold)', cold(15, aging));
report('buildAgingRows (repeated)', warm(10, aging));

const allocate = (l, i) => rules.autoAllocatePayment({ ...payments[(i * 17) % PAYMENTS], amountMinor: 10_000_000 }, l.obligations, l.allocations);
report('autoAllocatePayment (cold)', cold(15, allocate));
report('autoAllocatePayment (repeated, 1,000 payments)', warm(1000, allocate));

const plain = { obligations: obligations.slice(), payments: payments.slice(), allocations: allocations.slice(), customers: customers.slice() };
report('computeCustomerBalances (lists not from the store)', time(() => balances(plain, 1)));

await vite.close();

const over = results.filter(([, ms]) => ms >= TARGET_MS);
for (const [name, ms] of over) console.log(`OVER TARGET: ${name} took ${ms.toFixed(1)} ms (target < ${TARGET_MS} ms)`);
console.log(over.length === 0 ? `all calls under ${TARGET_MS} ms` : `${over.length} call(s) over ${TARGET_MS} ms`);
process.exit(over.length === 0 ? 0 : 1);
