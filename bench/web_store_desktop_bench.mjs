// The store's reads and writes timed inside the real program's page (WebKitGTK
// and its bridge), on the database prepared by web_store_bench.sh: the reads
// of a start-up load and of a customer's and an obligation's create, as the
// store makes them through the page's own storage (`globalThis.appStorage`).
// Prints medians for web_store_bench.sh to show beside the headless figures.
//   node web_store_desktop_bench.mjs --binary <zelvora built with automation> --work <folder> [--rounds N]
import { commandLineOptions, eventually, startProgramSession, wrappedProgram } from '../tests/desktop/webdriver.mjs';
import { startModuleLoader } from './lib.mjs';

const options = commandLineOptions();
const rounds = Number(options.rounds ?? 5);
const program = wrappedProgram(options.work, options.binary);

const vite = await startModuleLoader();
const { BUSINESS_COLLECTIONS } = await vite.ssrLoadModule('/data/types.ts');
const { AUDIT_ROWS_KEPT } = await vite.ssrLoadModule('/data/store/appStore.ts');
await vite.close();

// Runs in the page: the store's reads and writes, each timed on the page's clock.
const MEASURE = `
  const [rounds, kept, collections] = args;
  const storage = globalThis.appStorage;
  const time = async (run) => { const start = performance.now(); await run(); return performance.now() - start; };
  const readAll = () => Promise.all(collections.map((name) => name === 'auditLogs' ? storage.getNewestAuditLogs(kept) : storage.getAll(name)));
  const audit = (entityType, entityId) => storage.create('auditLogs', {
    id: 'audit-bench-' + entityId, action: 'create', entityType, entityId, entityLabel: 'قياس', previousData: '', newData: '',
    timestamp: new Date().toISOString(), notes: 'قياس',
  });
  const change = (collection, record) => time(async () => {
    await storage.create(collection, record);
    await audit(collection, record.id);
    await Promise.all([storage.getById(collection, record.id), storage.getNewestAuditLogs(kept)]);
  });
  const out = { load: [], customer: [], obligation: [] };
  for (let r = 0; r < rounds; r++) {
    out.load.push(await time(async () => { await storage.initialize(); await storage.getAll('customers'); await readAll(); }));
  }
  for (let r = 0; r < rounds; r++) {
    const stamp = new Date().toISOString();
    const id = Date.now() + '-' + r;
    out.customer.push(await change('customers', {
      id: 'cust-page-' + id, customerCode: 'P-' + id, name: 'عميل القياس', mobile: '0999', createdAt: stamp, updatedAt: stamp,
    }));
    out.obligation.push(await change('financialObligations', {
      id: 'ob-page-' + id, customerId: 'cust-1700000000001', type: 'fixed', description: 'مستحق القياس', amountMinor: 1000,
      currencyCode: 'USD', issueDate: '2025-01-01', dueDate: '2025-02-01', status: 'pending', createdAt: stamp, updatedAt: stamp,
    }));
  }
  return out;`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const driver = await startProgramSession(program.script, { env: { ...process.env, ...program.env }, stdio: 'ignore' });
try {
  // The page's own start-up (its load of the same database) ends before the splash shows; its scan settles after.
  const shown = "return !!document.querySelector('[data-screen=splash], [data-screen=login]')";
  // Scripts fail while the page is still loading; those probes count as not yet.
  await eventually('the splash or the login screen', async () => (await driver.run(shown).catch(() => null)) || null, 120000, 200);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  // Started here and polled: the measures take longer than a script call may wait.
  await driver.run(
    `const args = arguments; window.__storeBench = null;
     (async () => { ${MEASURE} })().then((value) => (window.__storeBench = { value }), (error) => (window.__storeBench = { error: String(error) }));
     return true;`,
    rounds, AUDIT_ROWS_KEPT, BUSINESS_COLLECTIONS,
  );
  const answer = await eventually('the measures', () => driver.run('return window.__storeBench').catch(() => null), 300000, 250);
  if (answer.error) throw new Error(answer.error);
  const { load, customer, obligation } = answer.value;
  console.log(`in the program's page: start-up load median ${median(load).toFixed(0)} ms, createEntity of a customer ${median(customer).toFixed(0)} ms, of an obligation ${median(obligation).toFixed(0)} ms`);
  await driver.run("window.__ZELVORA__.invoke('exit_app', {}).catch(() => {}); return true;");
  await eventually('the program to end', () => program.exitStatus() !== null, 30000, 100);
} finally {
  await driver.quit();
}
