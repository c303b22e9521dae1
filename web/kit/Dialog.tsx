// The one dialog of the interface: a box over the dimmed window. `DialogFrame`
// is the bare box (panels draw their own heading); `Dialog` adds the title and,
// when asked, the closing "×". Both follow the keyboard rules of dialogFocus.
import { motion } from 'motion/react';
import { useId, useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { keepFocusInside, openDialog } from './dialogFocus';

export interface DialogFrameProps {
  /** The accessible name, when no visible title names the box. */
  label?: string;
  /** The id of the visible title naming the box. */
  labelledBy?: string;
  testId?: string;
  /** Stacking layer (a Tailwind z-index class). */
  layer?: string;
  /** The dimmed backdrop's colour classes. */
  backdrop?: string;
  /** Width, shape and padding of the box. */
  boxClass: string;
  /** Escape, and the closing "×" of a titled dialog. Not called while `busy`. */
  onClose?: () => void;
  /** A write of the dialog runs: it cannot be closed meanwhile. */
  busy?: boolean;
  /** A click on the dimmed area outside the box closes it too. */
  closeOnBackdrop?: boolean;
  /** Enter with a short spring. */
  animated?: boolean;
  children: ReactNode;
}

/**
 * The keyboard rules of a dialog for the box in `box`, from its first drawing
 * to its last: focus in, Tab kept inside, Escape calling `onEscape`, focus back
 * to the opener. Boxes drawn without `DialogFrame` (a full-window panel) use it
 * directly.
 */
export function useDialogKeys(box: RefObject<HTMLElement | null>, onEscape: () => void) {
  const latest = useRef(onEscape);
  latest.current = onEscape;
  useLayoutEffect(() => (box.current ? openDialog(box.current, () => latest.current()) : undefined), []);
  useLayoutEffect(() => {
    if (box.current) keepFocusInside(box.current);
  });
}

export function DialogFrame(props: DialogFrameProps) {
  const { label, labelledBy, testId, layer = 'z-[60]', backdrop = 'bg-slate-950/60', boxClass, closeOnBackdrop = false, animated = false, children } = props;
  const box = useRef<HTMLDivElement>(null);
  const close = () => {
    if (!props.busy) props.onClose?.();
  };
  useDialogKeys(box, close);
  const onDismiss = closeOnBackdrop ? close : undefined;
  const boxProps = {
    ref: box,
    tabIndex: -1,
    role: 'dialog',
    'aria-modal': true,
    'aria-label': labelledBy ? undefined : label,
    'aria-labelledby': labelledBy,
    'data-testid': testId,
    onClick: onDismiss ? (event: { stopPropagation(): void }) => event.stopPropagation() : undefined,
    className: `w-full text-slate-800 shadow-2xl outline-none ${boxClass}`,
  } as const;
  return (
    <div className={`fixed inset-0 ${layer} flex items-center justify-center ${backdrop} p-4 print:hidden`} dir="rtl" onClick={onDismiss}>
      {animated ? (
        <motion.div {...boxProps} initial={{ opacity: 0, scale: 0.96, y: 12 }} animate={{ opacity: 1, scale: 1, y: 0 }} transition={{ type: 'spring', stiffness: 380, damping: 30 }}>
          {children}
        </motion.div>
      ) : (
        <div {...boxProps}>{children}</div>
      )}
    </div>
  );
}

const WIDTHS = { md: 'max-w-lg', lg: 'max-w-2xl', xl: 'max-w-3xl', '2xl': 'max-w-4xl' } as const;

export interface DialogProps {
  title: string;
  testId: string;
  /** Closes the dialog: Escape, and the "×" when `closeButton` is set. Not called while `busy`. */
  onClose?: () => void;
  /** A write of the dialog runs: it cannot be closed meanwhile. */
  busy?: boolean;
  closeButton?: boolean;
  width?: keyof typeof WIDTHS;
  /** A red title for destructive dialogs. */
  tone?: 'danger' | 'plain';
  children: ReactNode;
}

export function Dialog({ title, testId, onClose, busy = false, closeButton = false, width = 'md', tone = 'plain', children }: DialogProps) {
  const titleId = useId();
  return (
    <DialogFrame labelledBy={titleId} testId={testId} busy={busy} onClose={onClose} boxClass={`flex max-h-[92vh] flex-col rounded-3xl bg-white ${WIDTHS[width]}`}>
      <div className="flex items-center justify-between gap-3 px-6 pt-6 pb-4">
        <h2 id={titleId} className={`text-lg font-black ${tone === 'danger' ? 'text-red-700' : 'text-slate-900'}`}>
          {title}
        </h2>
        {closeButton && onClose && <CloseButton disabled={busy} onClick={onClose} />}
      </div>
      <div className="min-h-0 overflow-y-auto px-6 pb-6">{children}</div>
    </DialogFrame>
  );
}

export function CloseButton({ onClick, dark = false, disabled = false }: { onClick: () => void; dark?: boolean; disabled?: boolean }) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      title="إغلاق"
      aria-label="إغلاق"
      className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-lg leading-none disabled:opacity-40 ${
        dark ? 'text-white/80 hover:bg-white/15' : 'text-slate-500 hover:bg-slate-100'
      }`}
    >
      ✕
    </button>
  );
}
