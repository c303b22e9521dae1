// What the payable form and the payment dialog say beside their fields; the
// page refuses the same amounts, dates and rates again in its toasts.
import { parseAmountMinor, precisionOf } from '../data/rules/money';
import type { Currency } from '../data/types';
import { MSG_REQUIRED, type Problems } from '../kit/fieldRules';
import type { PayableFormTexts, PaymentTexts } from './FinanceDialogs';
import { readTypedRate } from './financeRules';
import { T } from './financeTexts';

function rateProblem(code: string, rate: string): string | null {
  return code !== 'USD' && !readTypedRate(rate).ok ? T.badRate : null;
}

export function payableProblems(texts: PayableFormTexts, currencies: readonly Currency[]): Problems<'description' | 'amount' | 'rate' | 'dueDate'> {
  return {
    description: texts.description.trim() === '' ? MSG_REQUIRED : null,
    amount: parseAmountMinor(texts.amount, precisionOf(currencies, texts.currencyCode)) === null ? T.badPayableAmount : null,
    rate: rateProblem(texts.currencyCode, texts.rate),
    dueDate: texts.dueDate ? null : T.missingDueDate,
  };
}

export function payProblems(texts: PaymentTexts, currencyCode: string, currencies: readonly Currency[]): Problems<'amount' | 'rate'> {
  return {
    amount: parseAmountMinor(texts.amount, precisionOf(currencies, currencyCode)) === null ? T.badPayAmount : null,
    rate: rateProblem(currencyCode, texts.rate),
  };
}
