// The finance page's arithmetic, kept out of the page so it is tested alone:
// which rows a currency filter keeps, what is paid and left on a payable, the
// status a payment leaves, what one press of manual allocation writes, and the
// texts of a waiver.
import { allocatedFromPayment, allocatedToObligation, obligationRemaining } from '../data/rules/allocation';
import { scaledIntegerText } from '../data/rules/exact';
import { kept, sumsOfAll } from '../data/rules/indexes';
import { listRateOf, normalizePrecision, parseAmountMinor, precisionOf, type CurrencyList } from '../data/rules/money';
import { missingRateMessage, rateInForce } from '../data/rules/rates';
import { T } from './financeTexts';
import type {
  Currency,
  CompanyPayable,
  Customer,
  FinancialObligation,
  ObligationStatus,
  PaymentAllocation,
  PaymentMade,
  PaymentReceived,
  PayableStatus,
} from '../data/types';

export type FinanceList = 'receivables' | 'cash_in' | 'payables' | 'cash_out';

/** The currency filter's value for every currency. */
export const ALL_CURRENCIES = 'all';

/** Rows drawn at once in each of the four lists. */
export const FINANCE_PAGE_SIZE = 50;

/** The rows of the filter's currency, or every row for "all"; list order kept (kept with the store's lists). */
export function inCurrency<T extends { currencyCode: string }>(rows: readonly T[], filter: string): readonly T[] {
  return filter === ALL_CURRENCIES ? rows : kept(rows, `currency:${filter}`, () => rows.filter((row) => row.currencyCode === filter));
}

/** What is still free on a received payment (never below 0). */
export function paymentUnallocated(
  payment: Pick<PaymentReceived, 'id' | 'amountMinor'>,
  allocations: readonly Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>[],
): number {
  return Math.max(0, payment.amountMinor - allocatedFromPayment(payment.id, allocations));
}

/**
 * What the receivables list shows of an obligation: what was paid towards it
 * (never more than its amount) and what is still owed. A waived obligation owes
 * nothing, whatever it was billed for.
 */
export function obligationStanding(
  obligation: Pick<FinancialObligation, 'id' | 'amountMinor' | 'status'>,
  allocations: readonly Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>[],
): { paid: number; owed: number; waived: boolean } {
  const amount = Number(obligation.amountMinor) || 0;
  const paid = Math.min(amount, Math.max(0, allocatedToObligation(obligation.id, allocations)));
  const waived = obligation.status === 'cancelled';
  return { paid, owed: waived ? 0 : Math.max(0, amount - paid), waived };
}

/** Sum of the payments made against the payable (per payable, summed once per list the store publishes). */
export function payablePaid(payableId: string, paymentsMade: readonly Pick<PaymentMade, 'payableId' | 'amountMinor'>[]): number {
  return sumsOfAll(paymentsMade, 'payableId', 'amountMinor').get(payableId) ?? 0;
}

/** The payable's amount less its payments; 0 or less means closed. */
export function payableLeft(
  payable: { id: string; amountMinor: number },
  paymentsMade: readonly Pick<PaymentMade, 'payableId' | 'amountMinor'>[],
): number {
  return payable.amountMinor - payablePaid(payable.id, paymentsMade);
}

/** A payment covering what is left (or more) closes the payable. */
export function payableStatusAfterPayment(paymentMinor: number, left: number): PayableStatus {
  return paymentMinor >= left ? 'paid' : 'partially_paid';
}

/** Minor units as a plain decimal text of major units, without trailing zeros ("4550", 2 → "45.5"). */
export function majorAmountText(amountMinor: number, precision: number): string {
  if (!Number.isSafeInteger(amountMinor)) return String(amountMinor / 10 ** normalizePrecision(precision));
  const text = scaledIntegerText(BigInt(amountMinor), normalizePrecision(precision));
  return text.includes('.') ? text.replace(/\.?0+$/, '') : text;
}

export type TypedRate = { ok: true; rate: number | undefined } | { ok: false };

/**
 * A typed exchange rate: empty means "use the default" (undefined); anything
 * else must read as a number above 0.
 */
export function readTypedRate(text: string): TypedRate {
  const trimmed = text.trim();
  if (trimmed === '') return { ok: true, rate: undefined };
  const rate = Number(trimmed);
  return Number.isFinite(rate) && rate > 0 ? { ok: true, rate } : { ok: false };
}

/**
 * The rate stored on a new money row: 1 for US dollars whatever was typed,
 * else the typed rate, else the first usable fallback, else none.
 */
export function rateToStore(
  currencyCode: string,
  typed: number | undefined,
  ...fallbacks: Array<number | null | undefined>
): number | undefined {
  if (currencyCode === 'USD') return 1;
  if (typed !== undefined) return typed;
  for (const rate of fallbacks) if (typeof rate === 'number' && Number.isFinite(rate) && rate > 0) return rate;
  return undefined;
}

