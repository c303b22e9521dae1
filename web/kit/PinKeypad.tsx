// The on-screen keypad: three columns laid out left to right, 1-9, then an
// empty cell, 0 and backspace. While it is shown the keyboard works it too:
// the digits (Latin, Arabic-Indic or Persian), Backspace and Enter.
import { Delete } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { isDialogOpen } from './dialogFocus';
import { toLatinDigits } from './fieldRules';

const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

export interface PinKeypadProps {
  disabled: boolean;
  onDigit: (digit: string) => void;
  onBackspace: () => void;
  /** Enter: check what is typed so far. */
  onEnter?: () => void;
}

/** Controls that take typing, or Enter, themselves. */
function ownsKeys(target: EventTarget | null, key: string): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]')) return true;
  return key === 'Enter' && target.closest('button, a[href]') !== null;
}

/** The keypad's keys from the keyboard, while no dialog covers it and no field has the focus. */
export function useKeypadKeys(props: PinKeypadProps) {
  const latest = useRef(props);
  latest.current = props;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { disabled, onDigit, onBackspace, onEnter } = latest.current;
      if (disabled || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
      if (isDialogOpen() || ownsKeys(event.target, event.key)) return;
      const digit = toLatinDigits(event.key);
      if (/^[0-9]$/.test(digit)) onDigit(digit);
      else if (event.key === 'Backspace') onBackspace();
      else if (event.key === 'Enter' && onEnter) onEnter();
      else return;
      event.preventDefault();
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, []);
}

// A click leaves the focus where it was, so a later Enter does not press the clicked key again.
const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();

const KEY_CLASS =
  'flex h-14 short:h-12 items-center justify-center rounded-2xl bg-white/10 text-2xl font-bold text-white transition hover:bg-white/20 active:scale-95 disabled:cursor-not-allowed disabled:opacity-40';

export function PinKeypad(props: PinKeypadProps) {
  const { disabled, onDigit, onBackspace } = props;
  useKeypadKeys(props);
  return (
    <div dir="ltr" className="grid grid-cols-3 gap-3 short:gap-2" data-testid="pin-keypad">
      {DIGITS.map((digit) => (
        <button key={digit} type="button" className={KEY_CLASS} disabled={disabled} onMouseDown={keepFocus} onClick={() => onDigit(digit)}>
          {digit}
        </button>
      ))}
      <span aria-hidden />
      <button type="button" className={KEY_CLASS} disabled={disabled} onMouseDown={keepFocus} onClick={() => onDigit('0')}>
        0
      </button>
      <button
        type="button"
        className={KEY_CLASS}
        disabled={disabled}
        onMouseDown={keepFocus}
        onClick={onBackspace}
        aria-label="حذف آخر رقم"
        title="حذف آخر رقم"
      >
        <Delete className="h-6 w-6" aria-hidden />
      </button>
    </div>
  );
}
