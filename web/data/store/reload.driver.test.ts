// After every kind of change the store's lists must be exactly what a fresh
// full read of storage gives, although a change re-reads only what it wrote.
// Random sequences of changes run on the real bridge (the headless driver and
// a SQLite file) and on the browser's storage; after each step the store is
// compared with a full read made directly through the adapter.
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { exportBackup, importBackup } from '../backup/backupFile';
import { seedDemoData } from '../demo/seed';
import type { StorageAdapter } from '../storage/adapter';
import { IndexedDbStorageAdapter } from '../storage/indexedDbAdapter';
import { customer, obligation, payment, service } from '../testing/records';
import { driverAdapter, findDriver, startDriverHost, type DriverHost } from '../testing/driverHost';
import type { BusinessCollection } from '../types';
import type { EntityChange } from './appContext';
import { AUDIT_ROWS_KEPT, BUSINESS_COLLECTIONS, createAppStore, sortAuditNewestFirst, type AppStore } from './appStore';

const driver = findDriver();
const STAMP = '2025-01-01T00:00:00.000Z';
const STEPS = 60;

interface Backend {
  adapter: StorageAdapter;
  /** A second adapter on the same data, for the comparison read. */
  fresh(): StorageAdapter;
  inDesktopHost: boolean;
  close(): Promise<void>;
}

let opened: Backend | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
  vi.restoreAllMocks();
});

const BACKENDS: Array<[string, () => Backend | undefined]> = [
  [
    'the SQL bridge (zelvora-ipc)',
    () => {
      if (!driver) return undefined;
      const host: DriverHost = startDriverHost(driver);
      return { adapter: driverAdapter(host), fresh: () => driverAdapter(host), inDesktopHost: true, close: () => host.close() };
    },
  ],
  [
    'the browser storage (IndexedDB)',
    () => {
      const factory = new IDBFactory();
      const adapter = new IndexedDbStorageAdapter({ factory, name: 'reload-test' });
      return {
        adapter,
        fresh: () => new IndexedDbStorageAdapter({ factory, name: 'reload-test' }),
        inDesktopHost: false,
        close: async () => adapter.close(),
      };
    },
  ],
];

function storeOver(backend: Backend): AppStore {
  return createAppStore({
    adapter: backend.adapter,
    showToast: (message, type) => {
      if (type === 'error') throw new Error(`unexpected error toast: ${message}`);
    },
    inDesktopHost: backend.inDesktopHost,
    backendName: backend.inDesktopHost ? 'IPC/SQLite' : 'IndexedDB',
    invoke: async () => null,
    seedDemoData,
    fetchNewsFeed: async () => undefined,
    runUpdateCheck: async () => ({ kind: 'up-to-date' }),
    exportBackup,
    importBackup,
  });
}

/** The eighteen lists as a full read gives them, audit rows cut to the newest the store keeps. */
async function fullRead(adapter: StorageAdapter): Promise<Record<string, unknown[]>> {
  await adapter.initialize();
  const lists: Record<string, unknown[]> = {};
  for (const name of BUSINESS_COLLECTIONS) lists[name] = await adapter.getAll(name);
  lists.auditLogs = sortAuditNewestFirst(lists.auditLogs as Array<{ timestamp?: unknown }>).slice(0, AUDIT_ROWS_KEPT);
  return lists;
}

function listsOf(store: AppStore): Record<string, unknown[]> {
  const state = store.getState();
  return Object.fromEntries(BUSINESS_COLLECTIONS.map((name) => [name, state[name]]));
}

/** A small seeded generator, so a failing sequence can be replayed. */
function generator(seed: number) {
  let s = seed;
  const next = () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
  return { next, pick: <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)]! };
}

type Row = Record<string, unknown>;
const row = (record: object): Row => ({ ...record });

/** Records each collection of the sequence accepts on both kinds of storage. */
const MAKERS = {
  customers: (n: number): Row => row(customer(`cust-r${n}`, { customerCode: `R-${n}`, name: `عميل ${n}` })),
  customerServices: (n: number): Row => row(service(`cs-r${n}`, { customerId: 'cust-1', endDate: '2025-01-05' })),
  financialObligations: (n: number): Row => row(obligation(`ob-r${n}`, { customerId: 'cust-1', dueDate: '2025-01-02' })),
  paymentsReceived: (n: number): Row => row(payment(`pay-r${n}`, { customerId: 'cust-1' })),
  tasks: (n: number): Row => ({
    id: `task-r${n}`, title: `مهمة ${n}`, customerId: 'cust-1', priority: 'normal', status: 'new', progress: 0,
    startDate: '2025-01-01', dueDate: '2025-02-01', createdAt: STAMP, updatedAt: STAMP,
  }),
  currencies: (n: number): Row => ({ code: `X${n}`, nameArabic: `عملة ${n}`, nameEnglish: `Coin ${n}`, symbol: 'x', precision: 2 }),
} satisfies Partial<Record<BusinessCollection, (n: number) => Row>>;

