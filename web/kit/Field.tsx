// A field: its label, its control and the message saying what is wrong with
// it. The controls of the kit take the field's message id from the field, so a
// control named by a label also carries its message.
import {
  createContext,
  useContext,
  useId,
  type FormEvent,
  type InputHTMLAttributes,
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
function useFieldAria(): { 'aria-invalid'?: boolean; 'aria-describedby'?: string } {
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
      <label className={`block ${className}`}>
        <span className={LABEL}>{label}</span>
        {children}
        {invalid ? (
          <span id={messageId} role="alert" className="mt-1 block text-xs font-bold text-red-600">
            {message}
          </span>
        ) : (
          hint && <span className="mt-1 block text-xs font-normal text-slate-500">{hint}</span>
        )}
      </label>
    </FieldContext.Provider>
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

/** A form that never submits the page: the screen checks the fields itself. */
export function Form({ onSubmit, className, children, testId }: { onSubmit: () => void; className?: string; children: ReactNode; testId?: string }) {
  return (
    <form
      noValidate
      className={className}
      data-testid={testId}
      onSubmit={(event: FormEvent) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      {children}
    </form>
  );
}
