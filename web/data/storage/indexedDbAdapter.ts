// Storage in the browser's IndexedDB, for the page opened outside the desktop
// host. One object store per collection; records are kept as the objects the
// page passes, so booleans stay booleans and JSON fields stay objects and lists.
import { errorText } from '../host';
import { BACKUP_REQUIRED_LISTS, type AuditLogEntry, type BackupDocument, type CollectionName, type CollectionRecords, type DbRow } from '../types';
import {
  APP_NAMES_ACCEPTED_FOR_IMPORT,
  TEXT_BULK_MISSING_ID,
  TEXT_IMPORT_OTHER_APP,
  TEXT_MISSING_ID,
  TEXT_MISSING_SETTING_KEY,
  hasValue,
  storedText,
  type ReadOrder,
  type RecordInput,
  type WriteChange,
  type StorageAdapter,
} from './adapter';
import { isColumnOf, keyColumnOf, tableOf } from './schema';

export const IDB_NAME = 'QuorvaneDB';
export const IDB_VERSION = 5;

interface StoreLayout {
  name: CollectionName;
  keyPath: 'id' | 'key';
  /** Plain, non-unique indexes, each on the field of its name. */
  indexes: readonly string[];
  /** The schema version that brought the store. */
  since: 1 | 4 | 5;
}

/** The layout of schema version 5, in the order the stores were added. */
export const IDB_STORES: readonly StoreLayout[] = [
  { name: 'customers', keyPath: 'id', indexes: ['customerCode', 'status'], since: 1 },
  { name: 'serviceCategories', keyPath: 'id', indexes: [], since: 1 },
  { name: 'serviceDefinitions', keyPath: 'id', indexes: ['categoryId'], since: 1 },
  { name: 'customerServices', keyPath: 'id', indexes: ['customerId', 'serviceDefinitionId', 'status'], since: 1 },
  { name: 'serviceCycles', keyPath: 'id', indexes: ['customerServiceId'], since: 1 },
  { name: 'tasks', keyPath: 'id', indexes: ['customerId', 'customerServiceId', 'status', 'dueDate'], since: 1 },
  { name: 'currencies', keyPath: 'id', indexes: ['code'], since: 1 },
  { name: 'financialObligations', keyPath: 'id', indexes: ['customerId', 'status', 'dueDate'], since: 1 },
  { name: 'paymentsReceived', keyPath: 'id', indexes: ['customerId'], since: 1 },
  { name: 'paymentAllocations', keyPath: 'id', indexes: ['paymentId', 'obligationId'], since: 1 },
  { name: 'companyPayables', keyPath: 'id', indexes: ['status', 'dueDate'], since: 1 },
  { name: 'paymentsMade', keyPath: 'id', indexes: ['payableId'], since: 1 },
  { name: 'notificationRules', keyPath: 'id', indexes: ['entityType'], since: 1 },
  { name: 'notificationInstances', keyPath: 'id', indexes: ['uniqueKey', 'status'], since: 1 },
  { name: 'messageTemplates', keyPath: 'id', indexes: [], since: 1 },
  { name: 'communicationLogs', keyPath: 'id', indexes: ['customerId'], since: 1 },
  { name: 'auditLogs', keyPath: 'id', indexes: ['action', 'timestamp'], since: 1 },
  { name: 'exchangeRateHistory', keyPath: 'id', indexes: ['baseCurrency', 'targetCurrency', 'effectiveDate'], since: 4 },
  { name: 'users', keyPath: 'id', indexes: ['role', 'active'], since: 5 },
  { name: 'applicationSettings', keyPath: 'key', indexes: [], since: 5 },
];

/** What the export carries, in its order: no rate history and no settings. */
export const IDB_EXPORT_STORES: readonly CollectionName[] = [...BACKUP_REQUIRED_LISTS, 'users'];

export const TEXT_NO_INDEXED_DB = 'IndexedDB is not available in this browser.';
export const TEXT_IMPORT_NO_DATA = "Import data must contain a 'data' object";

