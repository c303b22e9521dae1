// The date picker's rules: a date held as YYYY-MM-DD text, read into its
// three parts and written back from the part the user picked.
import { daysInMonth } from '../data/rules/dates';

export { daysInMonth };

/** The months as they are named in Syria, January first. */
export const LEVANTINE_MONTH_NAMES: readonly string[] = [
  'كانون الثاني',
  'شباط',
  'آذار',
  'نيسان',
  'أيار',
  'حزيران',
  'تموز',
  'آب',
  'أيلول',
  'تشرين الأول',
  'تشرين الثاني',
  'كانون الأول',
];

/** n with a leading "0" below 10. */
export function padTwoDigits(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

export interface DateParts {
  year?: number;
  month?: number;
  day?: number;
}

/** The leading decimal digits of a piece, or undefined when it does not begin with one. */
function leadingInteger(piece: string | undefined): number | undefined {
  if (piece === undefined) return undefined;
  let end = 0;
  while (end < piece.length && piece.charCodeAt(end) >= 48 && piece.charCodeAt(end) <= 57) end++;
  return end === 0 ? undefined : Number(piece.slice(0, end));
}

/** Year, month and day of a value; a month outside 1–12 counts as unset so no pick can emit it. */
export function parseDateParts(value: string): DateParts {
  if (!value) return {};
  const [year, month, day] = value.split('-');
  const parts: DateParts = {};
  const y = leadingInteger(year);
  const m = leadingInteger(month);
  const d = leadingInteger(day);
  if (y !== undefined) parts.year = y;
  if (m !== undefined && m <= 12) parts.month = m;
  if (d !== undefined) parts.day = d;
  return parts;
}

/** The date of the three parts, the day lowered to the month's length; empty when a part is unset or 0. */
export function composeDate(year?: number, month?: number, day?: number): string {
  if (!year || !month || !day) return '';
  const last = daysInMonth(year, month);
  return `${year}-${padTwoDigits(month)}-${padTwoDigits(Math.min(day, last))}`;
}

// A select's choice arrives as its option value: "" for the first entry.

/** A day picked first lands in the current month of the current year; the first entry counts as day 1. */
export function pickDay(value: string, choice: string, now: Date = new Date()): string {
  const parts = parseDateParts(value);
  const day = choice === '' ? 1 : Number(choice);
  return composeDate(parts.year ?? now.getFullYear(), parts.month ?? now.getMonth() + 1, day);
}

/** A month picked first lands on day 1 of the current year; the first entry empties the date. */
export function pickMonth(value: string, choice: string, now: Date = new Date()): string {
  if (choice === '') return '';
  const parts = parseDateParts(value);
  return composeDate(parts.year ?? now.getFullYear(), Number(choice), parts.day ?? 1);
}

/** A year picked first lands on January 1; the first entry empties the date. */
export function pickYear(value: string, choice: string): string {
  if (choice === '') return '';
  const parts = parseDateParts(value);
  return composeDate(Number(choice), parts.month ?? 1, parts.day ?? 1);
}

/** The year list: from yearsBack before the current local year to yearsAhead after it. */
export function yearOptions(yearsBack: number, yearsAhead: number, now: Date = new Date()): number[] {
  const current = now.getFullYear();
  const years: number[] = [];
  for (let year = current - yearsBack; year <= current + yearsAhead; year++) years.push(year);
  return years;
}