/** The currency's own rate from the list, for forms. */
export function currencyRate(currencies: CurrencyList, code: string): number | undefined {
  return listRateOf(currencies, code);
}

export type ManualAllocationPlan =
  | { kind: 'no-balance'; customerLabel: string }
  | { kind: 'settled' }
  | { kind: 'allocate'; payment: PaymentReceived; amountMinor: number; status: ObligationStatus };

/**
 * One press of manual allocation: the customer's oldest payment in the
 * obligation's currency with a free balance settles as much of the
 * obligation's remainder as it can. Never more than either side holds.
 */
export function planManualAllocation(
  obligation: Pick<FinancialObligation, 'id' | 'customerId' | 'currencyCode' | 'amountMinor'>,
  payments: readonly PaymentReceived[],
  allocations: readonly PaymentAllocation[],
  customers: readonly Pick<Customer, 'id' | 'name'>[],
): ManualAllocationPlan {
  const candidates = payments
    .map((payment, position) => ({ payment, position }))
    .filter(({ payment }) => payment.customerId === obligation.customerId && payment.currencyCode === obligation.currencyCode)
    .sort((a, b) =>
      a.payment.paymentDate < b.payment.paymentDate ? -1 : a.payment.paymentDate > b.payment.paymentDate ? 1 : a.position - b.position,
    );
  let source: { payment: PaymentReceived; balance: number } | undefined;
  for (const { payment } of candidates) {
    const balance = paymentUnallocated(payment, allocations);
    if (balance > 0) {
      source = { payment, balance };
      break;
    }
  }
  if (!source) {
    const customer = customers.find((c) => c.id === obligation.customerId);
    return { kind: 'no-balance', customerLabel: customer?.name ?? obligation.customerId };
  }
  const remaining = obligationRemaining(obligation, allocations);
  if (remaining <= 0) return { kind: 'settled' };
  const amountMinor = Math.min(source.balance, remaining);
  return { kind: 'allocate', payment: source.payment, amountMinor, status: remaining - amountMinor <= 0 ? 'paid' : 'partially_paid' };
}

/** The shortest waiver reason accepted, after trimming. */
export const MIN_WAIVER_REASON = 5;

/** The trimmed reason, or null when it is too short to explain anything. */
export function waiverReason(text: string): string | null {
  const reason = text.trim();
  return [...reason].length >= MIN_WAIVER_REASON ? reason : null;
}

/** The obligation's notes after a waiver: the reason appended to what was there. */
export function notesAfterWaiver(previous: string | null | undefined, reason: string): string {
  const entry = `إعفاء/إلغاء: ${reason}`;
  return previous ? `${previous} | ${entry}` : entry;
}

export type Checked<T> = { ok: true; value: T } | { ok: false; message: string };

/**
 * The money a form is about to store: the amount in minor units and the rate
 * in force (1 for dollars, else the typed rate, else the rate the currency is
 * listed at now). Without a rate it is refused, saying where to set one.
 */
function moneyToStore(
  amountText: string,
  code: string,
  rateText: string,
  currencies: readonly Currency[],
  badAmount: string,
): Checked<{ amountMinor: number; exchangeRate: number }> {
  const amountMinor = parseAmountMinor(amountText, precisionOf(currencies, code));
  if (amountMinor === null) return { ok: false, message: badAmount };
  const typed = readTypedRate(code === 'USD' ? '' : rateText);
  if (!typed.ok) return { ok: false, message: T.badRate };
  const exchangeRate = rateInForce(code, typed.rate, currencies);
  if (exchangeRate === undefined) return { ok: false, message: missingRateMessage(code, currencies) };
  return { ok: true, value: { amountMinor, exchangeRate } };
}

/** A new payable's form, checked in the order of its fields. */
export function checkPayableForm(
  form: { description: string; amount: string; currencyCode: string; rate: string; dueDate: string },
  currencies: readonly Currency[],
): Checked<{ amountMinor: number; exchangeRate: number }> {
  if (form.description.trim() === '') return { ok: false, message: T.missingPayableDescription };
  const money = moneyToStore(form.amount, form.currencyCode, form.rate, currencies, T.badPayableAmount);
  if (!money.ok) return money;
  if (!form.dueDate) return { ok: false, message: T.missingDueDate };
  return money;
}

/** A payment against a payable: its amount and the rate in force today, not the payable's of the day it was recorded. */
export function checkPaymentMade(
  payable: Pick<CompanyPayable, 'currencyCode'>,
  texts: { amount: string; rate: string },
  currencies: readonly Currency[],
): Checked<{ amountMinor: number; exchangeRate: number }> {
  return moneyToStore(texts.amount, payable.currencyCode, texts.rate, currencies, T.badPayAmount);
}
