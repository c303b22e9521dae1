// A store over the in-memory adapter, with every outside service replaced and
// every toast recorded.
import { vi } from 'vitest';
import { exportBackup, importBackup } from '../backup/backupFile';
import type { UpdateCheckResult } from '../news/types';
import { createAppStore, type AppStore, type AppStoreDeps } from '../store/appStore';
import type { AppOperations } from '../store/appContext';
import type { ToastType } from '../types';
import { MemoryAdapter, type InitialRows } from './memoryAdapter';

export interface ShownToast {
  message: string;
  type: ToastType;
  duration?: number | undefined;
}

export interface StoreHarness {
  adapter: MemoryAdapter;
  store: AppStore;
  ops: AppOperations;
  toasts: ShownToast[];
  deps: AppStoreDeps;
}

export function storeHarness(
  initial: InitialRows = {},
  overrides: Partial<AppStoreDeps> = {},
): StoreHarness {
  const adapter = new MemoryAdapter(initial);
  const toasts: ShownToast[] = [];
  const deps: AppStoreDeps = {
    adapter,
    showToast: (message, type, duration) => void toasts.push({ message, type, duration }),
    inDesktopHost: true,
    backendName: 'IPC/SQLite',
    invoke: vi.fn(async () => null),
    seedDemoData: vi.fn(async () => undefined),
    fetchNewsFeed: vi.fn(async () => undefined),
    runUpdateCheck: vi.fn(async (): Promise<UpdateCheckResult> => ({ kind: 'up-to-date' })),
    exportBackup,
    importBackup,
    ...overrides,
  };
  const store = createAppStore(deps);
  return { adapter, store, ops: store.operations, toasts, deps };
}

/** Lets queued promise callbacks run. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
