// Storage over the desktop host's SQL bridge: the page composes the SQL, the
// native side runs it with bound parameters. Identifiers in the SQL text are
// only ever the twenty collection names and the columns of their tables.
import * as host from '../host';
import type { AuditLogEntry, BackupDocument, CollectionName, CollectionRecords, DbRow } from '../types';
import {
  APP_NAMES_ACCEPTED_FOR_IMPORT,
  CODE_MIRRORED_COLLECTIONS,
  TEXT_BULK_MISSING_ID,
  TEXT_IMPORT_OTHER_APP,
  TEXT_MISSING_ID,
  TEXT_MISSING_SETTING_KEY,
  UPDATED_AT_COLLECTIONS,
  assertValidCollection,
  type BatchStatement,
  hasValue,
  storedText,
  type ReadOrder,
  type RecordInput,
  type StorageAdapter,
  type WriteChange,
} from './adapter';
import { parseRow, parseRowInPlace, serializeValue } from './convert';
import { isColumnOf, keyColumnOf, tableOf, type TableName } from './schema';

/** Rows a read of a whole table asks for at a time (an answer of one or two megabytes). */
export const ROWS_PER_READ = 5000;

/** Keys asked for in one statement by `getManyById`. */
const KEYS_PER_READ = 500;

/** The row number a paged read is continued from; not a column of any table. */
const ROW_NUMBER = '__rowNumber';

/**
 * A row written anew while a table was being read in parts (replaced, so it
 * moved to the end) is read twice: the later copy, in its new place, stands.
 */
function withoutEarlierCopies<R>(rows: R[], key: string): R[] {
  const last = new Map<unknown, number>();
  rows.forEach((row, i) => last.set((row as Record<string, unknown>)[key], i));
  return last.size === rows.length ? rows : rows.filter((row, i) => last.get((row as Record<string, unknown>)[key]) === i);
}

export const TEXT_NO_IPC = 'IPC invoke is not available. IpcStorageAdapter can only be used inside a IPC webview.';
export const TEXT_ALL_PROBES_FAILED = 'تعذر الاتصال بخلفية IPC. المحاولات الفاشلة:';

/** The part of host.ts the adapter needs; tests may hand in their own. */
export interface IpcTransport {
  isAvailable(): boolean;
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
}

export const hostTransport: IpcTransport = {
  isAvailable: host.isDesktopHost,
  invoke: host.invoke,
};

type AnyRecord = Record<string, unknown>;

function nowIso(): string {
  return new Date().toISOString();
}

function assertColumns(collection: CollectionName, table: TableName, keys: readonly string[]): void {
  for (const key of keys) {
    if (!isColumnOf(table, key)) {
      throw new Error(`"${key}" is not a column of "${collection}"; nothing was saved.`);
    }
  }
}

/** The record must carry its key (settings: `key`; elsewhere `id` or `code`). */
function hasIdentity(collection: CollectionName, record: AnyRecord): boolean {
  if (collection === 'applicationSettings') return hasValue(record.key);
  return hasValue(record.id) || hasValue(record.code);
}

function mirrorCode(collection: CollectionName, record: AnyRecord): void {
  if (!CODE_MIRRORED_COLLECTIONS.includes(collection)) return;
  if (!hasValue(record.id)) record.id = record.code;
  else if (!hasValue(record.code)) record.code = record.id;
}

/** "INSERT OR REPLACE" over the record's own keys, in their order. */
function insertStatement(collection: CollectionName, record: AnyRecord): BatchStatement {
  const table = tableOf(collection);
  const keys = Object.keys(record);
  assertColumns(collection, table, keys);
  const sql = `INSERT OR REPLACE INTO ${table} (${keys.join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`;
  return [sql, keys.map((key) => serializeValue(record[key]))];
}

