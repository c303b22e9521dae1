// The settings page's pure rules: the typed confirmation words, the automatic-copy
// count, PIN entry, the user-list guards, currency checks and the archive's texts.
import type { Currency, User } from '../data/types';
import { toLatinDigits } from '../kit/fieldRules';

// ------------------------------------------------------------ typed words

export const WORD_RESTORE = 'استعادة';
export const WORD_RESET = 'تصفير';
export const WORD_REPLACE = 'استبدال';

// ----------------------------------------------------- automatic copies kept

export const MIN_AUTO_BACKUPS = 3;
export const MAX_AUTO_BACKUPS = 30;
export const DEFAULT_AUTO_BACKUPS = 7;

/** The field read as a decimal number and rounded; undefined when empty, not a number or outside 3..30. */
export function parseAutoBackupCount(text: string): number | undefined {
  if (text.trim() === '') return undefined;
  const value = Number(text.trim());
  if (!Number.isFinite(value)) return undefined;
  const n = Math.round(value);
  return n >= MIN_AUTO_BACKUPS && n <= MAX_AUTO_BACKUPS ? n : undefined;
}

// --------------------------------------------------------------- PIN entry

export const PIN_MIN_DIGITS = 4;
export const PIN_MAX_DIGITS = 6;

/** What the PIN field keeps of a typed or pasted text: its ASCII digits, in order, at most six. */
export function pinDigits(text: string): string {
  return toLatinDigits(text).replace(/[^0-9]/g, '').slice(0, PIN_MAX_DIGITS);
}

// ------------------------------------------------------------- user guards

export function isActiveUser(user: Pick<User, 'active'>): boolean {
  return user.active === 1 || user.active === true;
}

function isActiveOwner(user: Pick<User, 'active' | 'role'>): boolean {
  return isActiveUser(user) && user.role === 'owner';
}

/** The first owner the seed creates; never deleted. */
export const FIRST_OWNER_ID = 'user-admin';

export type UserRefusal = 'last-active-user' | 'last-active-owner' | 'first-owner';

/**
 * Why disabling this user must be refused, if it must: the last active user,
 * or the last active owner (without one nobody could reach the settings again).
 */
export function disableRefusal(user: User, users: readonly User[]): UserRefusal | undefined {
  if (!isActiveUser(user)) return undefined;
  if (users.filter(isActiveUser).length <= 1) return 'last-active-user';
  if (isActiveOwner(user) && users.filter(isActiveOwner).length <= 1) return 'last-active-owner';
  return undefined;
}

/** Why deleting this user must be refused, if it must. */
export function deleteRefusal(user: User, users: readonly User[]): UserRefusal | undefined {
  if (user.id === FIRST_OWNER_ID) return 'first-owner';
  return disableRefusal(user, users);
}

// --------------------------------------------------------------- currencies

/** Currencies the system cannot do without: the base and the local one. */
export const PROTECTED_CURRENCY_CODES: readonly string[] = ['USD', 'SYP'];

/** A typed code: trimmed and upper-cased; undefined unless it is 1 to 5 Latin letters. */
export function normaliseCurrencyCode(text: string): string | undefined {
  const code = text.trim().toUpperCase();
  return /^[A-Z]{1,5}$/.test(code) ? code : undefined;
}

/** A typed rate: a decimal number above 0, else undefined. */
export function parseRate(text: string): number | undefined {
  if (text.trim() === '') return undefined;
  const rate = Number(text.trim());
  return Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

/** The lists whose rows name a currency, with the phrase each count is shown in. */
export interface CurrencyUsageLists {
  financialObligations: readonly { currencyCode?: unknown }[];
  paymentsReceived: readonly { currencyCode?: unknown }[];
  companyPayables: readonly { currencyCode?: unknown }[];
  paymentsMade: readonly { currencyCode?: unknown }[];
  customerServices: readonly object[];
}

const USAGE_PHRASES: readonly [keyof CurrencyUsageLists, (n: number) => string][] = [
  ['financialObligations', (n) => `${n} مستحق مالي مسجل بها`],
  ['paymentsReceived', (n) => `${n} دفعة مقبوضة بها`],
  ['companyPayables', (n) => `${n} التزام ذمة للشركة بها`],
  ['paymentsMade', (n) => `${n} دفعة مصروفة بها`],
  ['customerServices', (n) => `${n} اشتراك مسجل بها`],
];

/** One phrase per kind of stored row that uses the code, in a fixed order; empty when none does. */
export function currencyUsagePhrases(code: string, lists: CurrencyUsageLists): string[] {
  const phrases: string[] = [];
  for (const [name, phrase] of USAGE_PHRASES) {
    const rows = lists[name] as readonly { currencyCode?: unknown }[];
    const count = rows.filter((row) => row.currencyCode === code).length;
    if (count > 0) phrases.push(phrase(count));
  }
  return phrases;
}

/** The key a currency is written and edited by: its id, or its code when it has none. */
export function currencyKey(currency: Pick<Currency, 'id' | 'code'>): string {
  return currency.id || currency.code;
}

function currencyIsActive(currency: Pick<Currency, 'active'>): boolean {
  return currency.active === true || currency.active === 1;
}

/**
 * Why switching a currency off must be refused, or '' when it may be. Switching
 * on is always allowed. The dollar stays on (every rate is counted against it),
 * and so does the last active currency, or the money forms would offer nothing.
 */
export function currencySwitchOffRefusal(currency: Pick<Currency, 'id' | 'code' | 'active' | 'isDefault'>, currencies: readonly Pick<Currency, 'id' | 'code' | 'active'>[]): string {
  if (!currencyIsActive(currency)) return '';
  if (currency.code === 'USD' || currency.isDefault === true || currency.isDefault === 1) {
    return 'لا يمكن تعطيل الدولار الأمريكي: هو العملة الأساسية التي تُحسب بها كل أسعار الصرف.';
  }
  const othersOn = currencies.filter((other) => currencyKey(other) !== currencyKey(currency) && currencyIsActive(other));
  return othersOn.length === 0 ? 'لا يمكن تعطيل آخر عملة نشطة في النظام.' : '';
}

/** A rate as plain decimal text (130, 0.92). */
export function rateText(rate: number): string {
  return String(rate);
}

// ----------------------------------------------------------- backup archive

/** Bytes, KiB with one decimal or MiB with two. */
export function backupSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} بايت`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} ك.ب`;
  return `${(bytes / (1024 * 1024)).toFixed(2)} م.ب`;
}

/** "2026-03-14_093005" → "2026-03-14 — 093005"; a date alone stays as it is. */
export function backupTimeText(createdAt: string): string {
  return createdAt.replace('_', ' — ');
}

/** The tables whose counts a verification shows. */
export const VERIFIED_TABLES: ReadonlySet<string> = new Set([
  'customers',
  'customerServices',
  'financialObligations',
  'paymentsReceived',
  'companyPayables',
  'paymentsMade',
  'users',
  'serviceDefinitions',
]);
