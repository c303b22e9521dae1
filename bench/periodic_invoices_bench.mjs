// The periodic billing run over 5,000 active renewable subscriptions (and 1,000
// others it must pass over) with 50,000 obligations. Prints ms per run; target < 100 ms.
import { performance } from 'node:perf_hooks';
import { startModuleLoader } from './lib.mjs';

const TARGET_MS = 100;
const ACTIVE = 5_000;
const OTHERS = 1_000;
const OBLIGATIONS = 50_000;
const STAMP = '2025-01-01T00:00:00.000Z';

const vite = await startModuleLoader();
const { generatePeriodicInvoices } = await vite.ssrLoadModule('/finance/periodicInvoices.ts');

let seed = 7;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}
const day = (offset) => new Date(Date.UTC(2025, 0, 31) + offset * 86_400_000).toISOString().slice(0, 10);
const units = [['month', 1], ['month', 3], ['year', 1], ['week', 2], ['day', 10]];

const definitions = units.map(([unit, value], i) => ({
  id: `def-${i}`, code: `def-${i}`, name: `خدمة ${i}`, categoryId: 'cat-1', billingType: 'recurring', deliveryType: 'recurring',
  defaultDurationValue: value, defaultDurationUnit: unit, createdAt: STAMP, updatedAt: STAMP,
}));
const services = Array.from({ length: ACTIVE + OTHERS }, (_, i) => ({
  id: `cs-${i}`, customerId: `cust-${i % 2000}`, serviceDefinitionId: `def-${i % definitions.length}`, title: `اشتراك ${i}`,
  orderDate: day(-400), startDate: day(-400), status: i < ACTIVE ? 'active' : 'suspended', renewable: 1, createdAt: STAMP, updatedAt: STAMP,
}));
const obligations = Array.from({ length: OBLIGATIONS }, (_, i) => {
  const issued = Math.floor(random() * 400) - 400;
  return {
    id: `ob-${i}`, customerId: `cust-${i % 2000}`, customerServiceId: `cs-${i % (ACTIVE + OTHERS)}`,
    type: i % 3 === 0 ? 'setup' : 'recurring', description: `مستحق ${i}`, amountMinor: 1000 + Math.floor(random() * 90_000),
    currencyCode: random() < 0.7 ? 'USD' : 'SYP', exchangeRate: 1, issueDate: day(issued), dueDate: day(issued + Math.floor(random() * 30)),
    status: random() < 0.05 ? 'cancelled' : 'pending', createdAt: STAMP, updatedAt: STAMP,
  };
});

const options = { now: new Date('2025-06-01T00:00:00.000Z'), today: '2025-06-01', idTime: 1 };
const run = () => generatePeriodicInvoices(services.slice(), definitions.slice(), obligations.slice(), 1, options);

const first = run();
console.log(`periodic run over ${ACTIVE} active subscriptions (+${OTHERS} suspended) and ${OBLIGATIONS} obligations: ${first.invoices.length} invoices`);
const times = [];
for (let i = 0; i < 15; i++) {
  const start = performance.now();
  run();
  times.push(performance.now() - start);
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`${'generatePeriodicInvoices (median of 15 runs)'.padEnd(58)} ${median.toFixed(3).padStart(9)} ms/run`);

await vite.close();
if (median >= TARGET_MS) {
  console.log(`OVER TARGET: the periodic run took ${median.toFixed(1)} ms (target < ${TARGET_MS} ms)`);
  process.exit(1);
}
console.log(`under ${TARGET_MS} ms`);