export function textStoreNotFound(name: string): string {
  return `Collection "${name}" not found in database.`;
}

type AnyRecord = Record<string, unknown>;

function nowIso(): string {
  return new Date().toISOString();
}

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(errorText(error));
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(asError(req.error));
  });
}

/** Resolves when the transaction commits; rejects when it aborts. */
function finished(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(asError(tx.error));
    tx.onabort = () => reject(asError(tx.error ?? new Error('The IndexedDB transaction was aborted.')));
  });
}

/** Runs `work` in one transaction and answers its result once the transaction has committed. */
async function inTransaction<T>(
  db: IDBDatabase,
  stores: string[],
  mode: IDBTransactionMode,
  work: (tx: IDBTransaction) => Promise<T>,
): Promise<T> {
  const tx = db.transaction(stores, mode);
  const done = finished(tx);
  done.catch(() => {}); // awaited below; this only keeps an early abort from counting as unhandled
  let result: T;
  try {
    result = await work(tx);
  } catch (error) {
    try {
      tx.abort();
    } catch {
      // already finished or aborted
    }
    throw error;
  }
  await done;
  return result;
}

/** Brings any older layout (versions 1, 3, 4) up to version 5: adds what is missing, removes nothing. */
function upgrade(db: IDBDatabase, tx: IDBTransaction): void {
  for (const layout of IDB_STORES) {
    const store = db.objectStoreNames.contains(layout.name)
      ? tx.objectStore(layout.name)
      : db.createObjectStore(layout.name, { keyPath: layout.keyPath });
    for (const index of layout.indexes) {
      if (!store.indexNames.contains(index)) store.createIndex(index, index, { unique: false });
    }
  }
}

/** The first owner, as the desktop database seeds it: no PIN yet, so the login asks for one on first use. */
export const FIRST_OWNER = { id: 'user-admin', name: 'مدير النظام', pin_hash: '', role: 'owner', active: 1 } as const;

/** Puts the first owner back whenever it is missing, as the desktop database does at every start. */
async function seedFirstOwner(db: IDBDatabase): Promise<void> {
  await inTransaction(db, ['users'], 'readwrite', async (tx) => {
    const users = tx.objectStore('users');
    if ((await request(users.getKey(FIRST_OWNER.id))) !== undefined) return;
    const now = nowIso();
    await request(users.add({ ...FIRST_OWNER, createdAt: now, updatedAt: now }));
  });
}

function openDatabase(factory: IDBFactory, name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const req = factory.open(name, IDB_VERSION);
    req.onupgradeneeded = () => {
      if (req.transaction) upgrade(req.result, req.transaction);
    };
    req.onblocked = () => console.warn('[IndexedDbStorageAdapter] Upgrade waits for another tab to close the database.');
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(asError(req.error));
  });
}

export interface IndexedDbOptions {
  /** The IndexedDB to use; the page's own when left out. */
  factory?: IDBFactory;
  /** The database name; "QuorvaneDB" when left out. */
  name?: string;
}

export class IndexedDbStorageAdapter implements StorageAdapter {
  // Object stores read in key order and have no unique indexes.
  readonly readOrder: ReadOrder = { kind: 'key', wholeAfterCreate: [] };
  private db: IDBDatabase | null = null;
  private opening: Promise<IDBDatabase> | null = null;
  private readonly factory: IDBFactory | undefined;
  private readonly name: string;

  constructor(options: IndexedDbOptions = {}) {
    this.factory = options.factory;
    this.name = options.name ?? IDB_NAME;
  }

  /** Opens the database (creating or upgrading it) on first use; keeps it open afterwards. */
  async initialize(): Promise<void> {
    await this.open();
  }

