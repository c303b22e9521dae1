// The page's one in-memory copy of the business data and its one way of changing
// it. Plain TypeScript, so it runs (and is tested) without a page; `AppProvider`
// puts it into React.
import type { BackupStore } from '../backup/backupFile';
import { auditId } from '../ids';
import type { NewsFeed, UpdateCheckResult } from '../news/types';
import { generateNotifications } from '../rules/notifications';
import type { RecordInput, StorageAdapter, WriteChange } from '../storage/adapter';
import {
  BUSINESS_COLLECTIONS,
  type BackupDocument,
  type BusinessCollection,
  type CollectionRecords,
  type LogAudit,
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

/** What a notification scan writes. */
const SCAN_WRITES: readonly BusinessCollection[] = ['notificationInstances', 'auditLogs'];

const SCANNED_SERVICE_STATUSES: ReadonlySet<unknown> = new Set(['active', 'in_progress', 'expired']);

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
        if ((newestApplied.get(name) ?? 0) > ticket) return;
        newestApplied.set(name, ticket);
        patch[name] = results[i];
      });
      if (Object.keys(patch).length > 0) setState(patch as Partial<AppState>);
    } catch (error) {
      console.error('Failed to load database content', error);
      toast(T.TEXT_RELOAD_FAILED, 'error');
    }
  }

  const refreshAllData = (): Promise<void> => reload(BUSINESS_COLLECTIONS);

  /** After a change: the list it wrote and the audit rows. */
  const reloadChanged = (collection: BusinessCollection): Promise<void> => reload([...new Set([collection, 'auditLogs' as const])]);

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
    const stored = await adapter.create(collection, fields);
    await logAudit('create', collection, id, entityLabelOf(stored, id), notes, undefined, stored);
    await reloadChanged(collection);
    return stored;
  }

  async function updateEntity<C extends BusinessCollection>(
    collection: C,
    id: string,
    patch: EntityInput<C>,
    notes?: string,
  ): Promise<CollectionRecords[C]> {
    const previous = await adapter.getById(collection, id);
    const updated = await adapter.update(collection, id, patch as RecordInput<C>);
    await logAudit('update', collection, id, entityLabelOf(previous, id), notes, previous, updated);
    await reloadChanged(collection);
    return updated;
  }

  /** Archive and restore: the adapter's operation of the same name, audited with the status it leaves. */
  async function changeArchiveState(
    action: 'archive' | 'restore',
    status: string,
    collection: BusinessCollection,
    id: string,
    notes?: string,
  ): Promise<void> {
    const previous = await adapter.getById(collection, id);
    await adapter[action](collection, id);
    const next = previous ? { ...previous, status } : undefined;
    await logAudit(action, collection, id, entityLabelOf(previous, id), notes, previous, next);
    await reloadChanged(collection);
  }

  const archiveEntity = (collection: BusinessCollection, id: string, notes?: string) =>
    changeArchiveState('archive', 'archived', collection, id, notes);
  const restoreEntity = (collection: BusinessCollection, id: string, notes?: string) =>
    changeArchiveState('restore', 'active', collection, id, notes);

  async function deleteEntityPermanently(collection: BusinessCollection, id: string, notes?: string): Promise<void> {
    const previous = await adapter.getById(collection, id);
    await adapter.deletePermanently(collection, id);
    await logAudit('delete', collection, id, entityLabelOf(previous, id), notes, previous);
    await reloadChanged(collection);
  }

  async function bulkCreateEntities<C extends BusinessCollection>(
    collection: C,
    records: ReadonlyArray<EntityInput<C>>,
    notes?: string,
  ): Promise<number> {
    if (records.length === 0) return 0;
    const count = await adapter.bulkCreate(collection, records as ReadonlyArray<RecordInput<C>>);
    await logAudit('create', collection, `bulk-${Date.now()}`, T.bulkCreateLabel(records.length), notes, undefined, { count });
    await reloadChanged(collection);
    return count;
  }

  async function bulkDeleteEntitiesPermanently(
    collection: BusinessCollection,
    ids: readonly string[],
    notes?: string,
  ): Promise<number> {
    if (ids.length === 0) return 0;
    const count = await adapter.bulkDeletePermanently(collection, ids);
    await logAudit('delete', collection, `bulk-${Date.now()}`, T.bulkDeleteLabel(ids.length), notes, { ids: [...ids] });
    await reloadChanged(collection);
    return count;
  }

  async function applyChanges(changes: readonly EntityChange[]): Promise<void> {
    if (changes.length === 0) return;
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
    await reload([...new Set<BusinessCollection>([...changes.map((change) => change.collection), 'auditLogs'])]);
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
    for (const [collection, field] of LINKED_TABLES) {
      const rows = await adapter.getAll(collection);
      for (const row of rows) {
        const customerId = nonEmptyText((row as { customerId?: unknown }).customerId);
        if (customerId === undefined) continue;
        let entry = counts.get(customerId);
        if (!entry) {
          entry = { services: 0, obligations: 0, payments: 0, tasks: 0, logs: 0, payables: 0 };
          counts.set(customerId, entry);
        }
        entry[field] += 1;
      }
    }
    return counts;
  }

  async function getLinkedCustomerIds(): Promise<Set<string>> {
    return new Set((await getCustomerLinkCounts()).keys());
  }

  // ------------------------------------------------------- notification scan

  // Scans run one after another, each on lists read fresh from storage, so a
  // reminder written (or completed) by an earlier scan is always seen.
  const queueScan = oneAtATime((silent: boolean, reportFailure: boolean) => runScan(silent, reportFailure));
  const triggerNotificationScan = (silent: boolean = false): Promise<void> => queueScan(silent, true);

  async function runScan(silent: boolean, reportFailure: boolean): Promise<void> {
    let written = 0;
    try {
      await adapter.initialize();
      const [customers, services, definitions, obligations, rules, instances, templates, currencies] = await Promise.all([
        adapter.getAll('customers'),
        adapter.getAll('customerServices'),
        adapter.getAll('serviceDefinitions'),
        adapter.getAll('financialObligations'),
        adapter.getAll('notificationRules'),
        adapter.getAll('notificationInstances'),
        adapter.getAll('messageTemplates'),
        adapter.getAll('currencies'),
      ]);
      const { newNotifications } = generateNotifications(
        customers.filter((customer) => customer.status === 'active'),
        services.filter((service) => SCANNED_SERVICE_STATUSES.has(service.status)),
        definitions,
        obligations,
        rules,
        instances,
        templates,
        currencies,
      );
      for (const instance of newNotifications) {
        await adapter.create('notificationInstances', { ...instance } as RecordInput<'notificationInstances'>);
        written += 1;
        await logAudit('create', 'notificationInstances', instance.id, instance.title, T.SCAN_AUDIT_NOTE);
      }
      if (written > 0) {
        if (!silent) toast(T.scanFoundText(written), 'info');
        await reload(SCAN_WRITES);
      } else if (!silent) {
        toast(T.TEXT_SCAN_NOTHING_NEW, 'success');
      }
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
      const customers = await adapter.getAll('customers');
      if (customers.length === 0) {
        await deps.seedDemoData(adapter, { inDesktopHost: deps.inDesktopHost });
        toast(T.TEXT_WELCOME_SEEDED, 'success');
      }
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
    } finally {
      setState({ loading: false });
    }
    // Once per page life, also after a failed start; that one's failure is the
    // start-up's own and already on screen.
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
