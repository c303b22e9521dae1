// Small building blocks the customer screens share: the dialog frame, labelled
// fields and button looks.
import type { ReactNode } from 'react';

export const INPUT =
  'w-full rounded-xl border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200';
export const BUTTON_PRIMARY =
  'inline-flex items-center justify-center gap-2 rounded-xl bg-amber-500 px-4 py-2 text-sm font-bold text-slate-900 hover:bg-amber-400 disabled:cursor-not-allowed disabled:opacity-50';
export const BUTTON_DANGER =
  'inline-flex items-center justify-center gap-2 rounded-xl bg-red-600 px-4 py-2 text-sm font-bold text-white hover:bg-red-500 disabled:cursor-not-allowed disabled:opacity-50';
export const BUTTON_PLAIN =
  'inline-flex items-center justify-center gap-2 rounded-xl border border-slate-300 bg-white px-4 py-2 text-sm font-bold text-slate-700 hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-50';

export function Modal({ title, onClose, children, wide = false, testId }: { title: string; onClose?: () => void; children: ReactNode; wide?: boolean; testId?: string }) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/60 p-4" dir="rtl" data-testid={testId}>
      <div role="dialog" aria-modal="true" aria-label={title} className={`flex max-h-[92vh] w-full flex-col rounded-3xl bg-white text-slate-800 shadow-2xl ${wide ? 'max-w-4xl' : 'max-w-2xl'}`}>
        <div className="flex items-center justify-between border-b border-slate-100 px-6 py-4">
          <h2 className="text-lg font-black">{title}</h2>
          {onClose && (
            <button type="button" aria-label="إغلاق" className="rounded-lg px-2 text-2xl leading-none text-slate-400 hover:text-slate-700" onClick={onClose}>
              ×
            </button>
          )}
        </div>
        <div className="overflow-y-auto px-6 py-4">{children}</div>
      </div>
    </div>
  );
}

export function Field({ label, children, className = '' }: { label: string; children: ReactNode; className?: string }) {
  return (
    <label className={`flex flex-col gap-1 text-sm font-bold text-slate-600 ${className}`}>
      <span>{label}</span>
      {children}
    </label>
  );
}

/** The "<message>" of a failure: a text as it is, an error's message, else empty. */
export { messageOf } from '../shell/helpers/errorMessage';

/** A check box that shows "some" half-ticked. */
export function TriStateCheckbox({ checked, some, onChange }: { checked: boolean; some: boolean; onChange: () => void }) {
  return (
    <input
      type="checkbox"
      checked={checked}
      ref={(box) => {
        if (box) box.indeterminate = !checked && some;
      }}
      onChange={onChange}
    />
  );
}

/** A select over [value, label] pairs. */
export function OptionSelect<T extends string>({ value, options, onChange }: { value: T; options: readonly (readonly [T, string])[]; onChange: (value: T) => void }) {
  return (
    <select className={INPUT} value={value} onChange={(e) => onChange(e.target.value as T)}>
      {options.map(([option, label]) => (
        <option key={option} value={option}>
          {label}
        </option>
      ))}
    </select>
  );
}

/** "السابق", where we are, "التالي"; each button disabled at its end. */
export function PagerButtons({ page, pages, position, onPage }: { page: number; pages: number; position: string; onPage: (page: number) => void }) {
  return (
    <div className="flex items-center gap-2">
      <button type="button" className={BUTTON_PLAIN} disabled={page <= 1} onClick={() => onPage(page - 1)}>
        السابق
      </button>
      <span>{position}</span>
      <button type="button" className={BUTTON_PLAIN} disabled={page >= pages} onClick={() => onPage(page + 1)}>
        التالي
      </button>
    </div>
  );
}