  private open(): Promise<IDBDatabase> {
    if (this.db) return Promise.resolve(this.db);
    if (!this.opening) {
      const factory = this.factory ?? (globalThis as { indexedDB?: IDBFactory }).indexedDB;
      const opened = factory ? openDatabase(factory, this.name) : Promise.reject(new Error(TEXT_NO_INDEXED_DB));
      this.opening = opened.then(
        async (db) => {
          await seedFirstOwner(db);
          this.db = db;
          // Another tab upgrading or deleting the database: let it, and reopen on next use.
          db.onversionchange = () => {
            db.close();
            this.forget(db);
          };
          db.onclose = () => this.forget(db);
          return db;
        },
        (error: unknown) => {
          this.opening = null;
          console.error('[IndexedDbStorageAdapter] Failed to open IndexedDB:', error);
          throw error;
        },
      );
    }
    return this.opening;
  }

  private forget(db: IDBDatabase): void {
    if (this.db !== db) return;
    this.db = null;
    this.opening = null;
  }

  /** Closes the connection; the next operation opens it again. */
  close(): void {
    const db = this.db;
    if (!db) return;
    db.close();
    this.forget(db);
  }

  /** The object store of a collection, in a new transaction. */
  async getTable(name: string, mode: IDBTransactionMode = 'readonly'): Promise<IDBObjectStore> {
    const db = await this.open();
    return db.transaction(this.storeName(db, name), mode).objectStore(name);
  }

  private storeName(db: IDBDatabase, name: string): string {
    if (typeof name !== 'string' || !db.objectStoreNames.contains(name)) throw new Error(textStoreNotFound(String(name)));
    return name;
  }

  private async run<T>(
    names: string[],
    mode: IDBTransactionMode,
    work: (stores: Map<string, IDBObjectStore>) => Promise<T>,
  ): Promise<T> {
    const db = await this.open();
    const checked = names.map((name) => this.storeName(db, name));
    return inTransaction(db, checked, mode, (tx) => work(new Map(checked.map((name) => [name, tx.objectStore(name)]))));
  }

  private one<T>(collection: string, mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T>): Promise<T> {
    return this.run([collection], mode, (stores) => work(stores.get(collection)!));
  }

  async getAll<C extends CollectionName>(collection: C): Promise<CollectionRecords[C][]> {
    return this.one(collection, 'readonly', (store) => request(store.getAll() as IDBRequest<CollectionRecords[C][]>));
  }

  async getById<C extends CollectionName>(collection: C, id: string): Promise<CollectionRecords[C] | null> {
    const found = await this.one(collection, 'readonly', (store) => request(store.get(id)));
    return (found as CollectionRecords[C] | undefined) ?? null;
  }

  async getNewestAuditLogs(limit: number): Promise<AuditLogEntry[]> {
    const rows = await this.one('auditLogs', 'readonly', (store) =>
      newestByIndex(store.index('timestamp'), limit, this.factory ?? (globalThis as { indexedDB: IDBFactory }).indexedDB),
    );
    return rows as unknown as AuditLogEntry[];
  }

  async create<C extends CollectionName>(collection: C, record: RecordInput<C>): Promise<CollectionRecords[C]> {
    const db = await this.open();
    this.storeName(db, collection);
    checkIdentity(collection, record, TEXT_MISSING_ID);
    mirrorKeys(collection, record);
    await this.one(collection, 'readwrite', (store) => request(store.put(record)));
    return record as unknown as CollectionRecords[C];
  }

  async update<C extends CollectionName>(collection: C, id: string, patch: RecordInput<C>): Promise<CollectionRecords[C]> {
    return this.one(collection, 'readwrite', async (store) => {
      const old = (await request(store.get(id))) as AnyRecord | undefined;
      if (!old) throw new Error(`Entity with ID "${id}" not found in "${collection}".`);
      const next: AnyRecord = { ...old, ...patch };
      setOwnColumn(collection, next, 'updatedAt', nowIso());
      mirrorKeys(collection, next);
      await request(store.put(next));
      return next as unknown as CollectionRecords[C];
    });
  }

