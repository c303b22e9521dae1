// The store as it runs in a plain browser: the IndexedDB storage (over
// fake-indexeddb) and the real demonstration seed.
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { exportBackup, importBackup } from '../backup/backupFile';
import { seedDemoData } from '../demo/seed';
import { IndexedDbStorageAdapter } from '../storage/indexedDbAdapter';
import type { ShownToast } from '../testing/storeHarness';
import { createAppStore, type AppStore } from './appStore';

let factory: IDBFactory;
let toasts: ShownToast[];

function pageStore(): { store: AppStore; storage: IndexedDbStorageAdapter } {
  const storage = new IndexedDbStorageAdapter({ factory });
  const store = createAppStore({
    adapter: storage,
    showToast: (message, type, duration) => void toasts.push({ message, type, duration }),
    inDesktopHost: false,
    backendName: 'IndexedDB',
    invoke: async () => Promise.reject('The desktop host is not available on this page.'),
    seedDemoData,
    fetchNewsFeed: async () => undefined,
    runUpdateCheck: async () => ({ kind: 'failed', reason: 'browser' }),
    exportBackup,
    importBackup,
  });
  return { store, storage };
}

beforeEach(() => {
  factory = new IDBFactory();
  toasts = [];
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('the store in a plain browser', () => {
  test('first start seeds the demonstration data and the silent scan reminds its due services and obligations', async () => {
    const { store, storage } = pageStore();
    await store.start();

    const state = store.getState();
    expect(toasts).toEqual([{ message: 'أهلاً بك! تم تحميل البيانات التجريبية العربية بنجاح.', type: 'success', duration: undefined }]);
    expect(state.customers).toHaveLength(4);
    expect(state.currencies.map((c) => c.id)).toEqual(['SYP', 'USD']);
    const reminded = state.notificationInstances.map((n) => n.entityId).sort();
    expect(reminded).toEqual(['cs-campaign-1', 'cs-domain-1', 'cs-hosting-1', 'ob-dom-1', 'ob-webdev-setup']);
    const audits = await storage.getAll('auditLogs');
    expect(audits.filter((a) => a.entityType === 'notificationInstances')).toHaveLength(5);
    expect(audits.filter((a) => a.entityId === 'seed')).toHaveLength(1);
    expect(state.auditLogs).toHaveLength(6);
  });

  test('after a factory reset exactly its defaults remain, and the next start seeds again', async () => {
    const first = pageStore();
    await first.store.start();
    await first.storage.setSetting('company_name', 'مؤسستي');
    await first.storage.create('users', { id: 'user-admin', name: 'المالك', pin_hash: '', role: 'owner', active: 1, createdAt: '', updatedAt: '' });

    expect(await first.store.operations.clearDemoDataAndStartFresh()).toBe(true);
    const after = first.store.getState();
    expect(after.currencies.map((c) => c.id).sort()).toEqual(['SYP', 'USD']);
    expect(after.notificationRules).toHaveLength(5);
    expect(after.messageTemplates.map((t) => t.id).sort()).toEqual(['tmpl-host-expiry', 'tmpl-payment-demand']);
    expect(after.auditLogs.map((a) => a.entityId)).toEqual(['wipe']);
    for (const name of ['customers', 'customerServices', 'financialObligations', 'notificationInstances', 'tasks'] as const) {
      expect(after[name], name).toEqual([]);
    }
    expect(await first.storage.getSetting('company_name')).toBe('مؤسستي');
    expect(await first.storage.getAll('users')).toHaveLength(1);

    // The page loads again: no customer, so the demonstration data comes back,
    // into the tables the reset left empty; its own currencies, rules and templates stay.
    toasts = [];
    const second = pageStore();
    await second.store.start();
    expect(toasts[0]!.message).toBe('أهلاً بك! تم تحميل البيانات التجريبية العربية بنجاح.');
    expect(second.store.getState().customers).toHaveLength(4);
    expect(second.store.getState().notificationRules).toHaveLength(5);
  });

  test('a created record, its audit row and the reload all go through IndexedDB', async () => {
    const { store, storage } = pageStore();
    await store.start();
    // Audit rows of one millisecond keep their key order, so the start-up's own rows must be older.
    await new Promise((resolve) => setTimeout(resolve, 2));
    const stamp = new Date().toISOString();
    await store.operations.createEntity('customers', { id: 'cust-new', customerCode: 'CUST-500', name: 'زبون جديد', mobile: '0933', createdAt: stamp, updatedAt: stamp }, 'إضافة');
    expect(await storage.getById('customers', 'cust-new')).toMatchObject({ name: 'زبون جديد' });
    expect(store.getState().auditLogs[0]).toMatchObject({ action: 'create', entityId: 'cust-new', notes: 'إضافة' });
  });
});
