// An in-memory StorageAdapter for store tests: behaves like the real ones
// (replace on create, read-back on update, atomic bulk and import), records
// every call, and fails on request.
import type { RecordInput, StorageAdapter, WriteChange } from '../storage/adapter';
import { TEXT_IMPORT_OTHER_APP, TEXT_MISSING_ID } from '../storage/adapter';
import { sortAuditNewestFirst } from '../store/appStore';
import type { AuditLogEntry, BackupDocument, CollectionName, CollectionRecords, DbRow } from '../types';

export type AdapterOperation = Exclude<keyof StorageAdapter, never>;

export interface AdapterCall {
  op: AdapterOperation;
  collection?: string;
  args: unknown[];
}

type Rows = Map<string, DbRow>;

/** Rows to start with, per collection (typed records or plain objects). */
export type InitialRows = Partial<Record<CollectionName, ReadonlyArray<object>>>;

/** Decides whether a call fails: answer the error to throw, or undefined to let it run. */
export type FailRule = (call: AdapterCall) => unknown;

const MIRRORED = new Set(['serviceDefinitions', 'currencies']);

function clone<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

function keyOf(collection: string, record: DbRow): string | undefined {
  const key = collection === 'applicationSettings' ? record.key : (record.id ?? record.code);
  return typeof key === 'string' && key !== '' ? key : undefined;
}

export class MemoryAdapter implements StorageAdapter {
  readonly tables = new Map<string, Rows>();
  readonly calls: AdapterCall[] = [];
  private failRules: FailRule[] = [];
  /** Called before each operation resolves; tests use it to hold calls back. */
  gate: (call: AdapterCall) => Promise<void> | void = () => undefined;

  constructor(initial: InitialRows = {}) {
    for (const [name, rows] of Object.entries(initial)) this.put(name, rows ?? []);
  }

  /** Stores rows directly, without recording a call. */
  put(collection: string, rows: ReadonlyArray<object>): void {
    const table = this.table(collection);
    for (const row of rows as ReadonlyArray<DbRow>) table.set(keyOf(collection, row)!, clone(row));
  }

  /** The stored rows, in insertion order, without recording a call. */
  rows<C extends CollectionName>(collection: C): CollectionRecords[C][] {
    return [...this.table(collection).values()].map((row) => clone(row)) as unknown as CollectionRecords[C][];
  }

  /** Fails every matching call with `error` (an Error, or a text as the host rejects). */
  failWhen(match: Partial<Pick<AdapterCall, 'op' | 'collection'>> | ((call: AdapterCall) => boolean), error: unknown): void {
    const test =
      typeof match === 'function'
        ? match
        : (call: AdapterCall) =>
            (match.op === undefined || call.op === match.op) &&
            (match.collection === undefined || call.collection === match.collection);
    this.failRules.push((call) => (test(call) ? error : undefined));
  }

  clearFailures(): void {
    this.failRules = [];
  }

  /** The calls of one operation (and collection). */
  callsOf(op: AdapterOperation, collection?: string): AdapterCall[] {
    return this.calls.filter((call) => call.op === op && (collection === undefined || call.collection === collection));
  }

  private table(collection: string): Rows {
    let table = this.tables.get(collection);
    if (!table) this.tables.set(collection, (table = new Map()));
    return table;
  }

  private async enter(op: AdapterOperation, collection: string | undefined, args: unknown[]): Promise<void> {
    const call: AdapterCall = collection === undefined ? { op, args } : { op, collection, args };
    this.calls.push(call);
    await this.gate(call);
    for (const rule of this.failRules) {
      const error = rule(call);
      if (error !== undefined) throw error;
    }
  }

  async initialize(): Promise<void> {
    await this.enter('initialize', undefined, []);
  }

  async getAll<C extends CollectionName>(collection: C): Promise<CollectionRecords[C][]> {
    await this.enter('getAll', collection, []);
    return this.rows(collection);
  }

  async hasRows(collection: CollectionName): Promise<boolean> {
    await this.enter('hasRows', collection, []);
    return this.table(collection).size > 0;
  }

  async getById<C extends CollectionName>(collection: C, id: string): Promise<CollectionRecords[C] | null> {
    await this.enter('getById', collection, [id]);
    const row = this.table(collection).get(id);
    return row ? (clone(row) as unknown as CollectionRecords[C]) : null;
  }

  async getNewestAuditLogs(limit: number): Promise<AuditLogEntry[]> {
    await this.enter('getNewestAuditLogs', 'auditLogs', [limit]);
    return sortAuditNewestFirst(this.rows('auditLogs')).slice(0, limit);
  }

  async create<C extends CollectionName>(collection: C, record: RecordInput<C>): Promise<CollectionRecords[C]> {
    await this.enter('create', collection, [clone(record)]);
    if (keyOf(collection, record) === undefined) throw new Error(TEXT_MISSING_ID);
    if (MIRRORED.has(collection)) {
      const r = record as DbRow;
      if (r.id === undefined || r.id === '') r.id = r.code;
      else if (r.code === undefined || r.code === '') r.code = r.id;
    }
    this.table(collection).set(keyOf(collection, record)!, clone(record));
    return record as unknown as CollectionRecords[C];
  }

