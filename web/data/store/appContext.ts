// The value `useApp` answers: the store's state and every operation on it.
// Screens read these lists and change business records only through these
// operations; users and settings go through `appStorage` directly.
import type { HostUpdate } from '../host';
import type { NewsItem, UpdateCheckOutcome, UpdateInfo } from '../news/types';
import type { BusinessCollection, CollectionRecords, LogAudit } from '../types';

/** The eighteen business collections, in load order; `auditLogs` holds only the newest rows, newest first. */
export type BusinessLists = { [C in BusinessCollection]: CollectionRecords[C][] };

export interface NewsState {
  newsItems: NewsItem[];
  newsUpdatedAt: string;
  newsUnread: boolean;
  newsOpen: boolean;
}

export interface RuntimeState {
  isPortable: boolean;
  appVersion: string;
  updateAvailable: UpdateInfo | null;
  /** The update facility's own object for the offer, kept for `installUpdate`. */
  updateRaw: HostUpdate | null;
  updateOpen: boolean;
  /** The offered version the user chose to skip; empty when none. */
  updateDismissedVersion: string;
}

export interface AppState extends BusinessLists, NewsState, RuntimeState {
  /** True during start-up, a factory reset, the demonstration scenario and a backup import. */
  loading: boolean;
  /**
   * Storage is open and the first start's data written: the splash and the login
   * may show, while the lists may still be on their way (`loading`).
   */
  opened: boolean;
}

/** Rows naming one customer id, per table (every status counts). */
export interface CustomerLinkCounts {
  services: number;
  obligations: number;
  payments: number;
  tasks: number;
  logs: number;
  payables: number;
}

/** A record (or patch) as pages pass it: the table's columns, any of them left out. */
export type EntityInput<C extends BusinessCollection> = Partial<CollectionRecords[C]>;

/** One row of a change that must be saved together with others, with its audit note. */
export type EntityChange = (
  | { kind: 'create'; collection: BusinessCollection; record: Record<string, unknown> }
  | { kind: 'update'; collection: BusinessCollection; id: string; patch: Record<string, unknown> }
) & { notes?: string };

export interface AppOperations {
  /** Reloads the eighteen lists; a failure shows a toast and keeps the old lists. */
  refreshAllData(): Promise<void>;
  logAudit: LogAudit;

  // Change operations: write, one audit row, reload of the list written and the audit rows.
  // Adapter errors reach the caller unchanged.
  createEntity<C extends BusinessCollection>(
    collection: C,
    record: EntityInput<C>,
    notes?: string,
  ): Promise<CollectionRecords[C]>;
  updateEntity<C extends BusinessCollection>(
    collection: C,
    id: string,
    patch: EntityInput<C>,
    notes?: string,
  ): Promise<CollectionRecords[C]>;
  archiveEntity(collection: BusinessCollection, id: string, notes?: string): Promise<void>;
  restoreEntity(collection: BusinessCollection, id: string, notes?: string): Promise<void>;
  deleteEntityPermanently(collection: BusinessCollection, id: string, notes?: string): Promise<void>;
  /** One transaction, one audit row; answers the number of rows written (0 for an empty list). */
  bulkCreateEntities<C extends BusinessCollection>(
    collection: C,
    records: ReadonlyArray<EntityInput<C>>,
    notes?: string,
  ): Promise<number>;
  /** One transaction, one audit row; answers the number of rows deleted (0 for an empty list). */
  bulkDeleteEntitiesPermanently(collection: BusinessCollection, ids: readonly string[], notes?: string): Promise<number>;

  /**
   * Saves rows that belong together (a payment and its allocations, a message and
   * its reminder's status) with one audit row each, in one transaction: a failure
   * saves nothing, so a retry never writes twice. Then reloads.
   */
  applyChanges(changes: readonly EntityChange[]): Promise<void>;

  /** Read fresh from storage: customer id → rows naming it. Only ids named at least once. */
  getCustomerLinkCounts(): Promise<Map<string, CustomerLinkCounts>>;
  /** The key set of `getCustomerLinkCounts`. */
  getLinkedCustomerIds(): Promise<Set<string>>;
  /**
   * The lists in memory now, when they hold everything storage holds for these
   * collections (no change of them under way, their last read did not fail); else undefined.
   */
  upToDateLists<C extends BusinessCollection>(collections: readonly C[]): Pick<BusinessLists, C> | undefined;
  /** Creates the reminders that are due and new; reports through toasts unless silent. */
  triggerNotificationScan(silent?: boolean): Promise<void>;

  /** Factory reset: true when it succeeded, false when it failed (after its toast). */
  clearDemoDataAndStartFresh(): Promise<boolean>;
  /** Replaces the data by the demonstration scenario; reports through toasts. */
  loadAleppoDemoScenario(): Promise<void>;

  /** The whole-database document as JSON text (two-space indent); fails after its own toast. */
  exportBackup(): Promise<string>;
  /** true when the file's data replaced the current data; never fails. */
  importBackup(fileText: string): Promise<boolean>;

  // News and updates; none of these fails towards its caller.
  loadNewsCache(): Promise<void>;
  /** true when a new feed was fetched and stored. */
  fetchNews(force?: boolean): Promise<boolean>;
  openNews(): void;
  markNewsRead(): Promise<void>;
  closeNews(): void;
  detectRuntime(): Promise<void>;
  checkForUpdates(force?: boolean): Promise<UpdateCheckOutcome>;
  openUpdate(): void;
  closeUpdate(): void;
  dismissUpdate(): Promise<void>;
}

export type AppContextValue = AppState & AppOperations;

export const USE_APP_OUTSIDE_PROVIDER = 'useApp must be used within an AppProvider';
