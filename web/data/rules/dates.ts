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
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return NaN;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  const ms = Date.UTC(year, month - 1, day);
  const check = new Date(ms);
  if (check.getUTCFullYear() !== year || check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) return NaN;
  return ms;
}

/** Whole days from `from` to `to` (both read at midnight UTC); NaN when either is unreadable. */
export function daysBetween(from: string | null | undefined, to: string | null | undefined): number {
  return Math.round((utcMidnight(to) - utcMidnight(from)) / MS_PER_DAY);
}
