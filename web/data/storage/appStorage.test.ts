import { afterEach, describe, expect, test, vi } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { createFakeHost } from '../testing/fakeHost';

afterEach(() => {
  delete (globalThis as { __ZELVORA__?: unknown }).__ZELVORA__;
  delete (globalThis as { appStorage?: unknown }).appStorage;
  delete (globalThis as { __STORAGE_BACKEND__?: unknown }).__STORAGE_BACKEND__;
  vi.resetModules();
});

describe('appStorage is chosen once, when the script loads', () => {
  test('inside the desktop host: the SQL bridge', async () => {
    const fake = createFakeHost((cmd) => (cmd === 'db_select' ? [{ id: 'c1' }] : null));
    fake.install();
    const module = await import('./appStorage');
    const { IpcStorageAdapter } = await import('./ipcAdapter');
    expect(module.IN_DESKTOP_HOST).toBe(true);
    expect(module.appStorage).toBeInstanceOf(IpcStorageAdapter);
    expect(globalThis.appStorage).toBe(module.appStorage);
    expect(globalThis.__STORAGE_BACKEND__).toBe('IPC/SQLite');
    await expect(module.appStorage.getAll('customers')).resolves.toEqual([{ id: 'c1' }]);

    // Removing the bridge later does not change the choice.
    fake.uninstall();
    expect((await import('./appStorage')).appStorage).toBe(module.appStorage);
  });

  test('in a plain browser: the in-browser storage, named IndexedDB', async () => {
    const module = await import('./appStorage');
    const { IndexedDbStorageAdapter } = await import('./indexedDbAdapter');
    expect(module.IN_DESKTOP_HOST).toBe(false);
    expect(module.appStorage).toBeInstanceOf(IndexedDbStorageAdapter);
    expect(globalThis.__STORAGE_BACKEND__).toBe('IndexedDB');
    expect(globalThis.appStorage).toBe(module.appStorage);

    // It opens the browser's own IndexedDB on first use.
    globalThis.indexedDB = new IDBFactory();
    try {
      await module.appStorage.create('customers', { id: 'cust-1', name: 'سامر' });
      await expect(module.appStorage.getAll('customers')).resolves.toEqual([{ id: 'cust-1', name: 'سامر' }]);
    } finally {
      delete (globalThis as { indexedDB?: unknown }).indexedDB;
    }
  });

  test('in a browser without IndexedDB: a clear failure, and a retry once it is there', async () => {
    const { appStorage } = await import('./appStorage');
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(appStorage.initialize()).rejects.toThrow('IndexedDB is not available in this browser.');
    expect(logged).toHaveBeenCalled();
    globalThis.indexedDB = new IDBFactory();
    try {
      await expect(appStorage.initialize()).resolves.toBeUndefined();
    } finally {
      delete (globalThis as { indexedDB?: unknown }).indexedDB;
      logged.mockRestore();
    }
  });
});
