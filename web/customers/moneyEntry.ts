// Money typed into the payment and obligation dialogs: the amount in minor
// units, the rate stored with the row, and the currencies offered.
import { DEFAULT_CURRENCIES, parseAmountMinor } from '../data/rules';
import type { Currency } from '../data/types';
import { missingRateMessage } from '../data/rules/rates';
import { MSG_REQUIRED, type Problems } from '../kit/fieldRules';
import type { ObligationFields, PaymentFields } from './MoneyDialogs';

export const TEXT_PAYMENT_AMOUNT = 'الرجاء إدخال قيمة مالية موجبة للدفعة المقبوضة.';
export const TEXT_OBLIGATION_AMOUNT = 'الرجاء إدخال مبلغ صحيح وموجب للاستحقاق.';
export const TEXT_OBLIGATION_DUE = 'الرجاء إدخال تاريخ استحقاق الدفع.';

/** The active currencies of the store, or the defaults when none is active. */
export function offeredCurrencies(currencies: readonly Currency[]): readonly Currency[] {
  const active = currencies.filter((currency) => currency.active);
  return active.length > 0 ? active : DEFAULT_CURRENCIES;
}

function activeCurrency(currencies: readonly Currency[], code: string): Currency | undefined {
  return currencies.find((currency) => currency.active && currency.code === code);
}

/** Decimal places: the active currency's, else 2 for USD and 0 for any other code. */
export function entryPrecision(currencies: readonly Currency[], code: string): number {
  const precision = activeCurrency(currencies, code)?.precision;
  if (typeof precision === 'number' && Number.isInteger(precision) && precision >= 0 && precision <= 20) return precision;
  return code === 'USD' ? 2 : 0;
}

/** The amount in minor units, or null unless it is a decimal above 0 whose minor units are a safe integer. */
export function readAmountMinor(text: string, currencies: readonly Currency[], code: string): number | null {
  return parseAmountMinor(text, entryPrecision(currencies, code));
}

/** A typed rate above 0, or undefined: 0, a negative or an unreadable rate counts as not typed. */
export function typedRate(text: string): number | undefined {
  const rate = Number(String(text).trim());
  return String(text).trim() !== '' && Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

/** The active currency's own rate when it is above 0. */
export function listedRate(currencies: readonly Currency[], code: string): number | undefined {
  const rate = activeCurrency(currencies, code)?.exchangeRateUsd;
  return typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

/** The rate stored with the row: 1 for USD, else the typed one, else the currency's, else none. */
export function rowRate(code: string, rateText: string, currencies: readonly Currency[]): number | undefined {
  if (code === 'USD') return 1;
  return typedRate(rateText) ?? listedRate(currencies, code);
}

/** The whole Syrian pounds the typed amount is worth at the known rate, or null when either is missing. */
export function sypEquivalent(amountText: string, code: string, rateText: string, currencies: readonly Currency[]): { syp: number; rate: number } | null {
  const amount = Number(String(amountText).trim());
  const rate = typedRate(rateText) ?? listedRate(currencies, code);
  if (!Number.isFinite(amount) || amount <= 0 || rate === undefined) return null;
  if (code === 'SYP') return { syp: Math.round(amount), rate };
  // A rate is units of the code per dollar: dollars, then pounds at the pound's own rate.
  const sypRate = listedRate(currencies, 'SYP') ?? DEFAULT_CURRENCIES.find((c) => c.code === 'SYP')?.exchangeRateUsd ?? 0;
  return { syp: Math.round((amount / rate) * sypRate), rate };
}

function rateProblem(code: string, rate: string, currencies: readonly Currency[]): string | null {
  return rowRate(code, rate, currencies) === undefined ? missingRateMessage(code, currencies) : null;
}

/** What is wrong beside the payment dialog's fields. */
export function paymentProblems(fields: PaymentFields, currencies: readonly Currency[]): Problems<'amount' | 'rate'> {
  return {
    amount: readAmountMinor(fields.amount, currencies, fields.currencyCode) === null ? TEXT_PAYMENT_AMOUNT : null,
    rate: rateProblem(fields.currencyCode, fields.rate, currencies),
  };
}

/** What is wrong beside the obligation dialog's fields; only the description is not checked again on saving. */
export function obligationProblems(fields: ObligationFields, currencies: readonly Currency[]): Problems<'description' | 'amount' | 'dueDate' | 'rate'> {
  return {
    rate: rateProblem(fields.currencyCode, fields.rate, currencies),
    description: fields.description.trim() === '' ? MSG_REQUIRED : null,
    amount: readAmountMinor(fields.amount, currencies, fields.currencyCode) === null ? TEXT_OBLIGATION_AMOUNT : null,
    dueDate: fields.dueDate ? null : TEXT_OBLIGATION_DUE,
  };
}