  async archive(collection: CollectionName, id: string): Promise<void> {
    await this.one(collection, 'readwrite', async (store) => {
      const old = (await request(store.get(id))) as AnyRecord | undefined;
      if (!old) return;
      const now = nowIso();
      const next: AnyRecord = { ...old };
      setOwnColumn(collection, next, 'status', 'archived');
      setOwnColumn(collection, next, 'archivedAt', now);
      setOwnColumn(collection, next, 'updatedAt', now);
      await request(store.put(next));
    });
  }

  async restore(collection: CollectionName, id: string): Promise<void> {
    await this.one(collection, 'readwrite', async (store) => {
      const old = (await request(store.get(id))) as AnyRecord | undefined;
      if (!old) return;
      const { archivedAt: _archivedAt, ...next } = old;
      setOwnColumn(collection, next, 'status', 'active');
      setOwnColumn(collection, next, 'updatedAt', nowIso());
      await request(store.put(next));
    });
  }

  async deletePermanently(collection: CollectionName, id: string): Promise<void> {
    await this.one(collection, 'readwrite', (store) => request(store.delete(id)));
  }

  async bulkCreate<C extends CollectionName>(collection: C, records: ReadonlyArray<RecordInput<C>>): Promise<number> {
    const db = await this.open();
    this.storeName(db, collection);
    if (records.length === 0) return 0;
    // Every record is checked before anything is written.
    for (const record of records) checkIdentity(collection, record, TEXT_BULK_MISSING_ID);
    for (const record of records) mirrorKeys(collection, record);
    await this.one(collection, 'readwrite', async (store) => {
      for (const record of records) await request(store.put(record));
    });
    return records.length;
  }

  async writeAll(changes: readonly WriteChange[]): Promise<void> {
    if (changes.length === 0) return;
    for (const change of changes) {
      if (change.kind === 'create') checkIdentity(change.collection, change.record, TEXT_MISSING_ID);
    }
    const names = [...new Set(changes.map((change) => change.collection))];
    await this.run(names, 'readwrite', async (stores) => {
      for (const change of changes) {
        const store = stores.get(change.collection)!;
        if (change.kind === 'create') {
          const record: AnyRecord = { ...change.record };
          mirrorKeys(change.collection, record);
          await request(store.put(record));
          continue;
        }
        const old = (await request(store.get(change.id))) as AnyRecord | undefined;
        if (!old) throw new Error(`Entity with ID "${change.id}" not found in "${change.collection}".`);
        const next: AnyRecord = { ...old, ...change.patch };
        setOwnColumn(change.collection, next, 'updatedAt', nowIso());
        mirrorKeys(change.collection, next);
        await request(store.put(next));
      }
    });
  }

  async bulkDeletePermanently(collection: CollectionName, ids: readonly string[]): Promise<number> {
    const db = await this.open();
    this.storeName(db, collection);
    if (ids.length === 0) return 0;
    return this.one(collection, 'readwrite', async (store) => {
      let deleted = 0;
      for (const id of ids) {
        deleted += await request(store.count(id));
        await request(store.delete(id));
      }
      return deleted;
    });
  }

  async exportAll(): Promise<BackupDocument> {
    const data: Record<string, DbRow[]> = {};
    await this.run([...IDB_EXPORT_STORES], 'readonly', async (stores) => {
      for (const name of IDB_EXPORT_STORES) data[name] = (await request(stores.get(name)!.getAll())) as DbRow[];
    });
    const recordCounts: Record<string, number> = {};
    const ordered: Record<string, DbRow[]> = {};
    for (const name of IDB_EXPORT_STORES) {
      const rows = data[name] ?? [];
      recordCounts[name] = rows.length;
      ordered[name] = rows;
    }
    return {
      appName: 'Zelvora',
      appVersion: '1.0.0',
      schemaVersion: '1.0',
      exportedAt: nowIso(),
      recordCounts,
      checksum: base64OfUtf8(JSON.stringify(recordCounts)),
      data: ordered,
    };
  }