/** "UPDATE" of the patch's own keys (and `updatedAt` where the table keeps it); the patch gains `updatedAt`. */
function updateStatement(collection: CollectionName, id: string, patch: AnyRecord): BatchStatement {
  const table = tableOf(collection);
  if (UPDATED_AT_COLLECTIONS.includes(collection)) patch.updatedAt = nowIso();
  const keys = Object.keys(patch);
  if (keys.length === 0) throw new Error(`Nothing to update for "${id}" in "${collection}": the change is empty.`);
  assertColumns(collection, table, keys);
  const sql = `UPDATE ${table} SET ${keys.map((key) => `${key} = ?`).join(', ')} WHERE ${keyColumnOf(collection)} = ?`;
  return [sql, [...keys.map((key) => serializeValue(patch[key])), id]];
}

function textNotFound(collection: CollectionName, id: string): string {
  return `Entity with ID "${id}" not found in "${collection}".`;
}

function deleteStatement(collection: CollectionName, id: string): BatchStatement {
  return [`DELETE FROM ${tableOf(collection)} WHERE ${keyColumnOf(collection)} = ?`, [id]];
}

export class IpcStorageAdapter implements StorageAdapter {
  private initialized = false;
  // Rowid order; INSERT OR REPLACE deletes the old row and any other row sharing a unique column.
  readonly readOrder: ReadOrder = { kind: 'written', wholeAfterCreate: ['currencies', 'notificationInstances'] };

  constructor(
    private readonly transport: IpcTransport = hostTransport,
    /** Rows a read of a whole table asks for at a time. */
    private readonly rowsPerRead: number = ROWS_PER_READ,
  ) {}

  get isInitialized(): boolean {
    return this.initialized;
  }

  async initialize(): Promise<void> {
    if (this.initialized) return;
    if (!this.transport.isAvailable()) throw new Error(TEXT_NO_IPC);

    const probes: Array<{ name: string; run: () => Promise<unknown>; ready: string; failed?: string }> = [
      {
        name: 'get_app_info',
        run: () => this.transport.invoke('get_app_info'),
        ready: '[IpcStorageAdapter] Backend ready. App info:',
        failed: '[IpcStorageAdapter] get_app_info failed, trying fallback...',
      },
      {
        name: 'db_select',
        run: () => this.transport.invoke('db_select', { sql: 'SELECT 1 as test', params: [] }),
        ready: '[IpcStorageAdapter] Backend ready via db_select. Test result:',
        failed: '[IpcStorageAdapter] db_select fallback also failed.',
      },
      {
        name: 'db_count',
        run: () => this.transport.invoke('db_count', { table: 'customers' }),
        ready: '[IpcStorageAdapter] Backend ready via db_count. Customers:',
      },
    ];

    const failures: string[] = [];
    for (const probe of probes) {
      try {
        const answer = await probe.run();
        console.info(probe.ready, answer);
        this.initialized = true;
        return;
      } catch (error) {
        failures.push(`${probe.name}: ${host.errorText(error)}`);
        if (probe.failed) console.warn(probe.failed);
        else console.error('[IpcStorageAdapter] All connection strategies failed.');
      }
    }
    throw new Error(`${TEXT_ALL_PROBES_FAILED}\n${failures.join('\n')}`);
  }

  private select(sql: string, params: unknown[]): Promise<DbRow[]> {
    return this.transport.invoke<DbRow[]>('db_select', { sql, params });
  }

  private execute([sql, params]: BatchStatement): Promise<number> {
    return this.transport.invoke<number>('db_execute', { sql, params });
  }

  private batch(statements: BatchStatement[]): Promise<number> {
    return this.transport.invoke<number>('db_batch_execute', { statements });
  }

