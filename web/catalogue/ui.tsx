// Building blocks the catalogue, subscription and task screens share: the page
// heading, dialogs, the permanent-deletion confirmation and form field styles.
import type { ReactNode } from 'react';
import { HelpButton } from '../shell/helpers/HelpButton';

export const INPUT =
  'w-full rounded-xl border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 disabled:bg-slate-100';
export const LABEL = 'mb-1 block text-xs font-bold text-slate-600';
export const PRIMARY_BUTTON =
  'inline-flex items-center justify-center gap-2 rounded-xl bg-amber-500 px-4 py-2 text-sm font-bold text-slate-900 shadow-sm hover:bg-amber-400 disabled:cursor-not-allowed disabled:opacity-60';
export const SECONDARY_BUTTON =
  'inline-flex items-center justify-center gap-2 rounded-xl bg-slate-100 px-4 py-2 text-sm font-bold text-slate-700 hover:bg-slate-200 disabled:cursor-not-allowed disabled:opacity-60';
export const DANGER_BUTTON =
  'inline-flex items-center justify-center gap-2 rounded-xl bg-red-600 px-4 py-2 text-sm font-bold text-white hover:bg-red-700 disabled:cursor-not-allowed disabled:opacity-60';

export function PageHeading(props: {
  title: string;
  subtitle: string;
  helpPage: string;
  sectionLabel: string;
  children?: ReactNode;
}) {
  return (
    <header className="mb-5 flex flex-wrap items-center justify-between gap-4 rounded-2xl border border-slate-200 bg-white p-5">
      <div className="min-w-0">
        <div className="flex items-center gap-2">
          <h1 className="text-2xl font-black text-slate-800" data-testid="page-heading">
            {props.title}
          </h1>
          <HelpButton page={props.helpPage} sectionLabel={props.sectionLabel} />
        </div>
        <p className="mt-1 text-sm text-slate-500">{props.subtitle}</p>
      </div>
      {props.children && <div className="flex flex-wrap items-center gap-2">{props.children}</div>}
    </header>
  );
}

export function Dialog(props: { title: string; testId: string; wide?: boolean; onClose: () => void; children: ReactNode }) {
  return (
    <div className="fixed inset-0 z-[60] flex items-start justify-center overflow-y-auto bg-slate-950/60 p-4 sm:items-center" dir="rtl">
      <div
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        data-testid={props.testId}
        className={`my-4 w-full ${props.wide ? 'max-w-3xl' : 'max-w-lg'} rounded-3xl bg-white p-6 text-slate-800 shadow-2xl`}
        onKeyDown={(event) => {
          if (event.key === 'Escape') props.onClose();
        }}
      >
        <h2 className="mb-4 text-lg font-black">{props.title}</h2>
        {props.children}
      </div>
    </div>
  );
}

export function Field(props: { label: string; children: ReactNode; className?: string }) {
  return (
    <label className={`block ${props.className ?? ''}`}>
      <span className={LABEL}>{props.label}</span>
      {props.children}
    </label>
  );
}

/** A permanent deletion: what is deleted, and two buttons disabled while it runs. */
export function DeleteDialog(props: {
  title: string;
  testId: string;
  confirmLabel: string;
  busyLabel: string;
  busy: boolean;
  onCancel: () => void;
  onConfirm: () => void;
  children: ReactNode;
}) {
  return (
    <Dialog title={props.title} testId={props.testId} onClose={() => !props.busy && props.onCancel()}>
      <div className="mb-5 text-sm leading-7 text-slate-700">{props.children}</div>
      <div className="flex justify-end gap-2">
        <button type="button" className={SECONDARY_BUTTON} disabled={props.busy} onClick={props.onCancel}>
          إلغاء
        </button>
        <button type="button" className={DANGER_BUTTON} disabled={props.busy} onClick={props.onConfirm}>
          {props.busy ? props.busyLabel : props.confirmLabel}
        </button>
      </div>
    </Dialog>
  );
}

/** The two buttons closing a form: cancel and submit, both held while the form saves. */
export function FormButtons(props: { submitLabel: string; busy: boolean; onCancel: () => void }) {
  return (
    <div className="mt-5 flex justify-end gap-2">
      <button type="button" className={SECONDARY_BUTTON} disabled={props.busy} onClick={props.onCancel}>
        إلغاء
      </button>
      <button type="submit" className={PRIMARY_BUTTON} disabled={props.busy}>
        {props.submitLabel}
      </button>
    </div>
  );
}
