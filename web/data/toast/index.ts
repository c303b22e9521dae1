export * from './toastContext';
export { ToastProvider, type ToastProviderProps } from './ToastProvider';
export { ToastQueue, newToastId } from './toastQueue';
export { ToastViewport, toastLook } from './ToastViewport';
