// Currencies, showing amounts, and reading typed amounts.
import type { Currency } from '../types';
import { multiply, parseDecimal, pow10, roundHalfUp, scaledIntegerText } from './exact';

/** The currency list used wherever one is needed and the given one is empty. */
export const DEFAULT_CURRENCIES: readonly Currency[] = Object.freeze([
  Object.freeze({
    id: 'USD',
    code: 'USD',
    nameArabic: 'دولار أمريكي',
    nameEnglish: 'US Dollar',
    symbol: '$',
    precision: 2,
    active: true,
    isDefault: true,
    exchangeRateUsd: 1,
  }),
  Object.freeze({
    id: 'SYP',
    code: 'SYP',
    nameArabic: 'ليرة سورية',
    nameEnglish: 'Syrian Pound',
    symbol: 'ل.س',
    precision: 0,
    active: true,
    isDefault: false,
    exchangeRateUsd: 130,
  }),
]);

/** The rate of every conversion when no rate is known (units per US dollar). */
export const FALLBACK_RATE = 130;

/** What the rules read of a currency. */
export interface CurrencyLike {
  code: string;
  precision?: number | null;
  symbol?: string | null;
  exchangeRateUsd?: number | null;
}

export type CurrencyList = readonly CurrencyLike[] | null | undefined;

/** The given list when it has entries, else the defaults. */
export function currencyListOrDefault(currencies: CurrencyList): readonly CurrencyLike[] {
  return currencies && currencies.length > 0 ? currencies : DEFAULT_CURRENCIES;
}

export function findCurrency(currencies: CurrencyList, code: string): CurrencyLike | undefined {
  return currencyListOrDefault(currencies).find((currency) => currency.code === code);
}

/** Decimal places of a stored precision; anything but a whole number 0..20 counts as 2. */
export function normalizePrecision(precision: unknown): number {
  return typeof precision === 'number' && Number.isInteger(precision) && precision >= 0 && precision <= 20
    ? precision
    : 2;
}

/** The currency's precision in the list (or the defaults), else 2. */
export function precisionOf(currencies: CurrencyList, code: string): number {
  return normalizePrecision(findCurrency(currencies, code)?.precision);
}

/** The currency's rate in the list (or the defaults) when it is set and above 0. */
export function listRateOf(currencies: CurrencyList, code: string): number | undefined {
  const rate = findCurrency(currencies, code)?.exchangeRateUsd;
  return typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

const formatters = new Map<number, Intl.NumberFormat>();

function formatterFor(precision: number): Intl.NumberFormat {
  let formatter = formatters.get(precision);
  if (!formatter) {
    formatter = new Intl.NumberFormat('ar-SY', { minimumFractionDigits: precision, maximumFractionDigits: precision });
    formatters.set(precision, formatter);
  }
  return formatter;
}

/** minor ÷ 10^precision as an exact decimal text. */
function majorText(amountMinor: number, precision: number): string {
  if (Number.isSafeInteger(amountMinor)) return scaledIntegerText(BigInt(amountMinor), precision);
  return String(amountMinor / 10 ** precision);
}

/**
 * An amount in minor units as shown: "ar-SY" number formatting with exactly the
 * currency's decimal places, a space and its symbol. A code missing from the
 * list shows two decimals and the code as its symbol.
 */
export function formatMoney(amountMinor: number, currencyCode: string, currencies?: CurrencyList): string {
  const currency = findCurrency(currencies, currencyCode);
  const precision = normalizePrecision(currency ? currency.precision : 2);
  const symbol = currency ? (currency.symbol ?? currencyCode) : currencyCode;
  // Handing the formatter decimal text keeps large amounts exact where the
  // engine supports it; elsewhere it reads the text as a number, as before.
  const text = formatterFor(precision).format(majorText(amountMinor, precision) as unknown as number);
  return `${text} ${symbol}`;
}

const ARABIC_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/g;

/**
 * A typed amount of major units as minor units: read as decimal text (never as a
 * binary float), rounded once to the precision, halves upward ("1.005" USD → 101).
 * Answers null unless the text is a plain decimal number above 0 whose rounded
 * value is at least one minor unit and stays an exact integer.
 */
export function parseAmountMinor(text: string, precision: number): number | null {
  const normalized = String(text)
    .trim()
    .replace(ARABIC_DIGITS, (digit) => String(digit.charCodeAt(0) & 0xf))
    .replace('\u066B', '.');
  if (!/^\+?(\d+\.?\d*|\.\d+)$/.test(normalized)) return null;
  const value = parseDecimal(normalized);
  if (!value || value.num <= 0n) return null;
  const minor = roundHalfUp(multiply(value, { num: pow10(normalizePrecision(precision)), den: 1n }));
  if (minor <= 0n || minor > BigInt(Number.MAX_SAFE_INTEGER)) return null;
  return Number(minor);
}
