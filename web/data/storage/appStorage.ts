// The storage instance in use, chosen once when the script loads: the SQL bridge
// inside the desktop host, the in-browser storage anywhere else.
import { isDesktopHost } from '../host';
import type { StorageAdapter } from './adapter';
import { createBrowserStorage } from './browserStorage';
import { IpcStorageAdapter } from './ipcAdapter';

export type StorageBackendName = 'IPC/SQLite' | 'IndexedDB';

declare global {
  var appStorage: StorageAdapter | undefined;
  var __STORAGE_BACKEND__: StorageBackendName | undefined;
}

/** Whether the host's bridge object was on the page when the script loaded. */
export const IN_DESKTOP_HOST: boolean = isDesktopHost();

export const STORAGE_BACKEND: StorageBackendName = IN_DESKTOP_HOST ? 'IPC/SQLite' : 'IndexedDB';

export const appStorage: StorageAdapter = IN_DESKTOP_HOST ? new IpcStorageAdapter() : createBrowserStorage();

globalThis.appStorage = appStorage;
globalThis.__STORAGE_BACKEND__ = STORAGE_BACKEND;
