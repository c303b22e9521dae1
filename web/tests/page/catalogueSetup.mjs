// Shared steps of the catalogue, subscription and task page tests: records
// written through the page's own storage, tabs, toasts and dates.
import { assert } from './harness.mjs';
import { logIn, openWithUsers, skipSplash, STARTED, USERS } from './session.mjs';

const CLEARED = [
  'customers',
  'serviceCategories',
  'serviceDefinitions',
  'customerServices',
  'serviceCycles',
  'tasks',
  'financialObligations',
  'auditLogs',
];

/** Opens the page with the users of the page suites and only the given records (give at least one customer), and logs in as the owner. */
export async function openAsOwner(page, baseUrl, records = {}) {
  // A step that cannot happen fails by its own name rather than by the test's overall timeout.
  page.setDefaultTimeout(8000);
  await page.goto(`${baseUrl}/index.html`);
  await page.locator(STARTED).first().waitFor();
  await page.evaluate(
    async ({ records, cleared }) => {
      // Only the given records, not the demonstration rows of the first start.
      for (const collection of cleared) {
        const rows = await window.appStorage.getAll(collection);
        await window.appStorage.bulkDeletePermanently(collection, rows.map((row) => row.id));
      }
      const now = new Date().toISOString();
      for (const [collection, rows] of Object.entries(records)) {
        for (const row of rows) await window.appStorage.create(collection, { createdAt: now, updatedAt: now, ...row });
      }
    },
    { records, cleared: CLEARED },
  );
  await openWithUsers(page, baseUrl);
  await logInAsOwner(page);
}

/** From the splash (after a reload) to the main screen as the owner. */
export async function logInAsOwner(page) {
  await skipSplash(page);
  const owner = USERS.find((user) => user.role === 'owner');
  await logIn(page, owner.name, owner.pin);
}

export async function openTab(page, tab) {
  await page.getByTestId('nav-sidebar').locator(`[data-tab-id="${tab}"]`).click();
  await page.locator(`[data-page="${tab}"]`).waitFor();
}

/** Waits for a toast with exactly this text. */
export async function expectToast(page, text) {
  const toast = page.locator('[role="status"], [role="alert"]').filter({ hasText: text });
  await toast.first().waitFor({ timeout: 5000 }).catch(() => {
    throw new Error(`no toast "${text}"`);
  });
}

export async function stored(page, collection) {
  return page.evaluate((name) => window.appStorage.getAll(name), collection);
}

export function customer(id, name, extra = {}) {
  return { id, customerCode: `CUST-${id.slice(-3)}`, name, mobile: '0944000000', status: 'active', ...extra };
}

/** Picks a date in a DatePicker given the element that holds it. */
export async function pickDate(holder, isoDate) {
  const [year, month, day] = isoDate.split('-').map(Number);
  await holder.getByLabel('السنة').selectOption(String(year));
  await holder.getByLabel('الشهر').selectOption(String(month));
  await holder.getByLabel('اليوم').selectOption(String(day));
}

export function assertNoPageErrors(pageErrors) {
  assert(pageErrors.length === 0, `page errors: ${pageErrors.map(String).join(' | ')}`);
}