type Written = keyof typeof MAKERS;
/** A free text column of each, for replacements and updates. */
const EDITED: Record<Written, string> = {
  customers: 'notes', customerServices: 'internalNotes', financialObligations: 'notes', paymentsReceived: 'notes',
  tasks: 'notes', currencies: 'symbol',
};
const WRITTEN = Object.keys(MAKERS) as Written[];
/** The tables with an archive state. */
const ARCHIVABLE: Written[] = ['customers', 'customerServices'];
const KINDS = ['create', 'replace', 'update', 'archive', 'restore', 'delete', 'bulkCreate', 'bulkDelete', 'scan', 'together'] as const;

/** More audit rows than the store keeps, some sharing one timestamp, so the cut and its ties are exercised. */
function oldAuditRows(): Row[] {
  return Array.from({ length: AUDIT_ROWS_KEPT + 40 }, (_, i) => ({
    id: `audit-old-${String(i).padStart(4, '0')}`, action: 'update', entityType: 'customers', entityId: 'cust-1',
    entityLabel: 'قديم', previousData: '', newData: '', notes: '',
    timestamp: new Date(Date.UTC(2024, 0, 1, 0, 0, Math.floor(i / 3))).toISOString(),
  }));
}

describe.each(BACKENDS)('the store after each change equals a full read, on %s', (_name, open) => {
  test.each([1, 2, 3])('random sequence %i', async (seed) => {
    const backend = open();
    if (!backend) return; // the native driver is not built
    opened = backend;
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const store = storeOver(backend);
    await store.start();
    await backend.adapter.bulkCreate('auditLogs', oldAuditRows());
    await store.operations.refreshAllData();
    const reference = backend.fresh();
    expect(listsOf(store)).toEqual(await fullRead(reference));

    const random = generator(seed);
    const ops = store.operations;
    let made = 0;
    const idsOf = (collection: Written): string[] =>
      (store.getState()[collection] as unknown as Row[]).map((row) => String(row.id)).filter((id) => id.includes('-r') || id.startsWith('X'));

    for (let step = 0; step < STEPS; step++) {
      const kind = random.pick(KINDS);
      const collection = random.pick(kind === 'archive' || kind === 'restore' ? ARCHIVABLE : WRITTEN);
      const ids = idsOf(collection);
      const someId = ids.length > 0 ? random.pick(ids) : undefined;
      const label = `step ${step}: ${kind} ${collection} ${someId ?? ''}`;
      switch (kind) {
        case 'create':
          await ops.createEntity(collection, MAKERS[collection](made++) as never, 'إضافة');
          break;
        case 'replace': {
          // Writing an existing key replaces the row (the SQL bridge moves it to the end of the table).
          if (!someId) continue;
          const current = (store.getState()[collection] as unknown as Row[]).find((row) => row.id === someId)!;
          const { archivedAt: _archivedAt, ...rest } = current;
          await ops.createEntity(collection, { ...rest, [EDITED[collection]]: `استبدال ${step}` } as never);
          break;
        }
        case 'update':
          if (!someId) continue;
          await ops.updateEntity(collection, someId, { [EDITED[collection]]: `تعديل ${step}` } as never);
          break;
        case 'archive':
        case 'restore':
          if (!someId) continue;
          await ops[kind === 'archive' ? 'archiveEntity' : 'restoreEntity'](collection, someId);
          break;
        case 'delete':
          await ops.deleteEntityPermanently(collection, someId ?? 'nobody');
          break;
        case 'bulkCreate': {
          const count = 1 + Math.floor(random.next() * 5);
          await ops.bulkCreateEntities(collection, Array.from({ length: count }, () => MAKERS[collection](made++)) as never);
          break;
        }
        case 'bulkDelete':
          await ops.bulkDeleteEntitiesPermanently(collection, [...ids.filter(() => random.next() < 0.4), 'nobody']);
          break;
        case 'scan':
          // Writes reminders and their audit rows into two collections at once.
          await ops.createEntity('customerServices', MAKERS.customerServices(made++) as never);
          await ops.triggerNotificationScan(true);
          break;
        case 'together': {
          // A payment, its allocation and the obligation's new status, written in one go.
          const received = MAKERS.paymentsReceived(made++);
          const obligations = idsOf('financialObligations');
          const changes: EntityChange[] = [{ kind: 'create', collection: 'paymentsReceived', record: received, notes: 'دفعة' }];
          if (obligations.length > 0) {
            const target = random.pick(obligations);
            changes.push(
              { kind: 'create', collection: 'paymentAllocations', record: { id: `alloc-r${made++}`, paymentId: received.id, obligationId: target, allocatedAmountMinor: 500, allocationDate: '2025-03-05', createdAt: STAMP } },
              { kind: 'update', collection: 'financialObligations', id: target, patch: { status: 'partially_paid' } },
            );
          }
          await ops.applyChanges(changes);
          break;
        }
      }
      expect(listsOf(store), label).toEqual(await fullRead(reference));
    }
  }, 120_000);
});
