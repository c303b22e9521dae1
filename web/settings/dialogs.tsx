// The settings page's dialogs share one frame, one typed-word field and one
// look for their buttons.
import type { ReactNode } from 'react';
import { isConfirmWord } from './settingsRules';

export const BUTTON_BASE =
  'inline-flex items-center justify-center gap-2 rounded-xl px-4 py-2 text-sm font-bold transition disabled:cursor-not-allowed disabled:opacity-50';
export const BUTTON_PRIMARY = `${BUTTON_BASE} bg-slate-900 text-white hover:bg-slate-800`;
export const BUTTON_DANGER = `${BUTTON_BASE} bg-red-600 text-white hover:bg-red-700`;
export const BUTTON_SAFE = `${BUTTON_BASE} bg-emerald-600 text-white hover:bg-emerald-700`;
export const BUTTON_AMBER = `${BUTTON_BASE} bg-amber-500 text-slate-900 hover:bg-amber-400`;
export const BUTTON_QUIET = `${BUTTON_BASE} bg-slate-100 text-slate-700 hover:bg-slate-200`;

const INPUT_LOOK =
  'rounded-xl border border-slate-300 bg-white px-3 py-2 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200';
export const INPUT = `w-full ${INPUT_LOOK}`;
/** A field sized by its own class. */
export const INPUT_NARROW = INPUT_LOOK;

export interface DialogFrameProps {
  title: string;
  testId: string;
  tone?: 'danger' | 'plain';
  children: ReactNode;
}

export function DialogFrame({ title, testId, tone = 'plain', children }: DialogFrameProps) {
  const titleId = `${testId}-title`;
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-slate-950/60 p-4" dir="rtl">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid={testId}
        className="max-h-[90vh] w-full max-w-lg overflow-y-auto rounded-3xl bg-white p-6 text-slate-800 shadow-2xl"
      >
        <h2 id={titleId} className={`mb-3 text-lg font-black ${tone === 'danger' ? 'text-red-700' : 'text-slate-900'}`}>
          {title}
        </h2>
        {children}
      </div>
    </div>
  );
}

export interface TypedWordFieldProps {
  /** The text before the word, e.g. "لتأكيد الاستعادة اكتب كلمة ". */
  label: string;
  word: string;
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
}

/** The label with the word in bold, and the field the user types it into. */
export function TypedWordField({ label, word, value, onChange, disabled = false }: TypedWordFieldProps) {
  return (
    <label className="mt-4 block text-sm text-slate-700">
      <span>
        {label}
        <strong className="font-black text-red-700">{word}</strong>:
      </span>
      <input
        type="text"
        data-testid="typed-word"
        value={value}
        disabled={disabled}
        placeholder={`اكتب: ${word}`}
        onChange={(event) => onChange(event.target.value)}
        className={`${INPUT} mt-2`}
        autoComplete="off"
      />
    </label>
  );
}

/** A confirmation that waits for a typed word: the confirming button stays disabled until it matches and while it runs. */
export interface TypedConfirmDialogProps {
  title: string;
  testId: string;
  text: ReactNode;
  /** The text before the word, e.g. "لتأكيد الاستعادة اكتب كلمة ". */
  label: string;
  word: string;
  typed: string;
  onTyped: (typed: string) => void;
  confirmTestId: string;
  confirmLabel: string;
  runningLabel: string;
  running: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function TypedConfirmDialog(props: TypedConfirmDialogProps) {
  const { title, testId, text, label, word, typed, onTyped, confirmTestId, confirmLabel, runningLabel, running, onConfirm, onCancel } = props;
  return (
    <DialogFrame title={title} testId={testId} tone="danger">
      <p className="text-sm leading-7 text-slate-600">{text}</p>
      <TypedWordField label={label} word={word} value={typed} onChange={onTyped} disabled={running} />
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" className={BUTTON_QUIET} disabled={running} onClick={onCancel}>
          إلغاء
        </button>
        <button
          type="button"
          data-testid={confirmTestId}
          className={BUTTON_DANGER}
          disabled={running || !isConfirmWord(typed, word)}
          onClick={onConfirm}
        >
          {running ? runningLabel : confirmLabel}
        </button>
      </div>
    </DialogFrame>
  );
}

/** A plain confirmation: the text, then cancel and the confirming button. */
export interface ConfirmDialogProps {
  title: string;
  testId: string;
  text: ReactNode;
  confirmLabel: string;
  runningLabel: string;
  running: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ title, testId, text, confirmLabel, runningLabel, running, onConfirm, onCancel }: ConfirmDialogProps) {
  return (
    <DialogFrame title={title} testId={testId} tone="danger">
      <p className="text-sm leading-7 text-slate-600">{text}</p>
      <div className="mt-5 flex flex-wrap justify-end gap-2">
        <button type="button" className={BUTTON_QUIET} disabled={running} onClick={onCancel}>
          إلغاء
        </button>
        <button type="button" className={BUTTON_DANGER} disabled={running} onClick={onConfirm}>
          {running ? runningLabel : confirmLabel}
        </button>
      </div>
    </DialogFrame>
  );
}

/** A card of the page: a titled white panel. */
export function Card({ title, icon, testId, action, children, className = '' }: {
  title: ReactNode;
  icon?: ReactNode;
  testId: string;
  action?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section data-testid={testId} className={`flex flex-col rounded-3xl border border-slate-200 bg-white p-5 shadow-sm ${className}`}>
      <div className="mb-4 flex items-center justify-between gap-3">
        <h2 className="flex items-center gap-2 text-base font-black text-slate-900">
          {icon}
          {title}
        </h2>
        {action}
      </div>
      {children}
    </section>
  );
}
