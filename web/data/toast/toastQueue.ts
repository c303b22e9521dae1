// The list of toasts being shown and their timers, outside React so it can be
// driven and tested directly; `ToastProvider` renders it.
import type { ToastType } from '../types';
import { DEFAULT_TOAST_DURATION_MS, type Toast } from './toastContext';

export function newToastId(now: number = Date.now()): string {
  return `toast-${now}-${Math.random()}`;
}

export class ToastQueue {
  private toasts: Toast[] = [];
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  private readonly listeners = new Set<() => void>();

  /** The toasts being shown, oldest first. A new array after every change. */
  readonly getToasts = (): Toast[] => this.toasts;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Appends a toast; one with a duration above 0 leaves by itself after that many ms. */
  readonly show = (message: string, type: ToastType = 'info', duration: number = DEFAULT_TOAST_DURATION_MS): void => {
    const toast: Toast = { id: newToastId(), message, type, duration };
    this.toasts = [...this.toasts, toast];
    if (duration > 0) {
      this.timers.set(
        toast.id,
        setTimeout(() => this.remove(toast.id), duration),
      );
    }
    this.notify();
  };

  /** Removes the toast with that id; an id no longer shown changes nothing. */
  readonly remove = (id: string): void => {
    const timer = this.timers.get(id);
    if (timer !== undefined) {
      clearTimeout(timer);
      this.timers.delete(id);
    }
    if (!this.toasts.some((toast) => toast.id === id)) return;
    this.toasts = this.toasts.filter((toast) => toast.id !== id);
    this.notify();
  };

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
