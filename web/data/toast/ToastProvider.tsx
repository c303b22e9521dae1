// Holds the toasts being shown and draws them over the page; components below
// it reach `showToast` and `removeToast` through `useToast`.
import { useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { ToastContext, type ToastContextValue } from './toastContext';
import { ToastQueue } from './toastQueue';
import { ToastViewport } from './ToastViewport';

export interface ToastProviderProps {
  children?: ReactNode;
  /** A queue built elsewhere (tests); a new one when left out. */
  queue?: ToastQueue;
}

export function ToastProvider({ children, queue: given }: ToastProviderProps) {
  const [queue] = useState(() => given ?? new ToastQueue());
  const toasts = useSyncExternalStore(queue.subscribe, queue.getToasts, queue.getToasts);
  // showToast and removeToast keep their identity for the provider's life.
  const value = useMemo<ToastContextValue>(
    () => ({ showToast: queue.show, removeToast: queue.remove, toasts }),
    [queue, toasts],
  );
  return (
    <ToastContext.Provider value={value}>
      {children}
      <ToastViewport toasts={toasts} onClose={queue.remove} />
    </ToastContext.Provider>
  );
}
