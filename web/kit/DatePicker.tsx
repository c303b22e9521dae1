// The one date input of the interface: day, month name and year selects bound
// to a YYYY-MM-DD text. It holds no state; the page holds the date.
import { useFieldAria } from './Field';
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
  'rounded-xl border border-slate-300 bg-white px-2 py-2 text-sm text-slate-800 outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-400 aria-[invalid=true]:border-red-500';

export function DatePicker({ value, onChange, className = '', yearsBack = 10, yearsAhead = 5, disabled = false }: DatePickerProps) {
  const parts = parseDateParts(value);
  const years = yearOptions(yearsBack, yearsAhead);
  const style = className ? `${SELECT} ${className}` : SELECT;
  // A part that has no option (a year outside the list) shows the first entry.
  const shown = (part: number | undefined, options: readonly number[]) =>
    part !== undefined && options.includes(part) ? String(part) : '';

  return (
    <div className="flex flex-wrap items-center gap-2" dir="rtl">
      <PartSelect title="اليوم" className={style} disabled={disabled} value={shown(parts.day, DAYS)} options={DAYS.map((d) => [d, String(d)])} onPick={(c) => onChange(pickDay(value, c))} />
      <PartSelect
        title="الشهر"
        className={`${style} min-w-[110px]`}
        disabled={disabled}
        value={shown(parts.month, MONTHS)}
        options={LEVANTINE_MONTH_NAMES.map((name, i) => [i + 1, name])}
        onPick={(c) => onChange(pickMonth(value, c))}
      />
      <PartSelect title="السنة" className={style} disabled={disabled} value={shown(parts.year, years)} options={years.map((y) => [y, String(y)])} onPick={(c) => onChange(pickYear(value, c))} />
    </div>
  );
}

/** One part's select: a first entry named like the part (the empty choice), then the part's values. */
function PartSelect(props: { title: string; className: string; disabled: boolean; value: string; options: readonly (readonly [number, string])[]; onPick: (choice: string) => void }) {
  const aria = useFieldAria();
  return (
    <select {...aria} title={props.title} aria-label={props.title} className={props.className} disabled={props.disabled} value={props.value} onChange={(e) => props.onPick(e.target.value)}>
      <option value="">{props.title}</option>
      {props.options.map(([value, label]) => (
        <option key={value} value={value}>
          {label}
        </option>
      ))}
    </select>
  );
}
