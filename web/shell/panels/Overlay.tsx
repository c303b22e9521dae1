// A panel over a dimmed window: a click on the dimmed area asks to close, a
// click inside the box does not. Never printed.
import { motion } from 'motion/react';
import type { ReactNode } from 'react';

export interface OverlayProps {
  label: string;
  /** Stacking layer (a Tailwind z-index class). */
  layer: string;
  /** Box width and shape classes. */
  boxClass: string;
  onDismiss: () => void;
  testId?: string;
  children: ReactNode;
}

export function Overlay({ label, layer, boxClass, onDismiss, testId, children }: OverlayProps) {
  return (
    <div className={`fixed inset-0 ${layer} flex items-center justify-center bg-slate-950/60 p-4 print:hidden`} dir="rtl" onClick={onDismiss}>
      <motion.div
        role="dialog"
        aria-modal="true"
        aria-label={label}
        data-testid={testId}
        onClick={(e) => e.stopPropagation()}
        initial={{ opacity: 0, scale: 0.96, y: 12 }}
        animate={{ opacity: 1, scale: 1, y: 0 }}
        transition={{ type: 'spring', stiffness: 380, damping: 30 }}
        className={`flex max-h-full w-full flex-col overflow-hidden bg-white text-slate-800 shadow-2xl ${boxClass}`}
      >
        {children}
      </motion.div>
    </div>
  );
}

export function CloseButton({ onClick, dark = false }: { onClick: () => void; dark?: boolean }) {
  return (
    <button
      type="button"
      onClick={onClick}
      title="إغلاق"
      aria-label="إغلاق"
      className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-lg leading-none ${
        dark ? 'text-white/80 hover:bg-white/15' : 'text-slate-500 hover:bg-slate-100'
      }`}
    >
      ✕
    </button>
  );
}
