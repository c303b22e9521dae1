import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import type { BackupDocument } from '../types';
import { TEXT_BULK_MISSING_ID, TEXT_IMPORT_OTHER_APP, TEXT_MISSING_ID } from './adapter';
import { IDB_EXPORT_STORES, IDB_NAME, IndexedDbStorageAdapter } from './indexedDbAdapter';

const ISO_TIMESTAMP = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

let factory: IDBFactory;
let storage: IndexedDbStorageAdapter;

beforeEach(() => {
  factory = new IDBFactory();
  storage = new IndexedDbStorageAdapter({ factory });
});

function openRaw(version?: number, upgrade?: (db: IDBDatabase) => void): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const req = version === undefined ? factory.open(IDB_NAME) : factory.open(IDB_NAME, version);
    req.onupgradeneeded = () => upgrade?.(req.result);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/** store → [key path, sorted index names], read from the database itself. */
async function layoutOf(db: IDBDatabase): Promise<Record<string, [unknown, string[]]>> {
  const names = Array.from(db.objectStoreNames);
  const tx = db.transaction(names, 'readonly');
  const layout: Record<string, [unknown, string[]]> = {};
  for (const name of names) {
    const store = tx.objectStore(name);
    for (const indexName of Array.from(store.indexNames)) {
      const index = store.index(indexName);
      expect([index.keyPath, index.unique, index.multiEntry]).toEqual([indexName, false, false]);
    }
    layout[name] = [store.keyPath, Array.from(store.indexNames).sort()];
  }
  return layout;
}

const VERSION_5_LAYOUT: Record<string, [unknown, string[]]> = {
  customers: ['id', ['customerCode', 'status']],
  serviceCategories: ['id', []],
  serviceDefinitions: ['id', ['categoryId']],
  customerServices: ['id', ['customerId', 'serviceDefinitionId', 'status']],
  serviceCycles: ['id', ['customerServiceId']],
  tasks: ['id', ['customerId', 'customerServiceId', 'dueDate', 'status']],
  currencies: ['id', ['code']],
  financialObligations: ['id', ['customerId', 'dueDate', 'status']],
  paymentsReceived: ['id', ['customerId']],
  paymentAllocations: ['id', ['obligationId', 'paymentId']],
  companyPayables: ['id', ['dueDate', 'status']],
  paymentsMade: ['id', ['payableId']],
  notificationRules: ['id', ['entityType']],
  notificationInstances: ['id', ['status', 'uniqueKey']],
  messageTemplates: ['id', []],
  communicationLogs: ['id', ['customerId']],
  auditLogs: ['id', ['action', 'timestamp']],
  exchangeRateHistory: ['id', ['baseCurrency', 'effectiveDate', 'targetCurrency']],
  users: ['id', ['active', 'role']],
  applicationSettings: ['key', []],
};

describe('opening the database', () => {
  test('a first read creates "QuorvaneDB" at version 5 with all twenty stores and their indexes', async () => {
    await expect(storage.getAll('customers')).resolves.toEqual([]);
    storage.close();
    const db = await openRaw();
    expect(db.version).toBe(5);
    expect(await layoutOf(db)).toEqual(VERSION_5_LAYOUT);
    db.close();
  });

  // Versions 1 and 3 have the first seventeen stores, 4 adds the rate history.
  test.each([1, 3, 4])('a database at version %i is brought up to version 5 and keeps its records', async (version) => {
    const old = await openRaw(version, (db) => {
      const customers = db.createObjectStore('customers', { keyPath: 'id' });
      customers.createIndex('customerCode', 'customerCode');
      db.createObjectStore('auditLogs', { keyPath: 'id' });
      if (version >= 4) db.createObjectStore('exchangeRateHistory', { keyPath: 'id' });
    });
    await new Promise<void>((resolve) => {
      const tx = old.transaction('customers', 'readwrite');
      tx.objectStore('customers').put({ id: 'cust-1', customerCode: 'CUST-101', status: 'active' });
      tx.oncomplete = () => resolve();
    });
    old.close();

    await expect(storage.getAll('customers')).resolves.toEqual([{ id: 'cust-1', customerCode: 'CUST-101', status: 'active' }]);
    storage.close();
    const db = await openRaw();
    expect(db.version).toBe(5);
    expect(await layoutOf(db)).toEqual(VERSION_5_LAYOUT);
    db.close();
  });

  test('a database that cannot be opened fails the start with its error and is left in place', async () => {
    const newer = await openRaw(9, (db) => db.createObjectStore('customers', { keyPath: 'id' }));
    newer.close();
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      await expect(storage.initialize()).rejects.toThrow();
      expect(logged).toHaveBeenCalledWith('[IndexedDbStorageAdapter] Failed to open IndexedDB:', expect.anything());
    } finally {
      logged.mockRestore();
    }
    const db = await openRaw();
    expect([db.version, Array.from(db.objectStoreNames)]).toEqual([9, ['customers']]);
    db.close();
  });

  test('another tab deleting the database closes this connection, and the next use opens a fresh one', async () => {
    await storage.create('customers', { id: 'cust-1' });
    await new Promise<void>((resolve, reject) => {
      const req = factory.deleteDatabase(IDB_NAME);
      req.onsuccess = () => resolve();
      req.onerror = () => reject(req.error);
    });
    await expect(storage.getAll('customers')).resolves.toEqual([]);
  });
});

