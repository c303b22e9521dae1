// The exchange rate a new money row stores: the rate in force when it is
// written. A row saved without one would later be valued at whatever rate
// comes next, and past figures would move.
import type { CurrencyLike } from './money';

function positive(rate: unknown): number | undefined {
  return typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

/** The currency's own rate in the store's list (never the built-in defaults), when above 0. */
export function listedRateOf(currencies: readonly CurrencyLike[], code: string): number | undefined {
  return positive(currencies.find((currency) => currency.code === code)?.exchangeRateUsd);
}

/**
 * The rate to store: 1 for US dollars, else the typed rate, else the rate the
 * currency list gives it now; undefined when there is neither, and the row
 * must not be written.
 */
export function rateInForce(code: string, typed: number | undefined, currencies: readonly CurrencyLike[]): number | undefined {
  if (code === 'USD') return 1;
  return positive(typed) ?? listedRateOf(currencies, code);
}

/** Why a row in this currency cannot be saved yet, and where its rate is set. */
export function missingRateMessage(code: string, currencies: readonly (CurrencyLike & { nameArabic?: string })[]): string {
  const name = currencies.find((currency) => currency.code === code)?.nameArabic;
  const label = name ? `${name} (${code})` : code;
  return `لا يوجد سعر صرف معتمد لعملة ${label}. اكتب سعر الصرف في حقل سعر الصرف، أو حدّده من الإعدادات ← إدارة العملات وأسعار الصرف ← تحديث السعر.`;
}
