export * from './adapter';
export { parseRow, serializeValue } from './convert';
export { IpcStorageAdapter, hostTransport, TEXT_NO_IPC, TEXT_ALL_PROBES_FAILED, type IpcTransport } from './ipcAdapter';
export { TABLE_COLUMNS, tableOf, keyColumnOf, isColumnOf, type TableName } from './schema';
export { createBrowserStorage } from './browserStorage';
export { IndexedDbStorageAdapter, IDB_NAME, IDB_VERSION, IDB_STORES, IDB_EXPORT_STORES } from './indexedDbAdapter';
