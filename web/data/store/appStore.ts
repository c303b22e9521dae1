// The page's one in-memory copy of the business data and its one way of changing
// it. Plain TypeScript, so it runs (and is tested) without a page; `AppProvider`
// puts it into React.
import type { BackupStore } from '../backup/backupFile';
import { auditId } from '../ids';
import type { NewsFeed, UpdateCheckResult } from '../news/types';
import { kept, markUnchanging, markUnchangingFrom } from '../rules/indexes';
import { billingByService } from '../rules/billedUntil';
import { todayUtc } from '../rules/dates';
import { coveredBy, generateNotifications } from '../rules/notifications';
import { closingNote, staleReminders, type StaleReminder } from '../rules/reminderUpkeep';
import type { RecordInput, StorageAdapter, WriteChange } from '../storage/adapter';
import {
  BUSINESS_COLLECTIONS,
  type BackupDocument,
  type BusinessCollection,
  type CollectionRecords,
  type LogAudit,
  type NotificationInstance,
  type ToastType,
} from '../types';
import { errorText } from '../host';
import type {
  AppContextValue,
  AppOperations,
  AppState,
  BusinessLists,
  CustomerLinkCounts,
  EntityChange,
  EntityInput,
} from './appContext';
import { FACTORY_CURRENCIES, FACTORY_RULES, factoryTemplates, wipeAuditRow } from './factoryDefaults';
import { createNewsMembers, type NewsMembers } from './newsMembers';
import { mergeEdit, type Merged, type RowChange } from './listMerge';
import { oneAtATime } from './oneAtATime';
import * as T from './texts';

export { BUSINESS_COLLECTIONS };


export type ToastFn = (message: string, type: ToastType, duration?: number) => void;

export interface SeedOptions {
  inDesktopHost: boolean;
}

/** Everything the store reaches outside itself; tests hand in their own. */
export interface AppStoreDeps {
  adapter: StorageAdapter;
  showToast: ToastFn;
  inDesktopHost: boolean;
  /** Named in the start-up failure toast ("IPC/SQLite", "IndexedDB"). */
  backendName?: string | undefined;
  /** A native command (get_app_info, load_demo_scenario); rejects with its error text. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  seedDemoData(adapter: StorageAdapter, options: SeedOptions): Promise<void>;
  fetchNewsFeed(): Promise<NewsFeed | undefined>;
  runUpdateCheck(): Promise<UpdateCheckResult>;
  exportBackup(store: BackupStore): Promise<string>;
  importBackup(store: BackupStore, fileText: string): Promise<boolean>;
}

export interface AppStore {
  getState(): AppState;
  subscribe(listener: () => void): () => void;
  readonly operations: AppOperations;
  /** The start-up sequence; runs once however often it is called. */
  start(): Promise<void>;
}

export function emptyLists(): BusinessLists {
  return Object.fromEntries(BUSINESS_COLLECTIONS.map((name) => [name, []])) as unknown as BusinessLists;
}

export function initialAppState(): AppState {
  return {
    loading: true,
    opened: false,
    ...emptyLists(),
    newsItems: [],
    newsUpdatedAt: '',
    newsUnread: false,
    newsOpen: false,
    isPortable: false,
    appVersion: '1.0.0',
    updateAvailable: null,
    updateRaw: null,
    updateOpen: false,
    updateDismissedVersion: '',
  };
}

/** How many audit rows the store keeps, newest first; the whole log stays in storage. */
export const AUDIT_ROWS_KEPT = 300;

/** Beyond this many rows a change re-reads the list whole rather than row by row. */
const ROWS_READ_BY_ID = 200;

const NONE: ReadonlySet<BusinessCollection> = new Set();

/** The rows an update touches; one that gives the row another key re-reads the list. */
function changedRows(id: string, patch: object): RowChange[] | 'whole' {
  const newId = (patch as { id?: unknown }).id;
  return newId !== undefined && newId !== id ? 'whole' : [{ id, how: 'changed' }];
}

