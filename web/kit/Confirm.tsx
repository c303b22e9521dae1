// Confirmations: a text, cancel and the confirming button, both held while the
// confirmed write runs; optionally a word the user must type first.
import type { ReactNode } from 'react';
import { Dialog } from './Dialog';
import { Form } from './Field';
import { isTypedWord } from './fieldRules';
import { INPUT, BUTTON_DANGER, BUTTON_QUIET } from './styles';

export interface TypedWordFieldProps {
  /** The text before the word, e.g. "لتأكيد الاستعادة اكتب كلمة ". */
  label: string;
  word: string;
  /** The text after the word. */
  after?: string;
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
}

/** The label with the word in bold, and the field the user types it into. */
export function TypedWordField({ label, word, after = ':', value, onChange, disabled = false }: TypedWordFieldProps) {
  return (
    <label className="mt-4 block text-sm text-slate-700">
      <span>
        {label}
        <strong className="font-black text-red-700">{word}</strong>
        {after}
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

export interface ConfirmDialogProps {
  title: string;
  testId: string;
  /** The text above the buttons. */
  children: ReactNode;
  confirmLabel: string;
  runningLabel: string;
  running: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  /** Holds the confirming button (nothing chosen yet …). */
  confirmDisabled?: boolean;
  confirmTestId?: string;
  cancelLabel?: string;
  confirmClass?: string;
  tone?: 'danger' | 'plain';
  width?: 'md' | 'lg' | 'xl' | '2xl';
  /** A word to type before the confirming button opens. */
  typed?: Omit<TypedWordFieldProps, 'disabled'>;
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  const { typed, running } = props;
  const held = running || props.confirmDisabled === true || (typed !== undefined && !isTypedWord(typed.value, typed.word));
  return (
    <Dialog title={props.title} testId={props.testId} tone={props.tone ?? 'danger'} width={props.width} busy={running} onClose={props.onCancel}>
      <Form onSubmit={() => !held && props.onConfirm()}>
        <div className="text-sm leading-7 text-slate-700">{props.children}</div>
        {typed && <TypedWordField {...typed} disabled={running} />}
        <div className="mt-5 flex flex-wrap justify-end gap-2">
          <button type="button" className={BUTTON_QUIET} disabled={running} onClick={props.onCancel}>
            {props.cancelLabel ?? 'إلغاء'}
          </button>
          <button type="submit" data-testid={props.confirmTestId} className={props.confirmClass ?? BUTTON_DANGER} disabled={held}>
            {running ? props.runningLabel : props.confirmLabel}
          </button>
        </div>
      </Form>
    </Dialog>
  );
}