  async update<C extends CollectionName>(collection: C, id: string, patch: RecordInput<C>): Promise<CollectionRecords[C]> {
    await this.enter('update', collection, [id, clone(patch)]);
    const table = this.table(collection);
    const old = table.get(id);
    if (!old) throw new Error(`Entity with ID "${id}" not found in "${collection}".`);
    table.set(id, { ...old, ...clone(patch) });
    return clone(table.get(id)) as unknown as CollectionRecords[C];
  }

  async archive(collection: CollectionName, id: string): Promise<void> {
    await this.enter('archive', collection, [id]);
    const row = this.table(collection).get(id);
    if (row) this.table(collection).set(id, { ...row, status: 'archived', archivedAt: new Date().toISOString() });
  }

  async restore(collection: CollectionName, id: string): Promise<void> {
    await this.enter('restore', collection, [id]);
    const row = this.table(collection).get(id);
    if (row) this.table(collection).set(id, { ...row, status: 'active', archivedAt: null });
  }

  async deletePermanently(collection: CollectionName, id: string): Promise<void> {
    await this.enter('deletePermanently', collection, [id]);
    this.table(collection).delete(id);
  }

  async bulkCreate<C extends CollectionName>(collection: C, records: ReadonlyArray<RecordInput<C>>): Promise<number> {
    await this.enter('bulkCreate', collection, [clone(records)]);
    if (records.length === 0) return 0;
    if (records.some((record) => keyOf(collection, record) === undefined)) throw new Error(TEXT_MISSING_ID);
    for (const record of records) this.table(collection).set(keyOf(collection, record)!, clone(record));
    return records.length;
  }

  async bulkDeletePermanently(collection: CollectionName, ids: readonly string[]): Promise<number> {
    await this.enter('bulkDeletePermanently', collection, [[...ids]]);
    let deleted = 0;
    for (const id of ids) if (this.table(collection).delete(id)) deleted += 1;
    return deleted;
  }

  /** All or nothing, like the real adapters' one transaction. */
  async writeAll(changes: readonly WriteChange[]): Promise<void> {
    await this.enter('writeAll', undefined, [clone(changes)]);
    const staged = new Map<string, Rows>();
    const stage = (collection: string) => {
      let rows = staged.get(collection);
      if (!rows) staged.set(collection, (rows = new Map(this.table(collection))));
      return rows;
    };
    for (const change of changes) {
      const rows = stage(change.collection);
      if (change.kind === 'create') {
        const key = keyOf(change.collection, change.record as DbRow);
        if (key === undefined) throw new Error(TEXT_MISSING_ID);
        rows.set(key, clone(change.record as DbRow));
        continue;
      }
      const old = rows.get(change.id);
      if (!old) throw new Error(`Entity with ID "${change.id}" not found in "${change.collection}".`);
      rows.set(change.id, { ...old, ...clone(change.patch as DbRow) });
    }
    for (const [name, rows] of staged) this.tables.set(name, rows);
  }

  async exportAll(): Promise<BackupDocument> {
    await this.enter('exportAll', undefined, []);
    const data: Record<string, DbRow[]> = {};
    for (const [name, rows] of this.tables) data[name] = [...rows.values()].map((row) => clone(row));
    const recordCounts = Object.fromEntries(Object.entries(data).map(([name, rows]) => [name, rows.length]));
    return { appName: 'Zelvora', appVersion: '1.2.0', schemaVersion: '1.0', exportedAt: new Date().toISOString(), recordCounts, checksum: '', data };
  }

  /** Replaces exactly the named tables, all or nothing. */
  async importAll(document: BackupDocument): Promise<void> {
    await this.enter('importAll', undefined, [clone(document)]);
    if (document.appName !== 'Zelvora' && document.appName !== 'Norvix Quorvane') throw new Error(TEXT_IMPORT_OTHER_APP);
    const replaced = new Map<string, Rows>();
    for (const [name, rows] of Object.entries(document.data)) {
      if (!Array.isArray(rows)) continue;
      const table: Rows = new Map();
      for (const row of rows) {
        const key = keyOf(name, row);
        if (key === undefined || table.has(key)) throw new Error(`UNIQUE constraint failed: ${name}.id`);
        table.set(key, clone(row));
      }
      replaced.set(name, table);
    }
    for (const [name, table] of replaced) this.tables.set(name, table);
  }

  async getSetting(key: string): Promise<string | null> {
    await this.enter('getSetting', 'applicationSettings', [key]);
    const row = this.table('applicationSettings').get(key);
    return row ? String(row.value ?? '') : null;
  }

  async setSetting(key: string, value: string): Promise<void> {
    await this.enter('setSetting', 'applicationSettings', [key, value]);
    this.table('applicationSettings').set(key, { key, value, updated_at: '2025-01-01 00:00:00' });
  }
}
