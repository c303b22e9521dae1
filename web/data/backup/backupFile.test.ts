import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { IndexedDbStorageAdapter } from '../storage/indexedDbAdapter';
import type { StorageAdapter } from '../storage/adapter';
import type { BackupDocument, ToastType } from '../types';
import {
  BACKUP_REQUIRED_LISTS,
  TEXT_BAD_STRUCTURE,
  TEXT_EXPORT_FAILED,
  TEXT_IMPORT_DONE,
  TEXT_IMPORT_ROLLED_BACK,
  TEXT_NOT_JSON,
  TEXT_NOTHING_CHANGED,
  TEXT_ROLLBACK_FAILED,
  TEXT_SAFETY_COPY_HINT,
  TEXT_SNAPSHOT_FAILED,
  backupFileSchema,
  exportBackup,
  importBackup,
  type BackupStore,
} from './backupFile';

function validDocument(overrides: Record<string, unknown> = {}, data: Record<string, unknown> = {}) {
  return {
    appName: 'Zelvora',
    appVersion: '1.2.0',
    schemaVersion: '1',
    exportedAt: '2026-03-14T09:30:05.250+00:00',
    recordCounts: { customers: 1 },
    checksum: 'c0ffee',
    data: { ...Object.fromEntries(BACKUP_REQUIRED_LISTS.map((name) => [name, []])), ...data },
    ...overrides,
  };
}

function withoutDataKey(key: string) {
  const document = validDocument();
  delete (document.data as Record<string, unknown>)[key];
  return document;
}

describe('backupFileSchema', () => {
  test('a desktop export passes without its users, settings and unknown keys', () => {
    const parsed = backupFileSchema.parse(
      validDocument(
        { extra: 'x' },
        {
          customers: [{ id: 'cust-1', anything: { goes: true } }],
          users: [{ id: 'user-admin', pin_hash: 'f'.repeat(64) }],
          application_settings: [{ key: 'company_name', value: 'x' }],
          somethingElse: [],
        },
      ),
    );
    expect(Object.keys(parsed).sort()).toEqual(
      ['appName', 'appVersion', 'checksum', 'data', 'exportedAt', 'recordCounts', 'schemaVersion'].sort(),
    );
    expect(Object.keys(parsed.data).sort()).toEqual([...BACKUP_REQUIRED_LISTS].sort());
    expect(parsed.data.customers).toEqual([{ id: 'cust-1', anything: { goes: true } }]);
  });

  test.each([
    ['the number 3', 3, '3'],
    ['a text', '1.0', '1.0'],
    ['missing', undefined, ''],
    ['null', null, ''],
  ])('schemaVersion %s passes as text %j', (_case, value, text) => {
    const document = validDocument({ schemaVersion: value });
    if (value === undefined) delete (document as Record<string, unknown>).schemaVersion;
    expect(backupFileSchema.parse(document).schemaVersion).toBe(text);
  });

  test('the rate history is optional and kept, also empty, when present', () => {
    expect('exchangeRateHistory' in backupFileSchema.parse(validDocument()).data).toBe(false);
    expect(backupFileSchema.parse(validDocument({}, { exchangeRateHistory: [] })).data.exchangeRateHistory).toEqual([]);
  });

  test('the earlier product name is accepted', () => {
    expect(backupFileSchema.safeParse(validDocument({ appName: 'Norvix Quorvane' })).success).toBe(true);
  });

  test.each([
    ['another application', validDocument({ appName: 'Other' })],
    ['the name in other letter case', validDocument({ appName: 'zelvora' })],
    ['no tasks list', withoutDataKey('tasks')],
    ['customers that are not a list', validDocument({}, { customers: { id: 'x' } })],
    ['a rate history that is not a list', validDocument({}, { exchangeRateHistory: 'none' })],
    ['a record count that is text', validDocument({ recordCounts: { customers: '1' } })],
    ['no checksum', validDocument({ checksum: undefined })],
    ['an exportedAt that is a number', validDocument({ exportedAt: 1 })],
    ['no data', validDocument({ data: undefined })],
    ['a list in place of the document', [validDocument()]],
    ['null', null],
  ])('refuses a document with %s', (_case, document) => {
    expect(backupFileSchema.safeParse(document).success).toBe(false);
  });
});

interface Harness {
  store: BackupStore;
  toasts: Array<{ message: string; type: ToastType; duration: number | undefined }>;
  audits: unknown[][];
  loading: boolean[];
  refreshes: number;
}

function harness(adapter: StorageAdapter, inDesktopHost = false): Harness {
  const h: Harness = {
    toasts: [],
    audits: [],
    loading: [],
    refreshes: 0,
    store: undefined as unknown as BackupStore,
  };
  h.store = {
    adapter,
    inDesktopHost,
    logAudit: async (...args) => {
      h.audits.push(args);
      await adapter.create('auditLogs', { id: `audit-${h.audits.length}`, action: args[0], entityId: args[2] });
    },
    refreshAllData: async () => {
      h.refreshes += 1;
    },
    showToast: (message, type, duration) => h.toasts.push({ message, type, duration }),
    setLoading: (value) => h.loading.push(value),
  };
  return h;
}