describe('records', () => {
  test('getAll answers records in key order, as stored (booleans and lists unchanged)', async () => {
    await storage.create('serviceDefinitions', { id: 'def-b', renewable: true, customFields: [{ id: 'f1' }] as never });
    await storage.create('serviceDefinitions', { id: 'def-a', renewable: false, customFields: [] });
    await expect(storage.getAll('serviceDefinitions')).resolves.toEqual([
      { id: 'def-a', code: 'def-a', renewable: false, customFields: [] },
      { id: 'def-b', code: 'def-b', renewable: true, customFields: [{ id: 'f1' }] },
    ]);
    await expect(storage.getById('serviceDefinitions', 'def-b')).resolves.toMatchObject({ renewable: true });
    await expect(storage.getById('serviceDefinitions', 'def-x')).resolves.toBeNull();
  });

  test.each([
    ['customers', { code: 'CUST-9' }, { id: 'CUST-9', code: 'CUST-9' }],
    ['customers', { id: 'cust-9' }, { id: 'cust-9' }],
    ['currencies', { code: 'EUR' }, { id: 'EUR', code: 'EUR' }],
    ['currencies', { id: 'EUR' }, { id: 'EUR', code: 'EUR' }],
    ['serviceDefinitions', { id: 'def-1', code: 'SRV-1' }, { id: 'def-1', code: 'SRV-1' }],
    ['tasks', { id: '', code: 'T-1' }, { id: 'T-1', code: 'T-1' }],
  ] as const)('create in %s of %j stores %j and fills the caller\'s object', async (collection, given, stored) => {
    const record: Record<string, unknown> = { ...given };
    await expect(storage.create(collection, record)).resolves.toBe(record);
    expect(record).toEqual(stored);
    await expect(storage.getAll(collection)).resolves.toEqual([stored]);
  });

  test('create replaces the record with the same key', async () => {
    await storage.create('customers', { id: 'cust-1', name: 'أ', notes: 'قديم' });
    await storage.create('customers', { id: 'cust-1', name: 'ب' });
    await expect(storage.getAll('customers')).resolves.toEqual([{ id: 'cust-1', name: 'ب' }]);
  });

  test.each([
    ['customers', { name: 'بلا مفتاح' }, TEXT_MISSING_ID],
    ['customers', { id: '', code: null }, TEXT_MISSING_ID],
    ['applicationSettings', { value: 'x' }, 'Entity must have a "key" field to be saved.'],
    ['nonsense', { id: 'x' }, 'Collection "nonsense" not found in database.'],
  ])('create in %s of %j fails with its text and writes nothing', async (collection, record, text) => {
    await expect(storage.create(collection as 'customers', record)).rejects.toThrow(text);
    if (collection === 'customers') await expect(storage.getAll('customers')).resolves.toEqual([]);
  });

  test.each([
    ['getAll', () => storage.getAll('accounts' as 'customers')],
    ['update', () => storage.update('accounts' as 'customers', 'x', {})],
    ['deletePermanently', () => storage.deletePermanently('accounts' as 'customers', 'x')],
    ['bulkCreate', () => storage.bulkCreate('accounts' as 'customers', [])],
    ['getTable', () => storage.getTable('accounts')],
  ])('%s on a collection without a store names it', async (_name, run) => {
    await expect(run()).rejects.toThrow('Collection "accounts" not found in database.');
  });

  test('getTable answers the named object store', async () => {
    const store = await storage.getTable('auditLogs');
    expect([store.name, store.keyPath]).toEqual(['auditLogs', 'id']);
  });

  test.each([
    ['users', true],
    ['tasks', true],
    ['notificationInstances', false],
    ['currencies', false],
  ] as const)('update in %s overlays the patch; sets updatedAt: %s', async (collection, setsUpdatedAt) => {
    await storage.create(collection, { id: 'r1', code: 'r1', status: 'new', note: 'keep', updatedAt: 'old' });
    const before = Date.now();
    const written = (await storage.update(collection, 'r1', { status: 'done' })) as unknown as Record<string, unknown>;
    expect(written).toMatchObject({ id: 'r1', status: 'done', note: 'keep' });
    if (setsUpdatedAt) {
      expect(written.updatedAt as string).toMatch(ISO_TIMESTAMP);
      expect(Date.parse(written.updatedAt as string)).toBeGreaterThanOrEqual(before - 1);
    } else {
      expect((written as { updatedAt?: unknown }).updatedAt).toBe('old');
    }
    await expect(storage.getById(collection, 'r1')).resolves.toEqual(written);
  });

  test('update of a missing record fails with the not-found text and writes nothing', async () => {
    await expect(storage.update('tasks', 'task-9', { status: 'done' })).rejects.toThrow(
      'Entity with ID "task-9" not found in "tasks".',
    );
    await expect(storage.getAll('tasks')).resolves.toEqual([]);
  });

  test('archive stamps status and times; restore removes archivedAt instead of emptying it', async () => {
    await storage.create('customers', { id: 'cust-1', status: 'active', updatedAt: 'old' });
    await storage.archive('customers', 'cust-1');
    const archived = (await storage.getById('customers', 'cust-1'))!;
    expect(archived.status).toBe('archived');
    expect(archived.archivedAt).toMatch(ISO_TIMESTAMP);
    expect(archived.updatedAt).toBe(archived.archivedAt);

    await storage.restore('customers', 'cust-1');
    const restored = (await storage.getById('customers', 'cust-1'))!;
    expect(restored.status).toBe('active');
    expect('archivedAt' in restored).toBe(false);
    expect(restored.updatedAt).toMatch(ISO_TIMESTAMP);
  });

  test('archive, restore and delete of a missing record change nothing and do not fail', async () => {
    await storage.archive('customers', 'nobody');
    await storage.restore('customers', 'nobody');
    await storage.deletePermanently('customers', 'nobody');
    await expect(storage.getAll('customers')).resolves.toEqual([]);
  });
});

