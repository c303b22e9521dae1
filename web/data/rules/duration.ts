// Durations on the calendar: a subscription's first end date and the due dates
// of its periodic invoices. Works on the UTC calendar date, whatever the time
// zone of the computer or the time part of the text.
import { daysInMonth, utcMidnight } from './dates';

const MS_PER_DAY = 86_400_000;

/**
 * The date `amount` units after `date`, as YYYY-MM-DD.
 *
 * Months and years keep the day of the month, clamped to the last day of the
 * target month (31 January + 1 month = end of February; 29 February + 1 year =
 * 28 February), so a monthly bill stays on its day instead of drifting.
 * A fractional amount keeps its whole part (for weeks, of the number of days).
 * An unknown unit or an unreadable amount answers the date itself; an
 * unreadable date is answered as given.
 */
export function addDuration(date: string, amount: number, unit: string): string {
  const start = utcMidnight(date);
  if (Number.isNaN(start)) return date;
  const count = Number.isFinite(amount) ? amount : 0;
  switch (unit) {
    case 'day':
      return dateText(new Date(start + Math.trunc(count) * MS_PER_DAY));
    case 'week':
      return dateText(new Date(start + Math.trunc(7 * count) * MS_PER_DAY));
    case 'month':
      return shiftMonths(new Date(start), Math.trunc(count));
    case 'year':
      return shiftMonths(new Date(start), Math.trunc(count) * 12);
    default:
      return dateText(new Date(start));
  }
}

function shiftMonths(start: Date, months: number): string {
  const monthIndex = start.getUTCFullYear() * 12 + start.getUTCMonth() + months;
  const year = Math.floor(monthIndex / 12);
  const month = monthIndex - year * 12 + 1;
  const day = Math.min(start.getUTCDate(), daysInMonth(year, month));
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

function dateText(day: Date): string {
  return `${pad(day.getUTCFullYear(), 4)}-${pad(day.getUTCMonth() + 1, 2)}-${pad(day.getUTCDate(), 2)}`;
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0');
}
