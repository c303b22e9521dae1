// The page's root: toasts around the store around the shell, which shows the
// tabs named here.
import { AppProvider } from './data/store/AppProvider';
import { ToastProvider } from './data/toast/ToastProvider';
import { AppShell } from './shell/AppShell';
import { useEffect } from 'react';
import { NAV_GROUPS, SHELL_TABS, preloadPages } from './tabs';

export default function App() {
  // After the first paint, when start-up's requests are already on their way.
  useEffect(() => {
    const timer = setTimeout(() => void preloadPages().catch((error) => console.error('Failed to load the pages', error)), 0);
    return () => clearTimeout(timer);
  }, []);
  return (
    <ToastProvider>
      <AppProvider>
        <AppShell tabs={SHELL_TABS} navGroups={NAV_GROUPS} />
      </AppProvider>
    </ToastProvider>
  );
}