/** What a notification scan writes. */
const SCAN_WRITES: readonly BusinessCollection[] = ['notificationInstances', 'auditLogs'];

/** Reminders written to one transaction by a scan. */
export const SCAN_WRITE_BATCH = 500;

/** A scan checks its keys against the stored reminders first: a reminder it writes replaces none. */
const SCAN_KEYS_CHECKED: ReadonlySet<BusinessCollection> = new Set(['notificationInstances']);

const SCANNED_SERVICE_STATUSES: ReadonlySet<unknown> = new Set(['active', 'in_progress', 'expired']);

/** Everything a scan's answer depends on, the day included. */
function scanInputsOf(state: AppState): readonly unknown[] {
  return [
    state.customers,
    state.customerServices,
    state.serviceDefinitions,
    state.financialObligations,
    state.notificationRules,
    state.notificationInstances,
    state.messageTemplates,
    state.currencies,
    state.serviceCycles,
    state.paymentAllocations,
    todayUtc(),
  ];
}

function sameInputs(a: readonly unknown[], b: readonly unknown[] | undefined): boolean {
  return b !== undefined && a.length === b.length && a.every((value, i) => value === b[i]);
}

/** What a scan finds: reminders to archive (with the titles of those it archives) and reminders to make. */
interface ScanFindings {
  stale: StaleReminder[];
  titles: ReadonlyMap<string, string>;
  made: NotificationInstance[];
  unknown: string[];
}

const NOTHING_FOUND: ScanFindings = { stale: [], titles: new Map(), made: [], unknown: [] };

