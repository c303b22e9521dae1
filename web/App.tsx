// The page's root: toasts around the store around the shell.
import { AppProvider } from './data/store/AppProvider';
import { AppShell } from './shell/AppShell';
import { ToastProvider } from './shell/toast/ToastProvider';

export default function App() {
  return (
    <ToastProvider>
      <AppProvider>
        <AppShell />
      </AppProvider>
    </ToastProvider>
  );
}
