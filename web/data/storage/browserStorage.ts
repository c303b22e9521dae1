// The storage used outside the desktop host. The in-browser (IndexedDB) adapter
// plugs in here: `createBrowserStorage` is the one place that builds it.
import type { StorageAdapter } from './adapter';

export const TEXT_BROWSER_STORAGE_MISSING = 'Browser storage (IndexedDB) is not available in this build.';

function unavailable(): Promise<never> {
  return Promise.reject(new Error(TEXT_BROWSER_STORAGE_MISSING));
}

/** Every operation fails with one clear text until the IndexedDB adapter replaces it. */
class UnavailableBrowserStorage implements StorageAdapter {
  initialize = unavailable;
  getAll = unavailable;
  getById = unavailable;
  create = unavailable;
  update = unavailable;
  archive = unavailable;
  restore = unavailable;
  deletePermanently = unavailable;
  bulkCreate = unavailable;
  bulkDeletePermanently = unavailable;
  exportAll = unavailable;
  importAll = unavailable;
  getSetting = unavailable;
  setSetting = unavailable;
}

export function createBrowserStorage(): StorageAdapter {
  return new UnavailableBrowserStorage();
}
