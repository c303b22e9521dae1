// Puts the store into React: one store per provider, started once when first
// mounted; screens read it through `useApp`. Must sit inside `ToastProvider`.
import { useLayoutEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useToast } from '../toast/toastContext';
import { exportBackup, importBackup } from '../backup/backupFile';
import { seedDemoData } from '../demo/seed';
import { invoke } from '../host';
import { fetchNewsFeed } from '../news/newsFeed';
import { runUpdateCheck } from '../news/updates';
import { appStorage, IN_DESKTOP_HOST, STORAGE_BACKEND } from '../storage/appStorage';
import { contextValueOf, createAppStore, type AppStore, type AppStoreDeps, type ToastFn } from './appStore';
import { AppContext } from './useApp';

/** The page's real surroundings: the chosen storage, the host, the maker's server. */
export function pageStoreDeps(showToast: ToastFn): AppStoreDeps {
  return {
    adapter: appStorage,
    showToast,
    inDesktopHost: IN_DESKTOP_HOST,
    backendName: STORAGE_BACKEND,
    invoke,
    seedDemoData,
    fetchNewsFeed: () => fetchNewsFeed(),
    runUpdateCheck: () => runUpdateCheck({ inDesktopHost: IN_DESKTOP_HOST }),
    exportBackup,
    importBackup,
  };
}

export interface AppProviderProps {
  children?: ReactNode;
  /** A store built elsewhere (tests, tools); the page's own when left out. */
  store?: AppStore;
}

export function AppProvider({ children, store: given }: AppProviderProps) {
  const { showToast } = useToast();
  const [store] = useState<AppStore>(() => given ?? createAppStore(pageStoreDeps(showToast)));
  const state = useSyncExternalStore(store.subscribe, store.getState, store.getState);

  // Before the first paint: start-up's bridge requests are under way while the
  // web view sets up its drawing. Runs once per store, also under development double mounting.
  useLayoutEffect(() => {
    void store.start();
  }, [store]);

  const value = useMemo(() => contextValueOf(state, store.operations), [state, store]);
  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}
