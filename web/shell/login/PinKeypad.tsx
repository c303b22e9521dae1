// The on-screen keypad: three columns laid out left to right, 1-9, then an
// empty cell, 0 and backspace.
import { Delete } from 'lucide-react';

const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

export interface PinKeypadProps {
  disabled: boolean;
  onDigit: (digit: string) => void;
  onBackspace: () => void;
}

const KEY_CLASS =
  'flex h-14 short:h-12 items-center justify-center rounded-2xl bg-white/10 text-2xl font-bold text-white transition hover:bg-white/20 active:scale-95 disabled:cursor-not-allowed disabled:opacity-40';

export function PinKeypad({ disabled, onDigit, onBackspace }: PinKeypadProps) {
  return (
    <div dir="ltr" className="grid grid-cols-3 gap-3 short:gap-2" data-testid="pin-keypad">
      {DIGITS.map((digit) => (
        <button key={digit} type="button" className={KEY_CLASS} disabled={disabled} onClick={() => onDigit(digit)}>
          {digit}
        </button>
      ))}
      <span aria-hidden />
      <button type="button" className={KEY_CLASS} disabled={disabled} onClick={() => onDigit('0')}>
        0
      </button>
      <button
        type="button"
        className={KEY_CLASS}
        disabled={disabled}
        onClick={onBackspace}
        aria-label="حذف آخر رقم"
        title="حذف آخر رقم"
      >
        <Delete className="h-6 w-6" aria-hidden />
      </button>
    </div>
  );
}