describe('bulk operations', () => {
  test('bulkCreate writes all records at once, mirrors keys on the records themselves, answers the count', async () => {
    const records: Record<string, unknown>[] = [{ code: 'USD' }, { id: 'SYP' }, { id: 'EUR', code: 'EUR' }];
    await expect(storage.bulkCreate('currencies', records)).resolves.toBe(3);
    expect(records).toEqual([
      { id: 'USD', code: 'USD' },
      { id: 'SYP', code: 'SYP' },
      { id: 'EUR', code: 'EUR' },
    ]);
    expect((await storage.getAll('currencies')).map((c) => c.id)).toEqual(['EUR', 'SYP', 'USD']);
    await expect(storage.bulkCreate('currencies', [])).resolves.toBe(0);
  });

  test('bulkCreate with one record lacking id and code writes none of them', async () => {
    await expect(storage.bulkCreate('customers', [{ id: 'cust-1' }, { name: 'بلا مفتاح' }])).rejects.toThrow(
      TEXT_BULK_MISSING_ID,
    );
    await expect(storage.getAll('customers')).resolves.toEqual([]);
  });

  test('bulkDeletePermanently deletes in one go and counts only the ids that existed', async () => {
    await storage.bulkCreate('tasks', [{ id: 't1' }, { id: 't2' }, { id: 't3' }]);
    await expect(storage.bulkDeletePermanently('tasks', ['t1', 'missing', 't3', 't1'])).resolves.toBe(2);
    await expect(storage.getAll('tasks')).resolves.toEqual([{ id: 't2' }]);
    await expect(storage.bulkDeletePermanently('tasks', [])).resolves.toBe(0);
  });
});

