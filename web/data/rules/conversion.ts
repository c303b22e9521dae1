// Conversion between currencies through their rates per US dollar. Every result
// is computed exactly from the decimal amounts and rates and rounded once, halves
// upward: 1885 SYP at 13000 is 14.5 cents → 15, never 14 from a float's 14.4999….
import { divide, fractionOf, multiply, pow10, roundHalfUp, type Fraction } from './exact';
import { FALLBACK_RATE, formatMoney, listRateOf, precisionOf, type CurrencyList } from './money';

function positive(rate: number | null | undefined): number | undefined {
  return typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

/** An amount that is not an exact integer (it should always be) still converts exactly as written. */
function amountFraction(amountMinor: number): Fraction {
  return fractionOf(amountMinor);
}

/** amountMinor of `fromCode` in minor units of `toCode`, given a rate in units per US dollar. */
export type Conversion = (
  amountMinor: number,
  fromCode: string,
  toCode: string,
  rate: number | null | undefined,
  currencies: CurrencyList,
) => number;

/**
 * Converts at `rate`, the units per US dollar of the non-USD side. Between two
 * non-USD currencies each side takes its own list rate: `from` its list rate,
 * else the given rate (the amount's own); `to` its list rate, else 130.
 */
export const convertAtRate: Conversion = (amountMinor, fromCode, toCode, rate, currencies) => {
  if (fromCode === toCode) return amountMinor;
  const fromPrecision = precisionOf(currencies, fromCode);
  const toPrecision = precisionOf(currencies, toCode);
  return (
    convertWhole(amountMinor, fromCode, toCode, rate, currencies, fromPrecision, toPrecision) ??
    convertByFractions(amountMinor, fromCode, toCode, rate, currencies, fromPrecision, toPrecision)
  );
};

/** The conversion as exact fractions; any amount and rate. */
export function convertByFractions(
  amountMinor: number,
  fromCode: string,
  toCode: string,
  rate: number | null | undefined,
  currencies: CurrencyList,
  fromPrecision: number,
  toPrecision: number,
): number {
  // value = amount ÷ 10^from precision
  let value = divide(amountFraction(amountMinor), { num: pow10(fromPrecision), den: 1n });

  if (fromCode === 'USD') {
    const given = positive(rate);
    if (given !== undefined) value = multiply(value, fractionOf(given));
  } else if (toCode === 'USD') {
    const given = positive(rate);
    if (given !== undefined) value = divide(value, fractionOf(given));
  } else {
    const divisor = listRateOf(currencies, fromCode) ?? positive(rate);
    if (divisor !== undefined) {
      const multiplier = listRateOf(currencies, toCode) ?? FALLBACK_RATE;
      value = multiply(divide(value, fractionOf(divisor)), fractionOf(multiplier));
    }
  }

  const result = roundHalfUp(multiply(value, { num: pow10(toPrecision), den: 1n }));
  return Number(result);
}

/** Below it, every sum and product of the whole-number path stays exact. */
const EXACT_LIMIT = 2 ** 50;
const TENS = [1, 10, 100, 1000, 10_000, 100_000, 1_000_000];

/**
 * The same conversion in plain numbers, for whole amounts and whole rates (the
 * usual case): amount × multiplier ÷ divisor, rounded once, halves upward.
 * Undefined whenever any step could leave the exactly representable integers;
 * the fractions above then do it.
 */
export function convertWhole(
  amountMinor: number,
  fromCode: string,
  toCode: string,
  rate: number | null | undefined,
  currencies: CurrencyList,
  fromPrecision: number,
  toPrecision: number,
): number | undefined {
  const fromTen = TENS[fromPrecision];
  const toTen = TENS[toPrecision];
  if (!Number.isSafeInteger(amountMinor) || fromTen === undefined || toTen === undefined) return undefined;
  let multiplier = toTen;
  let divisor = fromTen;
  if (fromCode === 'USD') {
    const given = positive(rate);
    if (given !== undefined) multiplier *= given;
  } else if (toCode === 'USD') {
    const given = positive(rate);
    if (given !== undefined) divisor *= given;
  } else {
    const from = listRateOf(currencies, fromCode) ?? positive(rate);
    if (from !== undefined) {
      divisor *= from;
      multiplier *= listRateOf(currencies, toCode) ?? FALLBACK_RATE;
    }
  }
  if (!Number.isInteger(multiplier) || !Number.isInteger(divisor) || multiplier >= EXACT_LIMIT || divisor >= EXACT_LIMIT) return undefined;
  const num = amountMinor * multiplier;
  if (!(Math.abs(num) < EXACT_LIMIT)) return undefined;
  // floor((2·num + divisor) ÷ (2·divisor)), each step an exact integer.
  const top = 2 * num + divisor;
  const bottom = 2 * divisor;
  let quotient = Math.floor(top / bottom);
  const rest = top - quotient * bottom;
  if (rest < 0) quotient -= 1;
  else if (rest >= bottom) quotient += 1;
  return quotient === 0 ? 0 : quotient;
}

/**
 * Converts with the rate a money row stored for its own currency. A stored rate
 * is used only when the amount is not in US dollars; otherwise the non-USD side's
 * list rate, else 130.
 */
export const convertAmount: Conversion = (amountMinor, fromCode, toCode, rate, currencies) => {
  if (fromCode === toCode) return amountMinor;
  const given = positive(rate);
  const effective =
    fromCode !== 'USD' && given !== undefined
      ? given
      : (listRateOf(currencies, fromCode !== 'USD' ? fromCode : toCode) ?? FALLBACK_RATE);
  return convertAtRate(amountMinor, fromCode, toCode, effective, currencies);
};

/** The amount in SYP minor units; `rate` is the amount's own stored rate, if any. */
export function convertToSyp(
  amountMinor: number,
  currencyCode: string,
  currencies: CurrencyList,
  rate?: number | null,
): number {
  if (currencyCode === 'SYP') return amountMinor;
  if (currencyCode === 'USD') {
    return convertAtRate(amountMinor, 'USD', 'SYP', listRateOf(currencies, 'SYP') ?? FALLBACK_RATE, currencies);
  }
  const effective = positive(rate) ?? listRateOf(currencies, currencyCode) ?? FALLBACK_RATE;
  return convertAtRate(amountMinor, currencyCode, 'SYP', effective, currencies);
}

/** The SYP text, and for other currencies the amount in its own currency in parentheses. */
export function formatAmountInSyp(
  amountMinor: number,
  currencyCode: string,
  currencies: CurrencyList,
  rate?: number | null,
): string {
  if (currencyCode === 'SYP') return formatMoney(amountMinor, 'SYP', currencies);
  const inSyp = convertToSyp(amountMinor, currencyCode, currencies, rate);
  return `${formatMoney(inSyp, 'SYP', currencies)} (${formatMoney(amountMinor, currencyCode, currencies)})`;
}