  /**
   * Every row, in the table's own order, read a few thousand at a time: each
   * answer stays small, so the page keeps drawing and answering while a large
   * table loads, and no answer of tens of megabytes is held at once.
   */
  async getAll<C extends CollectionName>(collection: C): Promise<CollectionRecords[C][]> {
    assertValidCollection(collection);
    const table = tableOf(collection);
    const key = keyColumnOf(collection);
    const all: CollectionRecords[C][] = [];
    let last: unknown;
    for (;;) {
      const rows =
        last === undefined
          ? await this.select(`SELECT rowid AS ${ROW_NUMBER}, * FROM ${table} ORDER BY rowid LIMIT ?`, [this.rowsPerRead])
          : await this.select(`SELECT rowid AS ${ROW_NUMBER}, * FROM ${table} WHERE rowid > ? ORDER BY rowid LIMIT ?`, [last, this.rowsPerRead]);
      for (const { [ROW_NUMBER]: number, ...row } of rows) {
        // A new object without the number, rather than deleting it: the engine keeps such rows compact.
        last = number;
        all.push(parseRowInPlace<CollectionRecords[C]>(row));
      }
      if (rows.length < this.rowsPerRead || last === undefined) break;
    }
    return withoutEarlierCopies(all, key);
  }

  async hasRows(collection: CollectionName): Promise<boolean> {
    assertValidCollection(collection);
    return (await this.select(`SELECT 1 AS found FROM ${tableOf(collection)} LIMIT 1`, [])).length > 0;
  }

  async getById<C extends CollectionName>(collection: C, id: string): Promise<CollectionRecords[C] | null> {
    assertValidCollection(collection);
    const rows = await this.select(`SELECT * FROM ${tableOf(collection)} WHERE ${keyColumnOf(collection)} = ?`, [id]);
    const row = rows[0];
    return row ? parseRow<CollectionRecords[C]>(row) : null;
  }

  async getManyById<C extends CollectionName>(collection: C, ids: readonly string[]): Promise<CollectionRecords[C][]> {
    assertValidCollection(collection);
    const rows: CollectionRecords[C][] = [];
    // A few hundred keys to a statement, well inside SQLite's limit on parameters.
    for (let from = 0; from < ids.length; from += KEYS_PER_READ) {
      const some = ids.slice(from, from + KEYS_PER_READ);
      const found = await this.select(`SELECT * FROM ${tableOf(collection)} WHERE ${keyColumnOf(collection)} IN (${some.map(() => '?').join(', ')})`, some);
      for (const row of found) rows.push(parseRowInPlace<CollectionRecords[C]>(row));
    }
    return rows;
  }

  async getNewestAuditLogs(limit: number): Promise<AuditLogEntry[]> {
    // The timestamp index gives the order; equal stamps keep the table's own (rowid) order, as a full read does.
    const rows = await this.select('SELECT * FROM auditLogs ORDER BY timestamp DESC, rowid ASC LIMIT ?', [limit]);
    return rows.map((row) => parseRow<AuditLogEntry>(row));
  }

  async countByCustomer(collection: CollectionName): Promise<Array<[string, number]>> {
    assertValidCollection(collection);
    assertColumns(collection, tableOf(collection), ['customerId']);
    const rows = await this.select(
      `SELECT customerId, COUNT(*) AS n FROM ${tableOf(collection)} WHERE typeof(customerId) = 'text' AND customerId <> '' GROUP BY customerId`,
      [],
    );
    return rows.map((row) => [String(row.customerId), Number(row.n)]);
  }

  async create<C extends CollectionName>(collection: C, record: RecordInput<C>): Promise<CollectionRecords[C]> {
    assertValidCollection(collection);
    if (!hasIdentity(collection, record)) {
      throw new Error(collection === 'applicationSettings' ? TEXT_MISSING_SETTING_KEY : TEXT_MISSING_ID);
    }
    assertColumns(collection, tableOf(collection), Object.keys(record));
    mirrorCode(collection, record);
    await this.execute(insertStatement(collection, record));
    return record as unknown as CollectionRecords[C];
  }