describe('export and import', () => {
  async function fillEveryStore() {
    await storage.create('customers', { id: 'cust-1', name: 'سامر' });
    await storage.create('customers', { id: 'cust-2', name: 'رنا' });
    await storage.create('tasks', { id: 'task-1', checklist: [{ text: 'أ', done: true }] });
    await storage.create('users', { id: 'user-admin', name: 'مدير', pin_hash: 'ab'.repeat(32), role: 'owner', active: 1 });
    await storage.create('exchangeRateHistory', { id: 'rate-SYP-1', targetCurrency: 'SYP', rate: 13000 });
    await storage.setSetting('company_name', 'نورفكس');
  }

  test('exportAll builds the backup document from eighteen stores, without rate history and settings', async () => {
    await fillEveryStore();
    const document = await storage.exportAll();
    expect(Object.keys(document)).toEqual([
      'appName',
      'appVersion',
      'schemaVersion',
      'exportedAt',
      'recordCounts',
      'checksum',
      'data',
    ]);
    expect([document.appName, document.appVersion, document.schemaVersion]).toEqual(['Zelvora', '1.0.0', '1.0']);
    expect(document.exportedAt).toMatch(ISO_TIMESTAMP);
    expect(Object.keys(document.data)).toEqual([...IDB_EXPORT_STORES]);
    expect(Object.keys(document.recordCounts)).toEqual([...IDB_EXPORT_STORES]);
    expect(document.recordCounts).toMatchObject({ customers: 2, tasks: 1, users: 1, auditLogs: 0 });
    expect(document.data.users).toEqual([expect.objectContaining({ id: 'user-admin', pin_hash: 'ab'.repeat(32) })]);
    expect(document.data.tasks).toEqual([{ id: 'task-1', checklist: [{ text: 'أ', done: true }] }]);

    const decoded = new TextDecoder().decode(Uint8Array.from(atob(document.checksum), (c) => c.charCodeAt(0)));
    expect(decoded).toBe(JSON.stringify(document.recordCounts));
  });

  test('importAll of a document holding only customers replaces them and leaves every other store alone', async () => {
    await fillEveryStore();
    const before = await storage.exportAll();
    await storage.importAll({ appName: 'Norvix Quorvane', data: { customers: [{ id: 'cust-9', name: 'جديد' }] } } as never);

    await expect(storage.getAll('customers')).resolves.toEqual([{ id: 'cust-9', name: 'جديد' }]);
    const after = await storage.exportAll();
    expect({ ...after.data, customers: [] }).toEqual({ ...before.data, customers: [] });
    await expect(storage.getAll('exchangeRateHistory')).resolves.toHaveLength(1);
    await expect(storage.getSetting('company_name')).resolves.toBe('نورفكس');
  });

  test('an export imported into an empty database gives the same records back', async () => {
    await fillEveryStore();
    const document = await storage.exportAll();
    const other = new IndexedDbStorageAdapter({ factory: new IDBFactory() });
    await other.importAll(JSON.parse(JSON.stringify(document)) as BackupDocument);
    expect((await other.exportAll()).data).toEqual(document.data);
  });

  test('a key whose value is not a list only empties its store', async () => {
    await fillEveryStore();
    await storage.importAll({ appName: 'Zelvora', data: { customers: null, tasks: [] } } as never);
    await expect(storage.getAll('customers')).resolves.toEqual([]);
    await expect(storage.getAll('tasks')).resolves.toEqual([]);
    await expect(storage.getAll('users')).resolves.toHaveLength(1);
  });

  test.each([
    ['another application', { appName: 'Other', data: { customers: [] } }, TEXT_IMPORT_OTHER_APP],
    ['no application name', { data: { customers: [] } }, TEXT_IMPORT_OTHER_APP],
    ['no data object', { appName: 'Zelvora', data: [] }, "Import data must contain a 'data' object"],
    ['a key naming no store', { appName: 'Zelvora', data: { customers: [], accounts: [] } }, 'Collection "accounts" not found in database.'],
    ['a record without its key', { appName: 'Zelvora', data: { customers: [{ id: 'c9' }], tasks: [{ title: 'بلا مفتاح' }] } }, /./],
  ])('importAll of a document with %s fails and changes nothing', async (_case, document, text) => {
    await fillEveryStore();
    const before = await storage.exportAll();
    await expect(storage.importAll(document as never)).rejects.toThrow(text);
    expect((await storage.exportAll()).data).toEqual(before.data);
  });
});

describe('settings', () => {
  test('getSetting answers null for an absent key, else the value as text', async () => {
    await expect(storage.getSetting('news_cache')).resolves.toBeNull();
    await storage.setSetting('news_cache', '[1,2]');
    await expect(storage.getSetting('news_cache')).resolves.toBe('[1,2]');
    await storage.setSetting('empty', '');
    await expect(storage.getSetting('empty')).resolves.toBe('');
  });

  test('setSetting writes key, value and a full UTC timestamp', async () => {
    await storage.setSetting('update_last_check', '2026-01-01');
    const [row] = await storage.getAll('applicationSettings');
    expect(row).toEqual({ key: 'update_last_check', value: '2026-01-01', updated_at: expect.stringMatching(ISO_TIMESTAMP) });
  });
});
