// Draws the toasts in a column at the left, under the header (whose buttons a
// toast must not cover), oldest at the top. A toast slides in from the left and
// leaves the same way.
import { CircleCheck, CircleX, Info, TriangleAlert, X, type LucideIcon } from 'lucide-react';
import { AnimatePresence, motion } from 'motion/react';
import type { Toast } from './toastContext';

interface ToastLook {
  className: string;
  Icon: LucideIcon | null;
}

const LOOKS: Record<string, ToastLook> = {
  success: { className: 'bg-green-50 text-green-800 border-green-300', Icon: CircleCheck },
  warning: { className: 'bg-amber-50 text-amber-800 border-amber-300', Icon: TriangleAlert },
  error: { className: 'bg-red-50 text-red-800 border-red-300', Icon: CircleX },
  info: { className: 'bg-blue-50 text-blue-800 border-blue-300', Icon: Info },
};

/** The colours and icon of a type; a type outside the four gets the info colours and no icon. */
export function toastLook(type: string): ToastLook {
  return LOOKS[type] ?? { className: LOOKS.info!.className, Icon: null };
}

const HIDDEN = { opacity: 0, x: -100, scale: 0.9 };
const VISIBLE = { opacity: 1, x: 0, scale: 1 };

export interface ToastViewportProps {
  toasts: readonly Toast[];
  onClose(id: string): void;
}

export function ToastViewport({ toasts, onClose }: ToastViewportProps) {
  return (
    <div
      data-toast-viewport=""
      className="pointer-events-none fixed top-20 left-4 z-[1000] flex w-full max-w-sm flex-col gap-2"
      aria-live="polite"
    >
      <AnimatePresence initial={false}>
        {toasts.map((toast) => {
          const { className, Icon } = toastLook(toast.type);
          return (
            <motion.div
              key={toast.id}
              layout
              data-toast-id={toast.id}
              data-toast-type={toast.type}
              role={toast.type === 'error' ? 'alert' : 'status'}
              initial={HIDDEN}
              animate={VISIBLE}
              exit={HIDDEN}
              transition={{ duration: 0.2, ease: 'easeOut' }}
              className={`pointer-events-auto flex items-start gap-3 rounded-lg border p-3 shadow-lg ${className}`}
            >
              {Icon && <Icon aria-hidden="true" className="size-5 shrink-0" />}
              <p className="flex-1 text-right text-sm font-medium break-words whitespace-pre-line">{toast.message}</p>
              <button
                type="button"
                aria-label="إغلاق"
                className="shrink-0 rounded opacity-70 transition-opacity hover:opacity-100"
                onClick={() => onClose(toast.id)}
              >
                <X aria-hidden="true" className="size-4" />
              </button>
            </motion.div>
          );
        })}
      </AnimatePresence>
    </div>
  );
}
