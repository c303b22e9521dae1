// The store over the real bridge: the headless driver's dispatcher and a real
// SQLite file. Skipped when the native driver has not been built.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test, vi } from 'vitest';
import { exportBackup, importBackup } from '../backup/backupFile';
import { seedDemoData } from '../demo/seed';
import { driverAdapter, findDriver, startDriverHost, type DriverHost } from '../testing/driverHost';
import type { ShownToast } from '../testing/storeHarness';
import { createAppStore, type AppStore } from './appStore';

const driver = findDriver();
let host: DriverHost;
let store: AppStore;
const toasts: ShownToast[] = [];

function databaseFile(): string {
  return join(host.dataHome, 'com.norvixlabs.zelvora', 'Data', 'zelvora.sqlite');
}

function hasSqliteCli(): boolean {
  try {
    execFileSync('sqlite3', ['-version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/** Rows straight from the file, read by a program of its own (the sqlite3 CLI), else through the bridge. */
async function fileRows(sql: string, params: string[] = []): Promise<Record<string, unknown>[]> {
  if (hasSqliteCli()) {
    const literal = (value: string) => `'${value.replace(/'/g, "''")}'`;
    let i = 0;
    const text = execFileSync('sqlite3', ['-json', databaseFile(), sql.replace(/\?/g, () => literal(params[i++]!))], { encoding: 'utf8' });
    return text.trim() === '' ? [] : (JSON.parse(text) as Record<string, unknown>[]);
  }
  return (await host.bridge.invoke('db_select', { sql, params })) as Record<string, unknown>[];
}

async function count(table: string): Promise<number> {
  const [row] = await fileRows(`SELECT COUNT(*) AS n FROM ${table}`);
  return Number(row!.n);
}

describe.skipIf(!driver)('the store over the real bridge', () => {
  beforeAll(async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    host = startDriverHost(driver!);
    const invoke = (cmd: string, args: Record<string, unknown> = {}) => host.bridge.invoke(cmd, args);
    store = createAppStore({
      adapter: driverAdapter(host),
      showToast: (message, type, duration) => void toasts.push({ message, type, duration }),
      inDesktopHost: true,
      backendName: 'IPC/SQLite',
      invoke,
      seedDemoData,
      fetchNewsFeed: async () => undefined,
      runUpdateCheck: async () => ({ kind: 'up-to-date' }),
      exportBackup,
      importBackup,
    });
    await store.start();
  }, 60_000);

  afterAll(async () => {
    await host?.close();
    vi.restoreAllMocks();
  });

  test('start-up seeds the empty database, loads it and writes the first reminders with their audit rows', async () => {
    const state = store.getState();
    expect(state.loading).toBe(false);
    expect(toasts[0]).toMatchObject({ message: 'أهلاً بك! تم تحميل البيانات التجريبية العربية بنجاح.', type: 'success' });
    expect(state.customers.map((c) => c.id).sort()).toEqual(['cust-1', 'cust-2', 'cust-3', 'cust-4']);
    // The database's own seed rows stay: the demonstration seed leaves them alone inside the host.
    expect(state.currencies.map((c) => c.id).sort()).toEqual(['cur-syp', 'cur-usd']);

    const reminders = await fileRows('SELECT id, title FROM notificationInstances ORDER BY id');
    expect(reminders.length).toBeGreaterThan(0);
    for (const reminder of reminders) {
      expect(await fileRows("SELECT action, entityLabel FROM auditLogs WHERE entityType = 'notificationInstances' AND entityId = ?", [String(reminder.id)]))
        .toEqual([{ action: 'create', entityLabel: reminder.title }]);
    }
    expect(state.notificationInstances).toHaveLength(reminders.length);
  });

  test('a record created by the store is in the SQLite file with its audit row', async () => {
    const stamp = new Date().toISOString();
    const record = { id: 'cust-e2e', customerCode: 'CUST-777', name: 'مؤسسة الشهباء', mobile: '0944123456', createdAt: stamp, updatedAt: stamp };
    await store.operations.createEntity('customers', record, 'إضافة عميل جديد: مؤسسة الشهباء');

    expect(await fileRows('SELECT id, customerCode, name, mobile, status FROM customers WHERE id = ?', ['cust-e2e'])).toEqual([
      { id: 'cust-e2e', customerCode: 'CUST-777', name: 'مؤسسة الشهباء', mobile: '0944123456', status: 'active' },
    ]);
    const [audit] = await fileRows("SELECT * FROM auditLogs WHERE entityType = 'customers' AND entityId = ?", ['cust-e2e']);
    expect(audit).toMatchObject({ action: 'create', entityLabel: 'مؤسسة الشهباء', previousData: '', notes: 'إضافة عميل جديد: مؤسسة الشهباء' });
    expect(JSON.parse(String(audit!.newData))).toEqual(record);
    expect(store.getState().customers.some((c) => c.id === 'cust-e2e')).toBe(true);
    expect(store.getState().auditLogs[0]).toMatchObject({ entityId: 'cust-e2e' });
  });

  test('an update audits the full old row and the row read back, as stored', async () => {
    await store.operations.updateEntity('customers', 'cust-e2e', { city: 'حلب' }, 'تعديل');
    const [audit] = await fileRows("SELECT previousData, newData FROM auditLogs WHERE action = 'update' AND entityId = ?", ['cust-e2e']);
    expect(JSON.parse(String(audit!.previousData))).toMatchObject({ id: 'cust-e2e', city: null });
    expect(JSON.parse(String(audit!.newData))).toMatchObject({ id: 'cust-e2e', city: 'حلب' });
  });

  test('a bulk create is one transaction and one audit row', async () => {
    const stamp = new Date().toISOString();
    const records = Array.from({ length: 25 }, (_, i) => ({ id: `cust-bulk-${i}`, customerCode: `CUST-9${i}`, name: `جهة ${i}`, mobile: '09', createdAt: stamp, updatedAt: stamp }));
    expect(await store.operations.bulkCreateEntities('customers', records, 'استيراد')).toBe(25);
    expect(await fileRows("SELECT entityLabel FROM auditLogs WHERE entityId LIKE 'bulk-%' AND action = 'create'")).toEqual([{ entityLabel: 'إدراج دفعة: 25 سجل' }]);

    // One bad record: nothing of the batch is written, and no audit row.
    const bad = [...records.map((r) => ({ ...r, id: `${r.id}-b`, customerCode: `${r.customerCode}-b` })), { id: 'cust-bad', customerCode: 'CUST-777', createdAt: stamp, updatedAt: stamp }];
    await expect(store.operations.bulkCreateEntities('customers', bad)).rejects.toMatch(/NOT NULL|UNIQUE/);
    expect(await count("customers WHERE id LIKE 'cust-bulk-%-b'")).toBe(0);
    expect(await count("auditLogs WHERE entityId LIKE 'bulk-%'")).toBe(1);
  });

  test('the factory reset leaves exactly its defaults in one transaction; users and settings stay', async () => {
    await driverAdapter(host).setSetting('company_name', 'مؤسستي');
    const users = await fileRows('SELECT * FROM users ORDER BY id');
    expect(await store.operations.clearDemoDataAndStartFresh()).toBe(true);

    expect(await fileRows('SELECT id, code, precision, isDefault, exchangeRateUsd FROM currencies ORDER BY id DESC')).toEqual([
      { id: 'USD', code: 'USD', precision: 2, isDefault: 1, exchangeRateUsd: 1 },
      { id: 'SYP', code: 'SYP', precision: 0, isDefault: 0, exchangeRateUsd: 130 },
    ]);
    expect((await fileRows('SELECT id FROM notificationRules ORDER BY id')).map((r) => r.id)).toEqual(['rule-ob-0', 'rule-ob-3', 'rule-srv-0', 'rule-srv-30', 'rule-srv-7']);
    expect((await fileRows('SELECT id FROM messageTemplates ORDER BY id')).map((r) => r.id)).toEqual(['tmpl-host-expiry', 'tmpl-payment-demand']);
    expect(await fileRows('SELECT entityType, entityId, action FROM auditLogs')).toEqual([{ entityType: 'database', entityId: 'wipe', action: 'delete' }]);
    for (const table of ['customers', 'serviceCategories', 'serviceDefinitions', 'customerServices', 'serviceCycles', 'tasks', 'financialObligations',
      'paymentsReceived', 'paymentAllocations', 'companyPayables', 'paymentsMade', 'notificationInstances', 'communicationLogs', 'exchangeRateHistory']) {
      expect(await count(table), table).toBe(0);
    }
    expect(await fileRows('SELECT * FROM users ORDER BY id')).toEqual(users);
    expect(await fileRows("SELECT value FROM application_settings WHERE key = 'company_name'")).toEqual([{ value: 'مؤسستي' }]);
    // The import that carried the reset kept a copy of the database as it was.
    const dataDir = join(host.dataHome, 'com.norvixlabs.zelvora', 'Data');
    expect(existsSync(dataDir) && readdirSync(dataDir).some((name) => name.startsWith('backup_pre_import_'))).toBe(true);
    expect(store.getState().customers).toEqual([]);
  });
});
