// The storage interface every part of the page writes through, and the
// constants both implementations share.
import { BUSINESS_COLLECTIONS, type AuditLogEntry, type BackupDocument, type CollectionName, type CollectionRecords } from '../types';

/** One statement of a batch: [SQL text, parameter list]. */
export type BatchStatement = [string, unknown[]];

/** What the writing operations take: the record's columns, as an open object. */
export type RecordInput<C extends CollectionName> = Partial<CollectionRecords[C]> & Record<string, unknown>;

/** One row to write as part of `writeAll`: a new (or replacing) record, or a change of named columns. */
export type WriteChange =
  | { kind: 'create'; collection: CollectionName; record: Record<string, unknown> }
  | { kind: 'update'; collection: CollectionName; id: string; patch: Record<string, unknown> };

/**
 * How `getAll` orders a table's rows, so that a change can re-read only the rows
 * it wrote and still leave a list equal to a full read:
 * - `written`: in the order rows were written; a row written anew (also over an
 *   existing key) goes last, a changed one keeps its place;
 * - `key`: by primary key.
 */
export interface ReadOrder {
  kind: 'written' | 'key';
  /** Tables where writing a record may also replace other rows (a second unique column): re-read whole after a create. */
  wholeAfterCreate: readonly CollectionName[];
}

export interface StorageAdapter {
  /** Without it, a change re-reads every row of the lists it wrote. */
  readonly readOrder?: ReadOrder;
  initialize(): Promise<void>;
  getAll<C extends CollectionName>(collection: C): Promise<CollectionRecords[C][]>;
  getById<C extends CollectionName>(collection: C, id: string): Promise<CollectionRecords[C] | null>;
  /**
   * The newest `limit` audit rows by `timestamp`, read through its index; rows
   * with equal timestamps in the order `getAll` gives them. Storage without it
   * is read whole.
   */
  getNewestAuditLogs?(limit: number): Promise<AuditLogEntry[]>;
  /**
   * The number of rows per `customerId` that is a non-empty text, counted by
   * storage itself; storage without it is read whole and counted by the store.
   */
  countByCustomer?(collection: CollectionName): Promise<Array<[string, number]>>;
  /** Whether the collection holds a row at all, without reading it; storage without it is read whole. */
  hasRows?(collection: CollectionName): Promise<boolean>;
  /** The rows with these keys, in one read where storage can; keys not found are left out. */
  getManyById?<C extends CollectionName>(collection: C, ids: readonly string[]): Promise<CollectionRecords[C][]>;
  /** Writes the record (replacing one with the same key) and answers it as written. */
  create<C extends CollectionName>(collection: C, record: RecordInput<C>): Promise<CollectionRecords[C]>;
  /** Changes the named columns and answers the row read back. */
  update<C extends CollectionName>(collection: C, id: string, patch: RecordInput<C>): Promise<CollectionRecords[C]>;
  archive(collection: CollectionName, id: string): Promise<void>;
  restore(collection: CollectionName, id: string): Promise<void>;
  deletePermanently(collection: CollectionName, id: string): Promise<void>;
  /** Writes all records in one transaction; answers the number of rows written. */
  bulkCreate<C extends CollectionName>(collection: C, records: ReadonlyArray<RecordInput<C>>): Promise<number>;
  /** Deletes all ids in one transaction; answers the number of rows deleted. */
  bulkDeletePermanently(collection: CollectionName, ids: readonly string[]): Promise<number>;
  /**
   * Writes every change, across collections, in one transaction: all of them or
   * none. An update of a missing row fails the whole write before anything is saved.
   */
  writeAll(changes: readonly WriteChange[]): Promise<void>;
  exportAll(): Promise<BackupDocument>;
  importAll(document: BackupDocument): Promise<void>;
  /** The setting's value as text, or null when the key is absent. */
  getSetting(key: string): Promise<string | null>;
  setSetting(key: string, value: string): Promise<void>;
}

/** The twenty collections: the business ones, then users and settings. */
export const VALID_COLLECTIONS = [
  ...BUSINESS_COLLECTIONS,
  'users',
  'applicationSettings',
] as const satisfies readonly CollectionName[];

/** On create, a record without `id` takes its `code` and one without `code` its `id`. */
export const CODE_MIRRORED_COLLECTIONS: readonly CollectionName[] = ['serviceDefinitions', 'currencies'];

/** An update of these always sets `updatedAt` to now. */
export const UPDATED_AT_COLLECTIONS: readonly CollectionName[] = [
  'customers',
  'serviceDefinitions',
  'customerServices',
  'tasks',
  'financialObligations',
  'companyPayables',
];

export const APP_NAMES_ACCEPTED_FOR_IMPORT = ['Zelvora', 'Norvix Quorvane'] as const;

export const TEXT_MISSING_ID = 'Entity must have an "id" or "code" field to be saved.';
export const TEXT_MISSING_SETTING_KEY = 'Entity must have a "key" field to be saved.';
export const TEXT_BULK_MISSING_ID = 'كل سجل في الإدراج الدفعي يجب أن يحمل حقلاً "id" أو "code".';
export const TEXT_IMPORT_OTHER_APP = 'ملف النسخ الاحتياطي غير متوافق مع هذا التطبيق.';

/** Absent, null and empty text all count as no value. */
export function hasValue(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

/** A stored value as text: absent or null is empty, objects and lists are their JSON. */
export function storedText(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

const VALID_SET: ReadonlySet<string> = new Set(VALID_COLLECTIONS);

export function isValidCollection(name: unknown): name is CollectionName {
  return typeof name === 'string' && VALID_SET.has(name);
}

/** Fails unless the name is one of the twenty collections (exact spelling). */
export function assertValidCollection(name: unknown): asserts name is CollectionName {
  if (!isValidCollection(name)) {
    throw new Error(`Invalid collection name "${String(name)}". Allowed: ${VALID_COLLECTIONS.join(', ')}`);
  }
}
