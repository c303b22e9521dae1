// Backup files against the real dispatcher and database (zelvora-ipc): the
// desktop export and import, and the roll-back after a failed import.
// Skipped when the driver is not built.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { seedDemoData } from '../demo/seed';
import type { IpcStorageAdapter } from '../storage/ipcAdapter';
import { findDriver, startDriverStorage, type DriverHost } from '../testing/driverHost';
import type { BackupDocument } from '../types';
import { TEXT_IMPORT_ROLLED_BACK, exportBackup, importBackup, type BackupStore } from './backupFile';

const driver = findDriver();
let host: DriverHost;
let adapter: IpcStorageAdapter;
let toasts: string[];

function store(): BackupStore {
  let counter = 0;
  return {
    adapter,
    inDesktopHost: true,
    logAudit: async (action, entityType, entityId, entityLabel, notes) => {
      counter += 1;
      await adapter.create('auditLogs', {
        id: `audit-test-${counter}`, action, entityType, entityId, entityLabel, notes: notes ?? '', timestamp: new Date().toISOString(),
      });
    },
    refreshAllData: async () => {},
    showToast: (message) => toasts.push(message),
  };
}

async function tables(): Promise<Record<string, unknown[]>> {
  return (await adapter.exportAll()).data;
}

describe.skipIf(!driver)('backup files over the real SQL bridge', () => {
  beforeEach(async () => {
    ({ host, adapter } = await startDriverStorage(driver!));
    await seedDemoData(adapter, { inDesktopHost: true });
    await adapter.create('exchangeRateHistory', {
      id: 'rate-SYP-1', targetCurrency: 'SYP', rate: 13000, effectiveDate: '2026-01-01', createdAt: '2026-01-01T00:00:00.000Z',
    });
    await adapter.setSetting('company_name', 'نورفكس لابز');
    toasts = [];
    vi.spyOn(console, 'error').mockImplementation(() => {});
  }, 30_000);

  afterEach(async () => {
    vi.restoreAllMocks();
    await host?.close();
  });

  test('a file written by the desktop export imports; users, settings and the rate history stay', async () => {
    const file = await exportBackup(store());
    const parsed = JSON.parse(file) as BackupDocument;
    expect(parsed.data.users).toHaveLength(1);
    expect(parsed.data.application_settings!.length).toBeGreaterThan(0);

    await adapter.create('customers', { id: 'cust-new', customerCode: 'CUST-999', name: 'بعد التصدير', mobile: '0933', createdAt: 'x', updatedAt: 'x' });
    const users = await adapter.getAll('users');
    const settings = await adapter.getAll('applicationSettings');

    await expect(importBackup(store(), file)).resolves.toBe(true);
    expect((await adapter.getAll('customers')).map((c) => c.id)).toEqual(['cust-1', 'cust-2', 'cust-3', 'cust-4']);
    expect(await adapter.getAll('users')).toEqual(users);
    expect(await adapter.getAll('applicationSettings')).toEqual(settings);
    expect(await adapter.getAll('exchangeRateHistory')).toHaveLength(1);
  });

  test('an import the database refuses midway leaves every table as it was, users and settings included', async () => {
    const before = await tables();
    const document = JSON.parse(await exportBackup(store())) as BackupDocument;
    const afterExport = await tables();
    // The customers go in first; the duplicated task id then fails the import.
    document.data.customers = [{ id: 'cust-x', customerCode: 'CUST-1', name: 'x', mobile: '1', createdAt: 'x', updatedAt: 'x' }];
    document.data.tasks = [document.data.tasks![0]!, document.data.tasks![0]!];

    await expect(importBackup(store(), JSON.stringify(document))).resolves.toBe(false);
    expect(toasts).toEqual([TEXT_IMPORT_ROLLED_BACK]);
    expect(await tables()).toEqual(afterExport);
    expect({ ...afterExport, auditLogs: before.auditLogs }).toEqual(before);
  });
});
