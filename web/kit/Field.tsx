// A field: its label, its control and the message saying what is wrong with
// it. The controls of the kit take the field's message id from the field, so a
// control named by a label also carries its message.
import {
  createContext,
  useContext,
  useId,
  type FormEvent,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type Ref,
  type ReactNode,
  type SelectHTMLAttributes,
  type TextareaHTMLAttributes,
} from 'react';
import { INPUT, LABEL } from './styles';

interface FieldState {
  messageId: string;
  invalid: boolean;
}

const FieldContext = createContext<FieldState | null>(null);

/** The aria attributes a control inside a field carries. */
export function useFieldAria(): { 'aria-invalid'?: boolean; 'aria-describedby'?: string } {
  const field = useContext(FieldContext);
  if (!field?.invalid) return {};
  return { 'aria-invalid': true, 'aria-describedby': field.messageId };
}

export interface FieldProps {
  label: ReactNode;
  /** What is wrong with the value, shown under the control. */
  message?: string | null;
  /** A quiet line under the control when nothing is wrong. */
  hint?: ReactNode;
  className?: string;
  children: ReactNode;
}

export function Field({ label, message, hint, className = '', children }: FieldProps) {
  const messageId = useId();
  const invalid = Boolean(message);
  return (
    <FieldContext.Provider value={{ messageId, invalid }}>
      <div className={className}>
        <label className="block">
          <span className={LABEL}>{label}</span>
          {children}
        </label>
        {invalid ? (
          <FieldMessage id={messageId} message={message} />
        ) : (
          hint && <p className="mt-1 text-xs font-normal text-slate-500">{hint}</p>
        )}
      </div>
    </FieldContext.Provider>
  );
}

/** What is wrong with a field, in red under it; the field names it by `id` in its aria-describedby. */
export function FieldMessage({ id, message }: { id: string; message: string | null | undefined }) {
  if (!message) return null;
  return (
    <p id={id} role="alert" className="mt-1 text-xs font-bold text-red-600">
      {message}
    </p>
  );
}

const withLook = (className: string | undefined) => (className ? `${INPUT} ${className}` : INPUT);

export function TextInput({ className, ...rest }: InputHTMLAttributes<HTMLInputElement>) {
  return <input {...useFieldAria()} {...rest} className={withLook(className)} />;
}

/** An amount or count: digits written left to right, any precision. */
export function NumberInput({ className, ...rest }: Omit<InputHTMLAttributes<HTMLInputElement>, 'type'>) {
  return <input type="number" step="any" dir="ltr" {...useFieldAria()} {...rest} className={withLook(className)} />;
}

export function TextArea({ className, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return <textarea {...useFieldAria()} {...rest} className={withLook(className)} />;
}

export function Select({ className, ...rest }: SelectHTMLAttributes<HTMLSelectElement>) {
  return <select {...useFieldAria()} {...rest} className={withLook(className)} />;
}

/** A select over [value, label] pairs. */
export function OptionSelect<T extends string>({
  value,
  options,
  onChange,
  ...rest
}: { value: T; options: readonly (readonly [T, string])[]; onChange: (value: T) => void } & Omit<SelectHTMLAttributes<HTMLSelectElement>, 'value' | 'onChange'>) {
  return (
    <Select {...rest} value={value} onChange={(e) => onChange(e.target.value as T)}>
      {options.map(([option, label]) => (
        <option key={option} value={option}>
          {label}
        </option>
      ))}
    </Select>
  );
}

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

/** Input types that Enter never submits from (they act on Enter themselves). */
const NOT_SINGLE_LINE = new Set(['button', 'submit', 'reset', 'file', 'image', 'checkbox', 'radio', 'color', 'range']);

/**
 * A form that never submits the page and never lets the web view judge its
 * fields (the screen checks them and says in Arabic what is wrong). Enter in a
 * single-line field submits it, unless its submit button is held.
 */
export function Form({
  onSubmit,
  className,
  children,
  testId,
  formRef,
}: {
  onSubmit: () => void;
  className?: string;
  children: ReactNode;
  testId?: string;
  formRef?: Ref<HTMLFormElement>;
}) {
  const onKeyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    const target = event.target;
    if (event.key !== 'Enter' || event.nativeEvent.isComposing || event.defaultPrevented) return;
    if (!(target instanceof HTMLInputElement) || NOT_SINGLE_LINE.has(target.type)) return;
    event.preventDefault();
    const form = event.currentTarget;
    const submit = form.querySelector<HTMLButtonElement>('button[type="submit"]');
    if (submit?.disabled) return;
    form.requestSubmit();
  };
  return (
    <form
      ref={formRef}
      noValidate
      className={className}
      data-testid={testId}
      onKeyDown={onKeyDown}
      onSubmit={(event: FormEvent) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      {children}
    </form>
  );
}
