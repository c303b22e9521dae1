// The one date input of the interface: day, month name and year selects bound
// to a YYYY-MM-DD text. It holds no state; the page holds the date.
import { LEVANTINE_MONTH_NAMES, parseDateParts, pickDay, pickMonth, pickYear, yearOptions } from './dateParts';

export interface DatePickerProps {
  /** YYYY-MM-DD, or the empty text. */
  value: string;
  onChange: (value: string) => void;
  /** Extra classes for each of the three selects. */
  className?: string;
  yearsBack?: number;
  yearsAhead?: number;
  disabled?: boolean;
}

const DAYS = Array.from({ length: 31 }, (_, i) => i + 1);
const MONTHS = Array.from({ length: 12 }, (_, i) => i + 1);

const SELECT =
  'rounded-xl border border-slate-300 bg-white px-2 py-2 text-sm text-slate-800 outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-400';

export function DatePicker({ value, onChange, className = '', yearsBack = 10, yearsAhead = 5, disabled = false }: DatePickerProps) {
  const parts = parseDateParts(value);
  const years = yearOptions(yearsBack, yearsAhead);
  const style = className ? `${SELECT} ${className}` : SELECT;
  // A part that has no option (a year outside the list) shows the first entry.
  const shown = (part: number | undefined, options: readonly number[]) =>
    part !== undefined && options.includes(part) ? String(part) : '';

  return (
    <div className="flex flex-wrap items-center gap-2" dir="rtl">
      <select title="اليوم" aria-label="اليوم" className={style} disabled={disabled} value={shown(parts.day, DAYS)} onChange={(e) => onChange(pickDay(value, e.target.value))}>
        <option value="">اليوم</option>
        {DAYS.map((day) => (
          <option key={day} value={day}>
            {day}
          </option>
        ))}
      </select>
      <select
        title="الشهر"
        aria-label="الشهر"
        className={`${style} min-w-[110px]`}
        disabled={disabled}
        value={shown(parts.month, MONTHS)}
        onChange={(e) => onChange(pickMonth(value, e.target.value))}
      >
        <option value="">الشهر</option>
        {LEVANTINE_MONTH_NAMES.map((name, i) => (
          <option key={name} value={i + 1}>
            {name}
          </option>
        ))}
      </select>
      <select title="السنة" aria-label="السنة" className={style} disabled={disabled} value={shown(parts.year, years)} onChange={(e) => onChange(pickYear(value, e.target.value))}>
        <option value="">السنة</option>
        {years.map((year) => (
          <option key={year} value={year}>
            {year}
          </option>
        ))}
      </select>
    </div>
  );
}
