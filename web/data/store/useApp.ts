import { createContext, useContext } from 'react';
import { USE_APP_OUTSIDE_PROVIDER, type AppContextValue } from './appContext';

export const AppContext = createContext<AppContextValue | null>(null);

/** The store's state and operations; only below an `AppProvider`. */
export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error(USE_APP_OUTSIDE_PROVIDER);
  return value;
}