  async update<C extends CollectionName>(collection: C, id: string, patch: RecordInput<C>): Promise<CollectionRecords[C]> {
    assertValidCollection(collection);
    const changed = await this.execute(updateStatement(collection, id, patch));
    if (changed === 0) throw new Error(textNotFound(collection, id));

    const row = await this.getById(collection, id);
    if (!row) throw new Error(`Failed to read back updated entity "${id}" from "${collection}".`);
    return row;
  }

  async archive(collection: CollectionName, id: string): Promise<void> {
    assertValidCollection(collection);
    await this.execute([
      `UPDATE ${tableOf(collection)} SET status = 'archived', archivedAt = ? WHERE ${keyColumnOf(collection)} = ?`,
      [nowIso(), id],
    ]);
  }

  async restore(collection: CollectionName, id: string): Promise<void> {
    assertValidCollection(collection);
    await this.execute([
      `UPDATE ${tableOf(collection)} SET status = 'active', archivedAt = NULL WHERE ${keyColumnOf(collection)} = ?`,
      [id],
    ]);
  }

  async deletePermanently(collection: CollectionName, id: string): Promise<void> {
    assertValidCollection(collection);
    await this.execute(deleteStatement(collection, id));
  }

  async bulkCreate<C extends CollectionName>(collection: C, records: ReadonlyArray<RecordInput<C>>): Promise<number> {
    assertValidCollection(collection);
    if (records.length === 0) return 0;
    // Build every statement first: one bad record stops the batch before anything is sent.
    const statements = records.map((original) => {
      const record: AnyRecord = { ...original };
      if (!hasIdentity(collection, record)) throw new Error(TEXT_BULK_MISSING_ID);
      assertColumns(collection, tableOf(collection), Object.keys(record));
      mirrorCode(collection, record);
      return insertStatement(collection, record);
    });
    return this.batch(statements);
  }

  async bulkDeletePermanently(collection: CollectionName, ids: readonly string[]): Promise<number> {
    assertValidCollection(collection);
    if (ids.length === 0) return 0;
    return this.batch(ids.map((id) => deleteStatement(collection, id)));
  }

  async writeAll(changes: readonly WriteChange[]): Promise<void> {
    if (changes.length === 0) return;
    // Every statement is built (and checked) before anything is sent.
    const statements = changes.map((change) => {
      assertValidCollection(change.collection);
      if (change.kind === 'update') return updateStatement(change.collection, change.id, { ...change.patch });
      const record: AnyRecord = { ...change.record };
      if (!hasIdentity(change.collection, record)) {
        throw new Error(change.collection === 'applicationSettings' ? TEXT_MISSING_SETTING_KEY : TEXT_MISSING_ID);
      }
      assertColumns(change.collection, tableOf(change.collection), Object.keys(record));
      mirrorCode(change.collection, record);
      return insertStatement(change.collection, record);
    });
    // An UPDATE of a missing row would change nothing and still commit the rest.
    for (const change of changes) {
      if (change.kind === 'update' && !(await this.getById(change.collection, change.id))) {
        throw new Error(textNotFound(change.collection, change.id));
      }
    }
    await this.batch(statements);
  }

  exportAll(): Promise<BackupDocument> {
    return this.transport.invoke<BackupDocument>('db_export_all');
  }

  async importAll(document: BackupDocument): Promise<void> {
    const appName = (document as { appName?: unknown } | null)?.appName;
    if (!(APP_NAMES_ACCEPTED_FOR_IMPORT as readonly unknown[]).includes(appName)) {
      throw new Error(TEXT_IMPORT_OTHER_APP);
    }
    await this.transport.invoke('db_import_all', { data: document });
  }

  async getSetting(key: string): Promise<string | null> {
    const rows = await this.select('SELECT value FROM application_settings WHERE key = ?', [key]);
    const row = rows[0];
    return row ? storedText(row.value) : null;
  }

  async setSetting(key: string, value: string): Promise<void> {
    await this.execute([
      "INSERT OR REPLACE INTO application_settings (key, value, updated_at) VALUES (?, ?, datetime('now'))",
      [key, serializeValue(value)],
    ]);
  }
}
