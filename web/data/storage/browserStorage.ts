// The storage used outside the desktop host: the browser's IndexedDB.
import type { StorageAdapter } from './adapter';
import { IndexedDbStorageAdapter } from './indexedDbAdapter';

export function createBrowserStorage(): StorageAdapter {
  return new IndexedDbStorageAdapter();
}