  async importAll(document: BackupDocument): Promise<void> {
    const given = document as unknown as { appName?: unknown; data?: unknown } | null;
    if (!(APP_NAMES_ACCEPTED_FOR_IMPORT as readonly unknown[]).includes(given?.appName)) {
      throw new Error(TEXT_IMPORT_OTHER_APP);
    }
    const data = given?.data;
    if (!data || typeof data !== 'object' || Array.isArray(data)) throw new Error(TEXT_IMPORT_NO_DATA);
    const entries = Object.entries(data as Record<string, unknown>);
    if (entries.length === 0) return;
    // One transaction over exactly the named stores: any failure leaves them all as they were.
    await this.run(
      entries.map(([name]) => name),
      'readwrite',
      async (stores) => {
        for (const [name, rows] of entries) {
          const store = stores.get(name)!;
          await request(store.clear());
          if (!Array.isArray(rows)) continue;
          for (const row of rows) await request(store.put(row));
        }
      },
    );
  }

  async getSetting(key: string): Promise<string | null> {
    const found = (await this.one('applicationSettings', 'readonly', (store) => request(store.get(key)))) as
      | AnyRecord
      | undefined;
    return found ? storedText(found.value) : null;
  }

  async setSetting(key: string, value: string): Promise<void> {
    await this.one('applicationSettings', 'readwrite', (store) =>
      request(store.put({ key, value, updated_at: nowIso() })),
    );
  }
}

/**
 * The last `limit` records of an index, highest key first. Records with equal
 * keys come in primary-key order, as `getAll` gives them, so the whole group of
 * the last key taken is read before the list is cut.
 */
function newestByIndex(index: IDBIndex, limit: number, factory: IDBFactory): Promise<AnyRecord[]> {
  return new Promise((resolve, reject) => {
    const groups: AnyRecord[][] = [];
    let lastKey: IDBValidKey | undefined;
    let taken = 0;
    const req = index.openCursor(null, 'prev');
    req.onerror = () => reject(asError(req.error));
    req.onsuccess = () => {
      const cursor = req.result;
      const sameKey = cursor !== null && lastKey !== undefined && factory.cmp(cursor.key, lastKey) === 0;
      if (!cursor || (taken >= limit && !sameKey)) {
        // Within a group the cursor walked the primary keys downwards.
        resolve(groups.flatMap((group) => group.reverse()).slice(0, limit));
        return;
      }
      const value = cursor.value as AnyRecord;
      if (sameKey) groups.at(-1)!.push(value);
      else groups.push([value]);
      lastKey = cursor.key;
      taken += 1;
      cursor.continue();
    };
  });
}

/** Settings are keyed by `key`; every other record needs an `id` or a `code`. */
function checkIdentity(collection: CollectionName, record: AnyRecord, missingText: string): void {
  if (keyColumnOf(collection) === 'key') {
    if (!hasValue(record.key)) throw new Error(TEXT_MISSING_SETTING_KEY);
    return;
  }
  if (!hasValue(record.id) && !hasValue(record.code)) throw new Error(missingText);
}

/**
 * A missing `id` takes the `code` in every collection (it is the store's key); a
 * missing `code` takes the `id` only where the table has a `code` column, so an
 * export stays importable into the desktop database.
 */
function mirrorKeys(collection: CollectionName, record: AnyRecord): void {
  if (keyColumnOf(collection) === 'key') return;
  if (!hasValue(record.id) && hasValue(record.code)) record.id = record.code;
  else if (!hasValue(record.code) && hasValue(record.id)) setOwnColumn(collection, record, 'code', record.id);
}

/** Sets a field the adapter fills itself, only where the table has that column. */
function setOwnColumn(collection: CollectionName, record: AnyRecord, column: string, value: unknown): void {
  if (isColumnOf(tableOf(collection), column)) record[column] = value;
}

function base64OfUtf8(text: string): string {
  let binary = '';
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}
