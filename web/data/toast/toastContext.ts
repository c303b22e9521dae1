// What `useToast` answers, and the hook itself.
import { createContext, useContext } from 'react';
import type { ToastType } from '../types';

export interface Toast {
  /** "toast-<ms>-<random fraction>", so two toasts of one millisecond differ. */
  id: string;
  /** Shown unchanged. */
  message: string;
  type: ToastType;
  /** Milliseconds until it leaves by itself; 0 or less keeps it until closed. */
  duration: number;
}

export type ShowToast = (message: string, type?: ToastType, duration?: number) => void;

export interface ToastContextValue {
  /** Appends a toast; `duration` defaults to `DEFAULT_TOAST_DURATION_MS`. */
  showToast: ShowToast;
  /** The toasts being shown, oldest first. */
  toasts: Toast[];
  /** Removes the toast with that id; an unknown id changes nothing. */
  removeToast(id: string): void;
}

export const DEFAULT_TOAST_DURATION_MS = 4000;

export const USE_TOAST_OUTSIDE_PROVIDER = 'useToast must be used within a ToastProvider';

export const ToastContext = createContext<ToastContextValue | null>(null);

export function useToast(): ToastContextValue {
  const value = useContext(ToastContext);
  if (!value) throw new Error(USE_TOAST_OUTSIDE_PROVIDER);
  return value;
}
