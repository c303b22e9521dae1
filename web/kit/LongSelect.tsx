// A select over thousands of choices (every customer of a shop). Laying out a
// select measures each of its options, a fifth of a second and more for ten
// thousand, however narrow it is drawn; so it is drawn holding only the chosen
// option and is given the others as soon as the user reaches for it.
import { useMemo, useState, type SelectHTMLAttributes } from 'react';
import { flushSync } from 'react-dom';
import { useFieldAria } from './Field';

export type LongSelectProps = {
  value: string;
  /** [value, label] pairs in order; the same list (memoised) from one redraw to the next. */
  choices: readonly (readonly [string, string])[];
  /** An option before the choices, such as "-- choose --". */
  leading?: readonly [string, string];
  onChange: (value: string) => void;
} & Omit<SelectHTMLAttributes<HTMLSelectElement>, 'value' | 'onChange' | 'children'>;

export function LongSelect({ value, choices, leading, onChange, onFocus, onPointerDown, onKeyDown, ...rest }: LongSelectProps) {
  const aria = useFieldAria();
  const [whole, setWhole] = useState(false);
  const options = useMemo(
    () =>
      whole
        ? choices.map(([choice, label]) => (
            <option key={choice} value={choice}>
              {label}
            </option>
          ))
        : null,
    [whole, choices],
  );
  const chosen = whole ? undefined : choices.find(([choice]) => choice === value);
  // Before the browser acts on the focus, press or key: the list it opens or steps through is whole.
  const reach = () => {
    if (!whole) flushSync(() => setWhole(true));
  };
  return (
    // The class is taken as given: a select in a row of controls is sized by its own.
    <select
      {...aria}
      {...rest}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onFocus={(e) => {
        reach();
        onFocus?.(e);
      }}
      onPointerDown={(e) => {
        reach();
        onPointerDown?.(e);
      }}
      onKeyDown={(e) => {
        reach();
        onKeyDown?.(e);
      }}
    >
      {leading && <option value={leading[0]}>{leading[1]}</option>}
      {options ??
        (chosen && (
          <option key={chosen[0]} value={chosen[0]}>
            {chosen[1]}
          </option>
        ))}
    </select>
  );
}
