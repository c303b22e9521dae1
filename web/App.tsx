// The page's root: toasts around the store around the shell, which shows the
// tabs named here.
import { AppProvider } from './data/store/AppProvider';
import { ToastProvider } from './data/toast/ToastProvider';
import { AppShell } from './shell/AppShell';
import { NAV_GROUPS, SHELL_TABS } from './tabs';

export default function App() {
  return (
    <ToastProvider>
      <AppProvider>
        <AppShell tabs={SHELL_TABS} navGroups={NAV_GROUPS} />
      </AppProvider>
    </ToastProvider>
  );
}
