// Dates. "Today" is the UTC calendar date everywhere except the printed report
// heading (`formatToday`), which uses the computer's local date.

const MS_PER_DAY = 86_400_000;

/** The current UTC timestamp, "YYYY-MM-DDTHH:MM:SS.sssZ". */
export function nowIso(): string {
  return new Date().toISOString();
}

/** Today as the UTC calendar date, "YYYY-MM-DD". */
export function todayUtc(): string {
  return nowIso().slice(0, 10);
}

/** A date or timestamp text as DD/MM/YYYY; empty stays empty, anything else stays as given. */
export function formatDate(text: string | null | undefined): string {
  if (!text) return '';
  const parts = String(text).slice(0, 10).split('-');
  if (parts.length === 3 && parts.every((part) => /^\d+$/.test(part))) {
    return `${parts[2]}/${parts[1]}/${parts[0]}`;
  }
  return String(text);
}

/** Today's local date as DD/MM/YYYY (report headings). */
export function formatToday(): string {
  const now = new Date();
  const dd = String(now.getDate()).padStart(2, '0');
  const mm = String(now.getMonth() + 1).padStart(2, '0');
  return `${dd}/${mm}/${now.getFullYear()}`;
}

/**
 * Milliseconds of a date's midnight UTC; the text is cut at its first "T".
 * NaN when it is not a real calendar date in the form YYYY-MM-DD.
 */
export function utcMidnight(text: string | null | undefined): number {
  if (typeof text !== 'string') return NaN;
  const cut = text.indexOf('T');
  const date = cut >= 0 ? text.slice(0, cut) : text;
  if (date.length !== 10 || date.charCodeAt(4) !== 45 || date.charCodeAt(7) !== 45) return NaN;
  const year = digits(date, 0, 4);
  const month = digits(date, 5, 7);
  const day = digits(date, 8, 10);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return NaN;
  // Date.UTC reads years 0..99 as 1900..1999.
  return year >= 100 ? Date.UTC(year, month - 1, day) : new Date(Date.UTC(2000, month - 1, day)).setUTCFullYear(year);
}

/** The decimal number in text[from, to), or NaN unless it is all digits. */
function digits(text: string, from: number, to: number): number {
  let value = 0;
  for (let i = from; i < to; i++) {
    const digit = text.charCodeAt(i) - 48;
    if (digit < 0 || digit > 9) return NaN;
    value = value * 10 + digit;
  }
  return value;
}

/** The number of days of a month (1–12) in the Gregorian calendar. */
export function daysInMonth(year: number, month: number): number {
  if (month === 2) return year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0) ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** Whole days from `from` to `to` (both read at midnight UTC); NaN when either is unreadable. */
export function daysBetween(from: string | null | undefined, to: string | null | undefined): number {
  return Math.round((utcMidnight(to) - utcMidnight(from)) / MS_PER_DAY);
}
