// Runs the store (TypeScript, loaded through Vite) over the headless driver on
// the database prepared by web_store_bench.sh ($XDG_DATA_HOME). Prints best and
// median wall times; exits 1 when a median misses its target.
import { spawn } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import { startModuleLoader } from './lib.mjs';

const LOAD_TARGET_MS = 700;
const CUSTOMER_CHANGE_TARGET_MS = 50;
const OBLIGATION_CHANGE_TARGET_MS = 150;
const ROUNDS = Number(process.env.ROUNDS ?? 5);

const vite = await startModuleLoader();
const { createAppStore, AUDIT_ROWS_KEPT } = await vite.ssrLoadModule('/data/store/appStore.ts');
const { IpcStorageAdapter } = await vite.ssrLoadModule('/data/storage/ipcAdapter.ts');

// One driver for the whole run, as the page has one bridge: a JSON request a line, replies in order.
// Replies are cut at their line breaks by hand: a line reader is far slower on lines of tens of
// megabytes than the page's bridge, which hands over each reply whole.
const driver = spawn(process.env.ZELVORA_IPC, ['--no-startup-backup'], { stdio: ['pipe', 'pipe', 'inherit'] });
const waiting = [];
let pending = [];
driver.stdout.on('data', (chunk) => {
  let start = 0;
  let end;
  while ((end = chunk.indexOf(10, start)) !== -1) {
    pending.push(chunk.subarray(start, end));
    const reply = JSON.parse(Buffer.concat(pending).toString('utf8'));
    pending = [];
    start = end + 1;
    const next = waiting.shift();
    if (reply.ok) next.resolve(reply.value);
    else next.reject(reply.error);
  }
  if (start < chunk.length) pending.push(chunk.subarray(start));
});
const invoke = (cmd, args = {}) =>
  new Promise((resolvePromise, reject) => {
    waiting.push({ resolve: resolvePromise, reject });
    driver.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
  });

console.info = () => undefined; // the adapter's probe lines
const toasts = [];
function newStore() {
  return createAppStore({
    adapter: new IpcStorageAdapter({ isAvailable: () => true, invoke }),
    showToast: (message, type) => toasts.push([type, message]),
    inDesktopHost: true,
    backendName: 'IPC/SQLite',
    invoke,
    seedDemoData: async () => {
      throw new Error('the benchmark database is not empty');
    },
    fetchNewsFeed: async () => undefined,
    runUpdateCheck: async () => ({ kind: 'up-to-date' }),
    exportBackup: async () => '',
    importBackup: async () => false,
  });
}

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return { best: sorted[0], median: sorted[Math.floor(sorted.length / 2)] };
}

const results = [];
function report(name, samples, target) {
  const { best, median } = stats(samples);
  results.push({ name, median, target });
  console.log(`${name.padEnd(52)} best ${best.toFixed(0).padStart(5)} ms   median ${median.toFixed(0).padStart(5)} ms   (target < ${target} ms)`);
}

async function time(run) {
  const start = performance.now();
  await run();
  return performance.now() - start;
}

// Start-up: probe, the customers read that decides on seeding, and the load of all eighteen lists.
const loads = [];
let store;
for (let r = 0; r < ROUNDS; r++) {
  store = newStore();
  const adapter = new IpcStorageAdapter({ isAvailable: () => true, invoke });
  loads.push(
    await time(async () => {
      await adapter.initialize();
      await adapter.getAll('customers');
      await store.operations.refreshAllData();
    }),
  );
}
const state = store.getState();
const sizes = ['customers', 'financialObligations', 'paymentsReceived', 'auditLogs'].map((name) => `${state[name].length} ${name}`);
console.log(`loaded: ${sizes.join(', ')}`);
const [{ n: auditRows }] = await invoke('db_select', { sql: 'SELECT COUNT(*) AS n FROM auditLogs', params: [] });
if (state.customers.length < 10_000 || state.auditLogs.length !== Math.min(auditRows, AUDIT_ROWS_KEPT) || toasts.length > 0) {
  console.error('web_store_bench: the load did not bring the rows expected', toasts);
  process.exit(1);
}
report('start-up load of every collection', loads, LOAD_TARGET_MS);

// Where the time goes: the largest list's one select, through the bridge and parsed, on its own.
const selects = [];
for (let r = 0; r < ROUNDS; r++) selects.push(await time(() => invoke('db_select', { sql: 'SELECT * FROM financialObligations', params: [] })));
console.log(`${'of which: db_select of the 50,000 obligations alone'.padEnd(52)} median ${stats(selects).median.toFixed(0).padStart(5)} ms   (not targeted)`);

// The whole start-up as the page runs it, first silent scan included (not targeted).
const starts = [];
for (let r = 0; r < Math.min(ROUNDS, 3); r++) starts.push(await time(() => newStore().start()));
const { median: startMedian } = stats(starts);
console.log(`${'whole start-up with its first notification scan'.padEnd(52)} median ${startMedian.toFixed(0).padStart(5)} ms   (not targeted)`);

// A change as a page makes it: write, audit row, reload of the list written and the audit rows.
async function changes(collection, makeRecord) {
  const samples = [];
  for (let r = 0; r < ROUNDS; r++) {
    const stamp = new Date().toISOString();
    samples.push(await time(() => store.operations.createEntity(collection, makeRecord(`${Date.now()}-${r}`, r, stamp), 'قياس')));
  }
  return samples;
}
const customerChanges = await changes('customers', (id, r, stamp) => ({
  id: `cust-bench-${id}`, customerCode: `B-${id}`, name: `عميل القياس ${r}`, mobile: '0999', createdAt: stamp, updatedAt: stamp,
}));
report('createEntity of a customer (write, audit row, reload)', customerChanges, CUSTOMER_CHANGE_TARGET_MS);
const obligationChanges = await changes('financialObligations', (id, r, stamp) => ({
  id: `ob-bench-${id}`, customerId: 'cust-1700000000001', type: 'fixed', description: `مستحق القياس ${r}`, amountMinor: 1000,
  currencyCode: 'USD', issueDate: '2025-01-01', dueDate: '2025-02-01', status: 'pending', createdAt: stamp, updatedAt: stamp,
}));
report('createEntity of an obligation (write, audit row, reload)', obligationChanges, OBLIGATION_CHANGE_TARGET_MS);
if (store.getState().auditLogs[0]?.entityId !== store.getState().financialObligations.at(-1)?.id || toasts.length > 0) {
  console.error('web_store_bench: the last change is not in the store', toasts);
  process.exit(1);
}

driver.stdin.end();
await vite.close();

const missed = results.filter((r) => r.median >= r.target);
for (const r of missed) console.log(`OVER TARGET: ${r.name} median ${r.median.toFixed(0)} ms (target < ${r.target} ms)`);
console.log(missed.length === 0 ? 'all store measures within target' : `${missed.length} measure(s) over target`);
process.exit(missed.length === 0 ? 0 : 1);
