import { assert, assertEqual, test } from './harness.mjs';

const WELCOME = 'أهلاً بك! تم تحميل البيانات التجريبية العربية بنجاح.';
const STARTED = '[data-screen="splash"], [data-screen="login"]';

/** Reads the browser's IndexedDB itself, not through the page's storage code. */
function readQuorvaneDb(page) {
  return page.evaluate(async () => {
    const databases = (await indexedDB.databases()).map(({ name, version }) => ({ name, version }));
    const db = await new Promise((resolve, reject) => {
      const request = indexedDB.open('QuorvaneDB');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const stores = Array.from(db.objectStoreNames);
    const tx = db.transaction(stores, 'readonly');
    const all = (name) =>
      new Promise((resolve, reject) => {
        const request = tx.objectStore(name).getAll();
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    const rows = {};
    for (const name of stores) rows[name] = await all(name);
    db.close();
    return { databases, storeCount: stores.length, rows };
  });
}

test('outside the desktop host the page stores in IndexedDB and loads the demonstration data once', async ({ page, baseUrl, pageErrors }) => {
  await page.goto(`${baseUrl}/index.html`);
  await page.getByText(WELCOME).first().waitFor();
  assertEqual(await page.evaluate(() => window.__STORAGE_BACKEND__), 'IndexedDB', 'storage backend');
  await page.locator(STARTED).first().waitFor();

  const first = await readQuorvaneDb(page);
  assertEqual(first.databases, [{ name: 'QuorvaneDB', version: 5 }], 'databases of the page');
  assertEqual(first.storeCount, 20, 'object stores');
  const { rows } = first;
  assertEqual(rows.customers.map((c) => c.id), ['cust-1', 'cust-2', 'cust-3', 'cust-4'], 'customers');
  assert(rows.customers.every((c) => c.name.endsWith(' [DEMO]')), 'customer names carry the demonstration marker');
  assertEqual(
    ['currencies', 'serviceCategories', 'serviceDefinitions', 'customerServices', 'tasks', 'financialObligations', 'notificationRules', 'messageTemplates'].map(
      (name) => rows[name].length,
    ),
    [2, 5, 5, 4, 3, 4, 9, 3],
    'demonstration rows per store',
  );
  assertEqual(rows.auditLogs.filter((a) => a.id.startsWith('audit-seed-')).length, 1, 'seed audit rows');

  // A second start finds customers and seeds nothing.
  await page.reload();
  await page.locator(STARTED).first().waitFor();
  assertEqual(await page.getByText(WELCOME).count(), 0, 'welcome toasts after the reload');
  const second = await readQuorvaneDb(page);
  assertEqual(second.rows.customers.length, 4, 'customers after the reload');
  assertEqual(second.rows.auditLogs.filter((a) => a.id.startsWith('audit-seed-')).length, 1, 'seed audit rows after the reload');
  assertEqual(pageErrors.map(String), [], 'page errors');
});