let storage: IndexedDbStorageAdapter;

beforeEach(async () => {
  storage = new IndexedDbStorageAdapter({ factory: new IDBFactory() });
  await storage.create('customers', { id: 'cust-1', name: 'سامر' });
  await storage.create('tasks', { id: 'task-1', title: 'قديمة' });
  await storage.create('users', { id: 'user-admin', name: 'مدير', pin_hash: 'a'.repeat(64), role: 'owner' });
  await storage.create('exchangeRateHistory', { id: 'rate-SYP-1', targetCurrency: 'SYP', rate: 13000 });
  await storage.setSetting('company_name', 'نورفكس');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

async function everything(adapter: StorageAdapter) {
  return {
    data: (await adapter.exportAll()).data,
    rates: await adapter.getAll('exchangeRateHistory'),
    settings: await adapter.getAll('applicationSettings'),
  };
}

describe('exportBackup', () => {
  test('answers the document indented by two spaces; its audit row is in the next export only', async () => {
    const h = harness(storage);
    const first = await exportBackup(h.store);
    expect(first).toBe(JSON.stringify(JSON.parse(first), null, 2));
    expect(first).toContain('\n  "appName": "Zelvora"');
    expect((JSON.parse(first) as BackupDocument).data.auditLogs).toEqual([]);
    expect(h.audits).toEqual([['backup_exported', 'database', 'backup', 'تصدير نسخة احتياطية للبيانات']]);

    const second = JSON.parse(await exportBackup(h.store)) as BackupDocument;
    expect(second.data.auditLogs).toEqual([expect.objectContaining({ action: 'backup_exported', entityId: 'backup' })]);
  });

  test('a failed export shows its toast, writes no audit row and reaches the caller', async () => {
    const failing = Object.assign(Object.create(storage) as StorageAdapter, {
      exportAll: () => Promise.reject('Lock poisoned'),
    });
    const h = harness(failing);
    await expect(exportBackup(h.store)).rejects.toBe('Lock poisoned');
    expect(h.toasts).toEqual([{ message: TEXT_EXPORT_FAILED, type: 'error', duration: undefined }]);
    expect(h.audits).toEqual([]);
  });
});

describe('importBackup', () => {
  test('replaces the business data, keeps users, settings and the rate history, audits and reloads', async () => {
    const h = harness(storage);
    const file = JSON.stringify(
      validDocument(
        {},
        {
          customers: [{ id: 'cust-9', name: 'جديد' }],
          users: [{ id: 'user-intruder', name: 'x', pin_hash: '0'.repeat(64), role: 'owner' }],
        },
      ),
    );
    await expect(importBackup(h.store, file)).resolves.toBe(true);

    await expect(storage.getAll('customers')).resolves.toEqual([{ id: 'cust-9', name: 'جديد' }]);
    await expect(storage.getAll('tasks')).resolves.toEqual([]);
    expect((await storage.getAll('users')).map((u) => u.id)).toEqual(['user-admin']);
    await expect(storage.getAll('exchangeRateHistory')).resolves.toHaveLength(1);
    await expect(storage.getSetting('company_name')).resolves.toBe('نورفكس');
    expect(h.audits).toEqual([
      ['backup_restored', 'database', 'restore', 'استعادة نسخة احتياطية للبيانات', 'تم استيراد نسخة احتياطية خارجية بنجاح وتحميل البيانات.'],
    ]);
    expect(h.refreshes).toBe(1);
    expect(h.toasts).toEqual([{ message: TEXT_IMPORT_DONE, type: 'success', duration: undefined }]);
    expect(h.loading).toEqual([true, false]);
  });

  test('an empty rate-history list in the file empties it', async () => {
    const h = harness(storage);
    await expect(importBackup(h.store, JSON.stringify(validDocument({}, { exchangeRateHistory: [] })))).resolves.toBe(true);
    await expect(storage.getAll('exchangeRateHistory')).resolves.toEqual([]);
  });

  test.each([
    ['text that is not JSON', 'this is not { json', TEXT_NOT_JSON, 'Parsing JSON failed'],
    ['an empty file', '', TEXT_NOT_JSON, 'Parsing JSON failed'],
    ['another application', JSON.stringify(validDocument({ appName: 'Other' })), TEXT_BAD_STRUCTURE, 'Validation errors:'],
    ['no tasks list', JSON.stringify(withoutDataKey('tasks')), TEXT_BAD_STRUCTURE, 'Validation errors:'],
  ])('a file with %s is refused with its toast and nothing changes', async (_case, file, toast, consoleText) => {
    const before = await everything(storage);
    const h = harness(storage);
    await expect(importBackup(h.store, file)).resolves.toBe(false);
    expect(h.toasts).toEqual([{ message: toast, type: 'error', duration: undefined }]);
    expect(console.error).toHaveBeenCalledWith(consoleText, expect.anything());
    expect(h.audits).toEqual([]);
    expect(h.refreshes).toBe(0);
    expect(h.loading).toEqual([true, false]);
    expect(await everything(storage)).toEqual(before);
  });

  test('an import failing midway is rolled back to the snapshot: every store as it was', async () => {
    const before = await everything(storage);
    let imports = 0;
    // Writes part of the file, then fails, as a storage without one transaction could.
    const partial = Object.assign(Object.create(storage) as StorageAdapter, {
      importAll: async (document: BackupDocument) => {
        imports += 1;
        if (imports === 1) {
          await storage.importAll({ ...document, data: { customers: document.data.customers! } });
          throw 'Import INSERT error on table tasks record: UNIQUE constraint failed: tasks.id';
        }
        return storage.importAll(document);
      },
    });
    const h = harness(partial);
    const file = JSON.stringify(validDocument({}, { customers: [{ id: 'cust-9', name: 'جديد' }] }));

    await expect(importBackup(h.store, file)).resolves.toBe(false);
    expect(imports).toBe(2);
    expect(await everything(storage)).toEqual(before);
    expect(h.toasts).toEqual([{ message: TEXT_IMPORT_ROLLED_BACK, type: 'error', duration: undefined }]);
    expect(h.audits).toEqual([]);
    expect(h.refreshes).toBe(0);
    expect(h.loading).toEqual([true, false]);
  });

  test.each([
    [true, true],
    [false, false],
  ])('a roll-back that fails too says so (desktop host %s: names the safety copy %s), never the JSON text', async (inHost, namesCopy) => {
    const failing = Object.assign(Object.create(storage) as StorageAdapter, {
      importAll: () => Promise.reject('Import INSERT error on table tasks record: disk I/O error'),
    });
    const h = harness(failing, inHost);
    await expect(importBackup(h.store, JSON.stringify(validDocument()))).resolves.toBe(false);

    expect(h.toasts).toHaveLength(1);
    const [toast] = h.toasts;
    expect(toast!.type).toBe('error');
    expect(toast!.duration).toBe(0);
    expect(toast!.message.startsWith(TEXT_ROLLBACK_FAILED)).toBe(true);
    expect(toast!.message).toContain('disk I/O error');
    expect(toast!.message.includes(TEXT_SAFETY_COPY_HINT)).toBe(namesCopy);
    expect(toast!.message).not.toContain('JSON');
    expect(console.error).not.toHaveBeenCalledWith('Parsing JSON failed', expect.anything());
    expect(h.loading).toEqual([true, false]);
  });

  const COPY_FAILED = 'Failed to create backup at /data/backup_pre_import_20260314_093005.db: No space left on device';
  const INSERT_FAILED = 'Import INSERT error on table tasks record: disk I/O error';

  test.each([
    // [import error, roll-back error, says nothing changed, names the safety copy]
    [COPY_FAILED, COPY_FAILED, true, false],
    [INSERT_FAILED, COPY_FAILED, false, true],
    [COPY_FAILED, INSERT_FAILED, false, true],
  ])('import failing with %j and roll-back with %j: nothing-changed %s, names the copy %s', async (first, second, unchanged, namesCopy) => {
    const answers = [first, second];
    const failing = Object.assign(Object.create(storage) as StorageAdapter, {
      importAll: () => Promise.reject(answers.shift()),
    });
    const h = harness(failing, true);
    await expect(importBackup(h.store, JSON.stringify(validDocument()))).resolves.toBe(false);

    expect(h.toasts).toHaveLength(1);
    const [toast] = h.toasts;
    expect(toast!.type).toBe('error');
    expect(toast!.message.startsWith(TEXT_NOTHING_CHANGED)).toBe(unchanged);
    expect(toast!.message.startsWith(TEXT_ROLLBACK_FAILED)).toBe(!unchanged);
    expect(toast!.message.includes(TEXT_SAFETY_COPY_HINT)).toBe(namesCopy);
  });

  test('a snapshot that cannot be taken stops before anything is written, with its own toast', async () => {
    const before = await everything(storage);
    const importAll = vi.fn();
    const failing = Object.assign(Object.create(storage) as StorageAdapter, {
      exportAll: () => Promise.reject('Export prepare error on customers: no such table'),
      importAll,
    });
    const h = harness(failing);
    await expect(importBackup(h.store, JSON.stringify(validDocument()))).resolves.toBe(false);
    expect(importAll).not.toHaveBeenCalled();
    expect(h.toasts).toEqual([
      { message: `${TEXT_SNAPSHOT_FAILED}Export prepare error on customers: no such table`, type: 'error', duration: undefined },
    ]);
    expect(await everything(storage)).toEqual(before);
  });
});
