// The demonstration seed against the real dispatcher and database (zelvora-ipc):
// every record must pass the table's constraints. Skipped when the driver is not built.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { IpcStorageAdapter } from '../storage/ipcAdapter';
import { findDriver, startDriverStorage, type DriverHost } from '../testing/driverHost';
import { DEMO_SEED_ORDER, seedDemoData } from './seed';

const driver = findDriver();
let host: DriverHost;
let adapter: IpcStorageAdapter;

async function counts() {
  const result: Record<string, number> = {};
  for (const name of DEMO_SEED_ORDER) result[name] = (await adapter.getAll(name)).length;
  return result;
}

describe.skipIf(!driver)('seedDemoData over the real SQL bridge', () => {
  beforeEach(async () => {
    ({ host, adapter } = await startDriverStorage(driver!));
  }, 30_000);

  afterEach(async () => {
    vi.restoreAllMocks();
    await host?.close();
  });

  test('on a fresh desktop database it adds the business records and keeps the database\'s own seeds', async () => {
    const warn = vi.spyOn(console, 'warn');
    const seededBefore = {
      currencies: (await adapter.getAll('currencies')).map((c) => c.id),
      rules: (await adapter.getAll('notificationRules')).map((r) => r.id),
      templates: (await adapter.getAll('messageTemplates')).map((t) => t.id),
    };
    await seedDemoData(adapter, { inDesktopHost: true });

    expect(warn).not.toHaveBeenCalled();
    expect(await counts()).toEqual({
      currencies: 2,
      serviceCategories: 5,
      serviceDefinitions: 5,
      customers: 4,
      customerServices: 4,
      serviceCycles: 2,
      tasks: 3,
      financialObligations: 4,
      paymentsReceived: 2,
      paymentAllocations: 2,
      companyPayables: 1,
      paymentsMade: 0,
      notificationRules: 9,
      messageTemplates: 5,
      notificationInstances: 0,
      communicationLogs: 0,
      auditLogs: 1,
    });
    expect((await adapter.getAll('currencies')).map((c) => c.id)).toEqual(seededBefore.currencies);
    expect((await adapter.getAll('notificationRules')).map((r) => r.id)).toEqual(seededBefore.rules);
    expect((await adapter.getAll('messageTemplates')).map((t) => t.id)).toEqual(seededBefore.templates);
    expect(await adapter.getById('tasks', 'task-1')).toMatchObject({ recurring: 0, checklist: [{ done: true }, { done: true }, { done: true }] });
  });

  test('into emptied currency, rule and template tables every demonstration record passes the constraints', async () => {
    for (const table of ['currencies', 'notificationRules', 'messageTemplates'] as const) {
      await adapter.bulkDeletePermanently(table, (await adapter.getAll(table)).map((row) => row.id));
    }
    const warn = vi.spyOn(console, 'warn');
    await seedDemoData(adapter, { inDesktopHost: false });
    expect(warn).not.toHaveBeenCalled();
    expect(await counts()).toMatchObject({ currencies: 2, notificationRules: 9, messageTemplates: 3, auditLogs: 1 });
  });
});
