// Getting the built page to the login and main screens: users written through
// the page's own storage, the splash skipped, a PIN typed on the keypad.
export const SPLASH = '[data-screen="splash"]';
export const LOGIN = '[data-screen="login"]';
export const MAIN = '[data-screen="main"]';
export const STARTED = `${SPLASH}, ${LOGIN}`;

export const RECEPTION_TABS = ['dashboard', 'customers', 'tasks', 'services', 'customer-services', 'communications'];

/** Four users (one disabled), written through the page's own storage; each PIN stored as its digest. */
export const USERS = [
  { id: 'user-admin', name: 'مدير النظام', pin: '2468', role: 'owner', active: 1 },
  { id: 'user-2', name: 'سلمى المديرة', pin: '135790', role: 'manager', active: 1 },
  { id: 'user-3', name: 'كريم الاستقبال', pin: '5151', role: 'reception', active: 1 },
  { id: 'user-4', name: 'موظف سابق', pin: '9999', role: 'reception', active: 0 },
];

// What the first start seeds as demonstration data; a test that brings its own rows starts without it.
const DEMO_COLLECTIONS = [
  'paymentAllocations', 'paymentsReceived', 'financialObligations', 'paymentsMade', 'companyPayables', 'communicationLogs',
  'notificationInstances', 'tasks', 'serviceCycles', 'customerServices', 'serviceDefinitions', 'serviceCategories', 'customers', 'auditLogs',
];

/**
 * Users written through the page's own storage; the onboarding tour marked as
 * seen unless asked for. `rows` (collection → records) replace the
 * demonstration data of the first start.
 */
export async function openWithUsers(page, baseUrl, { companyName, tourSeen = true, rows = {} } = {}) {
  await page.goto(`${baseUrl}/index.html`);
  await page.locator(STARTED).first().waitFor();
  await page.evaluate(
    async ({ users, companyName, tourSeen, rows, demo }) => {
      const hex = async (text) =>
        Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text))))
          .map((b) => b.toString(16).padStart(2, '0'))
          .join('');
      const now = new Date().toISOString();
      for (const { pin, ...user } of users) {
        await window.appStorage.create('users', { ...user, pin_hash: await hex(pin), createdAt: now, updatedAt: now });
      }
      if (companyName) await window.appStorage.setSetting('company_name', companyName);
      if (tourSeen) await window.appStorage.setSetting('onboarding_done', '1');
      if (Object.keys(rows).length > 0) {
        for (const collection of demo) {
          const ids = (await window.appStorage.getAll(collection)).map((row) => row.id);
          await window.appStorage.bulkDeletePermanently(collection, ids);
        }
      }
      for (const [collection, records] of Object.entries(rows)) await window.appStorage.bulkCreate(collection, records);
    },
    { users: USERS, companyName, tourSeen, rows, demo: DEMO_COLLECTIONS },
  );
  await page.reload();
}

export async function skipSplash(page) {
  await page.locator(SPLASH).waitFor();
  await page.locator(SPLASH).click();
  await page.locator(LOGIN).waitFor();
}

export async function typePin(page, pin) {
  for (const digit of pin) {
    const key = page.getByTestId('pin-keypad').getByRole('button', { name: digit, exact: true });
    await key.click();
  }
}

export async function logIn(page, name, pin) {
  await page.getByTestId('user-card').filter({ hasText: name }).click();
  await typePin(page, pin);
  await page.locator(MAIN).waitFor();
}


/**
 * The first start fills an empty database with the demonstration data; these
 * collections are emptied again so a test sees only its own rows (currencies,
 * templates and the rate history stay). Without rules no scan adds reminders.
 */
const CLEARED = [
  'customers', 'serviceCategories', 'serviceDefinitions', 'customerServices', 'serviceCycles', 'tasks',
  'financialObligations', 'paymentsReceived', 'paymentAllocations', 'companyPayables', 'paymentsMade',
  'notificationRules', 'notificationInstances', 'communicationLogs', 'auditLogs',
];

/** The users of `openWithUsers` and exactly the given records ({ collection: rows }) and settings. */
export async function openWithData(page, baseUrl, { records = {}, settings = {} } = {}) {
  await openWithUsers(page, baseUrl);
  await page.locator(STARTED).first().waitFor();
  await page.evaluate(
    async ({ records, settings, cleared }) => {
      for (const collection of cleared) {
        const rows = await window.appStorage.getAll(collection);
        await window.appStorage.bulkDeletePermanently(collection, rows.map((row) => row.id));
      }
      for (const [collection, rows] of Object.entries(records)) {
        for (const row of rows) await window.appStorage.create(collection, row);
      }
      for (const [key, value] of Object.entries(settings)) await window.appStorage.setSetting(key, value);
    },
    { records, settings, cleared: CLEARED },
  );
  await page.reload();
}

/** From a fresh page to the owner's main screen over the given data. */
export async function openLoggedIn(page, baseUrl, data = {}) {
  await openWithData(page, baseUrl, data);
  await skipSplash(page);
  await logIn(page, USERS[0].name, USERS[0].pin);
}

export async function openTab(page, tabId) {
  await page.getByTestId('nav-sidebar').locator(`[data-tab-id="${tabId}"]`).click();
  await page.locator(`[data-page="${tabId}"]`).waitFor();
}

/** Rows of a collection as stored. */
export function storedRows(page, collection) {
  return page.evaluate((name) => window.appStorage.getAll(name), collection);
}

/**
 * How many rows of a list are in the page once it is scrolled to its end: rows
 * below the window are mounted as they come into view.
 */
export async function rowsScrolledThrough(page, testId) {
  const rows = page.getByTestId(testId);
  for (let before = -1; ; ) {
    const count = await rows.count();
    if (count === before || count === 0) return count;
    before = count;
    await rows.last().scrollIntoViewIfNeeded();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  }
}
