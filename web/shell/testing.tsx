// Test surroundings for shell components: a store value with stubbed
// operations and a toast recorder, without the real store's start-up.
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import type { AppContextValue } from '../data/store/appContext';
import { initialAppState } from '../data/store/appStore';
import { AppContext } from '../data/store/useApp';
import type { ToastType } from '../data/types';
import { ToastContext } from '../data/toast/toastContext';

/** The store's state (loaded) with the given members; any operation not given fails when called. */
export function stubStore(overrides: Partial<AppContextValue> = {}): AppContextValue {
  const state: Record<string | symbol, unknown> = { ...initialAppState(), loading: false, opened: true, ...overrides };
  return new Proxy(state, {
    get(target, name) {
      if (!(name in target)) {
        target[name] = vi.fn(async () => {
          throw new Error(`${String(name)} was not expected`);
        });
      }
      return target[name];
    },
  }) as unknown as AppContextValue;
}

export function recordToasts() {
  const shown: [string, ToastType | undefined][] = [];
  const value = {
    showToast: (message: string, type?: ToastType) => {
      shown.push([message, type]);
    },
    toasts: [],
    removeToast: () => {},
  };
  return { shown, value };
}

export function withStore(store: AppContextValue, toasts: ReturnType<typeof recordToasts>, children: ReactNode) {
  return (
    <ToastContext.Provider value={toasts.value}>
      <AppContext.Provider value={store}>{children}</AppContext.Provider>
    </ToastContext.Provider>
  );
}