/** Lets the page draw and answer input between two long steps of background work. */
function pause(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * The reminders to archive and to make over the store's lists, given the
 * existing ones. Its steps each walk whole lists once; the page gets a turn
 * between them, so a scan never holds it for long.
 */
async function scanOver(state: AppState, existing: readonly NotificationInstance[]): Promise<ScanFindings> {
  const billing = billingByService({
    customerServices: state.customerServices,
    serviceDefinitions: state.serviceDefinitions,
    financialObligations: state.financialObligations,
    serviceCycles: state.serviceCycles,
  });
  await pause();
  const stale = staleReminders(existing, {
    customerServices: state.customerServices,
    financialObligations: state.financialObligations,
    paymentAllocations: state.paymentAllocations,
    billedUntil: (id) => billing.get(id)?.billedUntil,
  });
  const closed = new Set(stale.map((entry) => entry.id));
  const titles = new Map<string, string>();
  const instances =
    closed.size === 0
      ? existing
      : existing.map((n) => {
          if (!closed.has(n.id)) return n;
          titles.set(n.id, n.title);
          return { ...n, status: 'cancelled' as const };
        });
  coveredBy(instances);
  await pause();
  const { newNotifications, unknownPlaceholders } = generateNotifications(
    kept(state.customers, 'scan:active', () => state.customers.filter((customer) => customer.status === 'active')),
    kept(state.customerServices, 'scan:scanned', () => state.customerServices.filter((service) => SCANNED_SERVICE_STATUSES.has(service.status))),
    state.serviceDefinitions,
    state.financialObligations,
    state.notificationRules,
    instances,
    state.messageTemplates,
    state.currencies,
    state.serviceCycles,
  );
  return { stale, titles, made: newNotifications, unknown: unknownPlaceholders };
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** A record's label: its name, else title, else description, else id. */
export function entityLabelOf(record: unknown, fallback = ''): string {
  if (!record || typeof record !== 'object') return fallback;
  const r = record as Record<string, unknown>;
  return nonEmptyText(r.name) ?? nonEmptyText(r.title) ?? nonEmptyText(r.description) ?? nonEmptyText(r.id) ?? fallback;
}

/** Newest first; rows whose timestamp cannot be read follow, all in database order. */
export function sortAuditNewestFirst<R extends { timestamp?: unknown }>(rows: readonly R[]): R[] {
  const keyed = rows.map((row, index) => {
    const time = typeof row.timestamp === 'string' ? Date.parse(row.timestamp) : Number.NaN;
    return { row, index, time: Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time };
  });
  keyed.sort((a, b) => (a.time === b.time ? a.index - b.index : b.time > a.time ? 1 : -1));
  return keyed.map((entry) => entry.row);
}

function nowIso(): string {
  return new Date().toISOString();
}

export function createAppStore(deps: AppStoreDeps): AppStore {
  const { adapter } = deps;
  let state = initialAppState();
  const listeners = new Set<() => void>();

  function getState(): AppState {
    return state;
  }

  function setState(patch: Partial<AppState>): void {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  }

  function subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  }

  const toast = (message: string, type: ToastType, duration?: number) => {
    try {
      deps.showToast(message, type, duration);
    } catch (error) {
      console.error('[AppStore] toast failed', error);
    }
  };

  // ------------------------------------------------------------------ reload

  // Reloads may overlap; per list, a read started earlier must not overwrite one
  // started later (the bridge answers in order, so a later read is never older).
  let readsStarted = 0;
  const newestApplied = new Map<BusinessCollection, number>();
  // Lists not read yet, or whose last read after a change failed: storage may hold more than they show.
  const behind = new Set<BusinessCollection>(BUSINESS_COLLECTIONS);

  function readList<C extends BusinessCollection>(name: C): Promise<CollectionRecords[C][]> {
    if (name !== 'auditLogs') return adapter.getAll(name);
    const newest = adapter.getNewestAuditLogs
      ? adapter.getNewestAuditLogs(AUDIT_ROWS_KEPT)
      : adapter.getAll('auditLogs').then((rows) => sortAuditNewestFirst(rows).slice(0, AUDIT_ROWS_KEPT));
    return newest.then((rows) => sortAuditNewestFirst(rows)) as Promise<CollectionRecords[C][]>;
  }

  /** Reads the named lists afresh and puts them in the state; a failure keeps the old lists and shows a toast. */
  async function reload(names: readonly BusinessCollection[]): Promise<void> {
    const ticket = ++readsStarted;
    try {
      await adapter.initialize();
      const results = await Promise.all(names.map((name) => readList(name)));
      const patch: Partial<Record<BusinessCollection, unknown[]>> = {};
      names.forEach((name, i) => {
        behind.delete(name);
        if ((newestApplied.get(name) ?? 0) > ticket) return;
        newestApplied.set(name, ticket);
        patch[name] = markUnchanging(results[i]!);
      });
      if (Object.keys(patch).length > 0) setState(patch as Partial<AppState>);
    } catch (error) {
      for (const name of names) behind.add(name);
      console.error('Failed to load database content', error);
      toast(T.TEXT_RELOAD_FAILED, 'error');
    }
  }

  const refreshAllData = (): Promise<void> => reload(BUSINESS_COLLECTIONS);

  /** What a change writes into each list: the rows it touches, or 'whole' when the list is to be read in full. */
  type Written = ReadonlyMap<BusinessCollection, readonly RowChange[] | 'whole'>;

  // The changes under way, per list. Two changes of one list at once may reach
  // storage in another order than their re-reads answer, so both read it whole.
  const underWay = new Map<BusinessCollection, Set<{ overlapped: boolean }>>();

  /** Runs a change's writes (audit row included), then brings the lists it wrote and the audit rows up to date. */
  async function change<T>(written: Written, write: () => Promise<T>, keysChecked: ReadonlySet<BusinessCollection> = NONE): Promise<T> {
    const self = { overlapped: false };
    for (const name of written.keys()) {
      let running = underWay.get(name);
      if (!running) underWay.set(name, (running = new Set()));
      for (const other of running) other.overlapped = self.overlapped = true;
      running.add(self);
    }
    try {
      let result: T;
      try {
        result = await write();
      } catch (error) {
        // Part of it may be stored: the lists are not known to match storage until read again.
        for (const name of written.keys()) behind.add(name);
        throw error;
      }
      await reloadWritten(written, self.overlapped, keysChecked);
      return result;
    } finally {
      for (const name of written.keys()) underWay.get(name)?.delete(self);
    }
  }

  async function reloadWritten(written: Written, overlapped: boolean, keysChecked: ReadonlySet<BusinessCollection>): Promise<void> {
    const order = adapter.readOrder;
    const ticket = ++readsStarted;
    const retry: BusinessCollection[] = [];
    try {
      await adapter.initialize();
      const lists = [...written].filter(([name]) => name !== 'auditLogs');
      const reads = lists.map(async ([name, rows]) => {
        const whole =
          overlapped ||
          !order ||
          rows === 'whole' ||
          (!adapter.getManyById && rows.length > ROWS_READ_BY_ID) ||
          (order.wholeAfterCreate.includes(name) && !keysChecked.has(name) && rows.some((row) => row.how === 'written'));
        if (whole) return { all: await adapter.getAll(name) };
        const ids = [...new Set(rows.filter((row) => row.how !== 'deleted').map((row) => row.id))];
        const fresh = new Map<string, { id?: unknown } | null>(ids.map((id) => [id, null]));
        if (adapter.getManyById) {
          for (const row of await adapter.getManyById(name, ids)) fresh.set(String((row as { id?: unknown }).id), row);
        } else {
          const found = await Promise.all(ids.map((id) => adapter.getById(name, id)));
          ids.forEach((id, i) => fresh.set(id, found[i] ?? null));
        }
        return { fresh };
      });
      const [audit, ...results] = await Promise.all([readList('auditLogs'), ...reads]);
      const patch: Partial<Record<BusinessCollection, unknown[]>> = {};
      const put = (name: BusinessCollection, list: unknown[] | undefined, merged?: Merged<object>) => {
        if ((newestApplied.get(name) ?? 0) > ticket) return void behind.delete(name);
        if (!list) return void retry.push(name);
        behind.delete(name);
        newestApplied.set(name, ticket);
        patch[name] = merged ? markUnchangingFrom(merged.rows, state[name], merged.edit) : markUnchanging(list as object[]);
      };
      put('auditLogs', audit);
      lists.forEach(([name, rows], i) => {
        const result = results[i]!;
        if (result.all) return put(name, result.all);
        const merged = mergeEdit<object>(order!.kind, state[name], rows as readonly RowChange[], result.fresh!);
        put(name, merged?.rows, merged);
      });
      if (Object.keys(patch).length > 0) setState(patch as Partial<AppState>);
    } catch (error) {
      for (const name of written.keys()) behind.add(name);
      console.error('Failed to load database content', error);
      toast(T.TEXT_RELOAD_FAILED, 'error');
      return;
    }
    if (retry.length > 0) await reload(retry);
  }

  const rowsOf = (collection: BusinessCollection, rows: RowChange[] | 'whole'): Written =>
    new Map([[collection, rows], ['auditLogs', 'whole']]);

  // ------------------------------------------------------------------- audit

  function auditRecord(
    ...[action, entityType, entityId, entityLabel, notes, previous, next]: Parameters<LogAudit>
  ): RecordInput<'auditLogs'> {
    return {
      id: auditId(),
      action,
      entityType,
      entityId,
      entityLabel,
      previousData: previous === undefined || previous === null ? '' : JSON.stringify(previous),
      newData: next === undefined || next === null ? '' : JSON.stringify(next),
      timestamp: nowIso(),
      notes: notes ?? '',
    };
  }

  const logAudit: LogAudit = async (...args) => {
    try {
      await adapter.create('auditLogs', auditRecord(...args));
    } catch (error) {
      console.error('Audit logger failed', error);
    }
  };

  // ------------------------------------------------------- change operations

  async function createEntity<C extends BusinessCollection>(
    collection: C,
    record: EntityInput<C>,
    notes?: string,
  ): Promise<CollectionRecords[C]> {
    const fields = record as RecordInput<C>;
    const id = nonEmptyText(fields.id) ?? nonEmptyText(fields.code) ?? '';
    return change(rowsOf(collection, [{ id, how: 'written' }]), async () => {
      const stored = await adapter.create(collection, fields);
      await logAudit('create', collection, id, entityLabelOf(stored, id), notes, undefined, stored);
      return stored;
    });
  }

  async function updateEntity<C extends BusinessCollection>(
    collection: C,
    id: string,
    patch: EntityInput<C>,
    notes?: string,
  ): Promise<CollectionRecords[C]> {
    return change(rowsOf(collection, changedRows(id, patch)), async () => {
      const previous = await adapter.getById(collection, id);
      const updated = await adapter.update(collection, id, patch as RecordInput<C>);
      await logAudit('update', collection, id, entityLabelOf(previous, id), notes, previous, updated);
      return updated;
    });
  }

  /** Archive and restore: the adapter's operation of the same name, audited with the status it leaves. */
  async function changeArchiveState(
    action: 'archive' | 'restore',
    status: string,
    collection: BusinessCollection,
    id: string,
    notes?: string,
  ): Promise<void> {
    await change(rowsOf(collection, [{ id, how: 'changed' }]), async () => {
      const previous = await adapter.getById(collection, id);
      await adapter[action](collection, id);
      const next = previous ? { ...previous, status } : undefined;
      await logAudit(action, collection, id, entityLabelOf(previous, id), notes, previous, next);
    });
  }

  const archiveEntity = (collection: BusinessCollection, id: string, notes?: string) =>
    changeArchiveState('archive', 'archived', collection, id, notes);
  const restoreEntity = (collection: BusinessCollection, id: string, notes?: string) =>
    changeArchiveState('restore', 'active', collection, id, notes);

  async function deleteEntityPermanently(collection: BusinessCollection, id: string, notes?: string): Promise<void> {
    await change(rowsOf(collection, [{ id, how: 'deleted' }]), async () => {
      const previous = await adapter.getById(collection, id);
      await adapter.deletePermanently(collection, id);
      await logAudit('delete', collection, id, entityLabelOf(previous, id), notes, previous);
    });
  }

  async function bulkCreateEntities<C extends BusinessCollection>(
    collection: C,
    records: ReadonlyArray<EntityInput<C>>,
    notes?: string,
  ): Promise<number> {
    if (records.length === 0) return 0;
    return change(rowsOf(collection, 'whole'), async () => {
      const count = await adapter.bulkCreate(collection, records as ReadonlyArray<RecordInput<C>>);
      await logAudit('create', collection, `bulk-${Date.now()}`, T.bulkCreateLabel(records.length), notes, undefined, { count });
      return count;
    });
  }

  async function bulkDeleteEntitiesPermanently(
    collection: BusinessCollection,
    ids: readonly string[],
    notes?: string,
  ): Promise<number> {
    if (ids.length === 0) return 0;
    return change(rowsOf(collection, ids.map((id) => ({ id, how: 'deleted' }))), async () => {
      const count = await adapter.bulkDeletePermanently(collection, ids);
      await logAudit('delete', collection, `bulk-${Date.now()}`, T.bulkDeleteLabel(ids.length), notes, { ids: [...ids] });
      return count;
    });
  }

  async function applyChanges(changes: readonly EntityChange[]): Promise<void> {
    if (changes.length === 0) return;
    const written = new Map<BusinessCollection, RowChange[] | 'whole'>([['auditLogs', 'whole']]);
    for (const item of changes) {
      const rows =
        item.kind === 'create'
          ? [{ id: nonEmptyText(item.record.id) ?? nonEmptyText(item.record.code) ?? '', how: 'written' as const }]
          : changedRows(item.id, item.patch);
      const known = written.get(item.collection);
      written.set(item.collection, known === 'whole' || rows === 'whole' ? 'whole' : [...(known ?? []), ...rows]);
    }
    await change(written, () => writeTogether(changes));
  }

  async function writeTogether(changes: readonly EntityChange[]): Promise<void> {
    const writes: WriteChange[] = [];
    const audits: WriteChange[] = [];
    for (const change of changes) {
      if (change.kind === 'create') {
        const id = nonEmptyText(change.record.id) ?? nonEmptyText(change.record.code) ?? '';
        writes.push({ kind: 'create', collection: change.collection, record: change.record });
        audits.push(auditChange('create', change.collection, id, entityLabelOf(change.record, id), change.notes, undefined, change.record));
        continue;
      }
      const previous = await adapter.getById(change.collection, change.id);
      writes.push({ kind: 'update', collection: change.collection, id: change.id, patch: change.patch });
      const next = previous ? { ...previous, ...change.patch } : change.patch;
      audits.push(auditChange('update', change.collection, change.id, entityLabelOf(previous, change.id), change.notes, previous, next));
    }
    await adapter.writeAll([...writes, ...audits]);
  }

  function auditChange(...args: Parameters<LogAudit>): WriteChange {
    return { kind: 'create', collection: 'auditLogs', record: auditRecord(...args) };
  }

  // ------------------------------------------------------------- link counts

  const LINKED_TABLES = [
    ['customerServices', 'services'],
    ['financialObligations', 'obligations'],
    ['paymentsReceived', 'payments'],
    ['tasks', 'tasks'],
    ['communicationLogs', 'logs'],
    ['companyPayables', 'payables'],
  ] as const satisfies ReadonlyArray<readonly [BusinessCollection, keyof CustomerLinkCounts]>;

  async function getCustomerLinkCounts(): Promise<Map<string, CustomerLinkCounts>> {
    const counts = new Map<string, CustomerLinkCounts>();
    const add = (customerId: string, field: keyof CustomerLinkCounts, count: number) => {
      let entry = counts.get(customerId);
      if (!entry) {
        entry = { services: 0, obligations: 0, payments: 0, tasks: 0, logs: 0, payables: 0 };
        counts.set(customerId, entry);
      }
      entry[field] += count;
    };
    for (const [collection, field] of LINKED_TABLES) {
      // Counted by storage where it can: the tables need not cross the bridge whole.
      if (adapter.countByCustomer) {
        for (const [customerId, count] of await adapter.countByCustomer(collection)) add(customerId, field, count);
        continue;
      }
      for (const row of await adapter.getAll(collection)) {
        const customerId = nonEmptyText((row as { customerId?: unknown }).customerId);
        if (customerId !== undefined) add(customerId, field, 1);
      }
    }
    return counts;
  }

  async function getLinkedCustomerIds(): Promise<Set<string>> {
    return new Set((await getCustomerLinkCounts()).keys());
  }

  function upToDateLists<C extends BusinessCollection>(collections: readonly C[]): Pick<BusinessLists, C> | undefined {
    if (!collections.every((name) => !behind.has(name) && (underWay.get(name)?.size ?? 0) === 0)) return undefined;
    return Object.fromEntries(collections.map((name) => [name, state[name]])) as Pick<BusinessLists, C>;
  }

  // ------------------------------------------------------- notification scan

  // Scans run one after another, each over the store's lists, which hold what
  // the scan before wrote (it reloads them before the next one starts). What a
  // scan finds is checked against the reminders as stored before anything is
  // written: a list in memory that missed a change never makes a reminder twice.
  const queueScan = oneAtATime((silent: boolean, reportFailure: boolean) => runScan(silent, reportFailure));
  const triggerNotificationScan = (silent: boolean = false): Promise<void> => queueScan(silent, true);

  /** The inputs of the last scan that found nothing: the same lists on the same day find nothing again. */
  let settledInputs: readonly unknown[] | undefined;

  async function runScan(silent: boolean, reportFailure: boolean): Promise<void> {
    let written = 0;
    try {
      const inputs = scanInputsOf(state);
      let found: ScanFindings = NOTHING_FOUND;
      if (!sameInputs(inputs, settledInputs)) {
        found = await scanOver(state, state.notificationInstances);
        if (found.made.length + found.stale.length > 0) {
          // Checked against the reminders as stored, so none is made or archived twice.
          await adapter.initialize();
          const stored = markUnchanging(await adapter.getAll('notificationInstances'));
          const inMemory = found;
          found = await scanOver(state, stored);
          // The list in memory was behind storage: bring it up to date.
          if (found.made.length + found.stale.length < inMemory.made.length + inMemory.stale.length) await reload(['notificationInstances']);
        }
        if (found.unknown.length > 0) {
          console.warn('Message templates use placeholders that are left out:', found.unknown.map((name) => `{{${name}}}`).join(', '));
        }
      }
      const { made, stale, titles } = found;
      if (made.length + stale.length === 0) {
        settledInputs = inputs;
        if (!silent) toast(T.TEXT_SCAN_NOTHING_NEW, 'success');
        return;
      }
      // Reminders whose debt is settled or whose subscription went on are archived first.
      const writes: Array<[WriteChange, WriteChange]> = [
        ...stale.map(({ id, reason }): [WriteChange, WriteChange] => [
          { kind: 'update', collection: 'notificationInstances', id, patch: { status: 'cancelled' } },
          auditChange('update', 'notificationInstances', id, titles.get(id) ?? id, closingNote(reason)),
        ]),
        ...made.map((instance): [WriteChange, WriteChange] => [
          { kind: 'create', collection: 'notificationInstances', record: { ...instance } },
          auditChange('create', 'notificationInstances', instance.id, instance.title, T.SCAN_AUDIT_NOTE),
        ]),
      ];
      const rows: RowChange[] = [
        ...stale.map(({ id }): RowChange => ({ id, how: 'changed' })),
        ...made.map((instance): RowChange => ({ id: instance.id, how: 'written' })),
      ];
      const scanWrites: Written = new Map<BusinessCollection, RowChange[] | 'whole'>([['notificationInstances', rows], ['auditLogs', 'whole']]);
      await change(scanWrites, async () => {
        // Each reminder with its audit row; a few hundred to a transaction, so a
        // failure keeps the batches written before it.
        for (let from = 0; from < writes.length; from += SCAN_WRITE_BATCH) {
          const batch = writes.slice(from, from + SCAN_WRITE_BATCH);
          await adapter.writeAll([...batch.map(([row]) => row), ...batch.map(([, audit]) => audit)]);
          written += batch.length;
        }
      }, SCAN_KEYS_CHECKED);
      if (!silent) toast(made.length > 0 ? T.scanFoundText(made.length) : T.TEXT_SCAN_NOTHING_NEW, made.length > 0 ? 'info' : 'success');
    } catch (error) {
      console.error('Scan notification rule failed', error);
      if (reportFailure) toast(T.TEXT_SCAN_FAILED, 'error');
      // What was written before the failure stays; show it.
      if (written > 0) await reload(SCAN_WRITES);
    }
  }

  // ----------------------------------------------------------- factory reset

  /** The reset as one document: every business list emptied or replaced, in one transaction. */
  function factoryResetDocument(): BackupDocument {
    const time = Date.now();
    const now = new Date(time).toISOString();
    const data: Record<string, Record<string, unknown>[]> = Object.fromEntries(BUSINESS_COLLECTIONS.map((name) => [name, []]));
    data.currencies = FACTORY_CURRENCIES.map((row) => ({ ...row }));
    data.notificationRules = FACTORY_RULES.map((row) => ({ ...row }));
    data.messageTemplates = factoryTemplates(now).map((row) => ({ ...row }));
    data.auditLogs = [{ ...wipeAuditRow(time, now) }];
    const recordCounts = Object.fromEntries(Object.entries(data).map(([name, rows]) => [name, rows.length]));
    return { appName: 'Zelvora', appVersion: state.appVersion, schemaVersion: '1.0', exportedAt: now, recordCounts, checksum: '', data };
  }

  async function clearDemoDataAndStartFresh(): Promise<boolean> {
    setState({ loading: true });
    try {
      await adapter.initialize();
      // Deleting and re-creating in one import keeps the data whole when anything fails;
      // users and settings are not in the document and stay as they are.
      await adapter.importAll(factoryResetDocument());
      toast(T.TEXT_WIPE_DONE, 'success');
      await refreshAllData();
      return true;
    } catch (error) {
      console.error('Wipe failed', error);
      toast(T.TEXT_WIPE_FAILED, 'error');
      return false;
    } finally {
      setState({ loading: false });
    }
  }

  // ------------------------------------------------------ demonstration data

  async function loadAleppoDemoScenario(): Promise<void> {
    setState({ loading: true });
    try {
      await deps.invoke('load_demo_scenario');
      toast(T.TEXT_SCENARIO_DONE, 'success');
      await refreshAllData();
      await triggerNotificationScan(true);
    } catch (error) {
      console.error('Failed to load Aleppo demo scenario', error);
      toast(T.scenarioFailureText(errorText(error)), 'error');
    } finally {
      setState({ loading: false });
    }
  }

  // ------------------------------------------------------------ backup files

  const backupStore: BackupStore = {
    adapter,
    logAudit,
    refreshAllData,
    showToast: toast,
    setLoading: (loading) => setState({ loading }),
    inDesktopHost: deps.inDesktopHost,
  };

  // --------------------------------------------------------------- start-up

  const news: NewsMembers = createNewsMembers({
    adapter,
    getState,
    setState,
    inDesktopHost: deps.inDesktopHost,
    invoke: (cmd, args) => deps.invoke(cmd, args),
    fetchNewsFeed: () => deps.fetchNewsFeed(),
    runUpdateCheck: () => deps.runUpdateCheck(),
  });

  let started: Promise<void> | undefined;

  function start(): Promise<void> {
    started ??= runStartup();
    return started;
  }

  async function runStartup(): Promise<void> {
    setState({ loading: true });
    let failed = false;
    try {
      await adapter.initialize();
      // Only whether there is a customer at all: the lists are read once the splash shows.
      const hasCustomers = adapter.hasRows ? await adapter.hasRows('customers') : (await adapter.getAll('customers')).length > 0;
      if (!hasCustomers) {
        await deps.seedDemoData(adapter, { inDesktopHost: deps.inDesktopHost });
        toast(T.TEXT_WELCOME_SEEDED, 'success');
      }
      // The splash and the login need none of the lists: they show while the lists load.
      setState({ opened: true });
      await refreshAllData();
      await news.loadNewsCache();
      // Background work: each one ignores its own failure.
      void news.fetchNews().catch(() => undefined);
      void news.detectRuntime().catch(() => undefined);
      void news.checkForUpdates().catch(() => undefined);
    } catch (error) {
      console.error('Database initialization failed', error);
      const backend = deps.backendName ?? (globalThis as { __STORAGE_BACKEND__?: string }).__STORAGE_BACKEND__;
      toast(T.startupFailureText(backend, errorText(error)), 'error');
      failed = true;
    }
    setState({ loading: false, opened: true });
    // Once per page life, also after a failed start (that failure is the
    // start-up's own and already on screen). Nothing on screen waits for it.
    await queueScan(true, !failed);
  }

  const operations: AppOperations = {
    refreshAllData,
    logAudit,
    createEntity,
    updateEntity,
    archiveEntity,
    restoreEntity,
    deleteEntityPermanently,
    bulkCreateEntities,
    applyChanges,
    bulkDeleteEntitiesPermanently,
    getCustomerLinkCounts,
    getLinkedCustomerIds,
    upToDateLists,
    triggerNotificationScan,
    clearDemoDataAndStartFresh,
    loadAleppoDemoScenario,
    exportBackup: () => deps.exportBackup(backupStore),
    importBackup: (fileText: string) => deps.importBackup(backupStore, fileText),
    ...news,
  };

  return { getState, subscribe, operations, start };
}

/** The state and the operations as one value, as `useApp` answers it. */
export function contextValueOf(state: AppState, operations: AppOperations): AppContextValue {
  return { ...state, ...operations };
}
