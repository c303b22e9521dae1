import { afterEach, describe, expect, test, vi } from 'vitest';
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
    expect(module.IN_DESKTOP_HOST).toBe(false);
    expect(globalThis.__STORAGE_BACKEND__).toBe('IndexedDB');
    expect(globalThis.appStorage).toBe(module.appStorage);
    await expect(module.appStorage.initialize()).rejects.toThrow('Browser storage (IndexedDB) is not available in this build.');
  });
});
