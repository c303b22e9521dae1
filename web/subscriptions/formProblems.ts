// What the activation and renewal forms say beside their fields. The page's
// toast still names the first refusal; these put each message where it belongs.
import { daysBetween } from '../data/rules/dates';
import { missingRateMessage } from '../data/rules/rates';
import type { Currency, ServiceDefinition } from '../data/types';
import { MSG_DATE, MSG_NUMBER, MSG_REQUIRED, MSG_URL, isWebAddress, type Problems } from '../kit/fieldRules';
import { customFieldsOf } from '../catalogue/catalogueRules';
import { billedStartRefusal, moneyEntry, type ActivationForm, type RenewalForm } from './subscriptionRules';

export const TEXT_END_BEFORE_START = 'تاريخ الانتهاء لا يمكن أن يسبق تاريخ البداية.';

/** The key of a custom field's message. */
export const customValueKey = (name: string) => `value:${name}`;

function endProblem(start: string, end: string): string | null {
  return start !== '' && end !== '' && daysBetween(start, end) < 0 ? TEXT_END_BEFORE_START : null;
}

function moneyProblems(amountText: string, code: string, rateText: string, currencies: readonly Currency[], amountMessage: string) {
  const money = moneyEntry(amountText, code, rateText, currencies);
  if (money === null) return { amount: amountMessage, rate: null };
  return { amount: null, rate: money.exchangeRate === undefined ? missingRateMessage(code, currencies) : null };
}

/** Beside each field of the activation form, including the chosen service's own fields. */
export function activationProblems(form: ActivationForm, definition: ServiceDefinition | undefined, currencies: readonly Currency[]): Problems {
  const problems: Problems = {
    customerId: form.customerId ? null : MSG_REQUIRED,
    definitionId: form.definitionId ? null : MSG_REQUIRED,
    title: form.title.trim() === '' ? MSG_REQUIRED : null,
    startDate: form.startDate ? null : MSG_DATE,
    endDate: endProblem(form.startDate, form.endDate),
  };
  if (form.bill) {
    const money = moneyProblems(form.amountText, form.currencyCode, form.rateText, currencies, 'أدخل مبلغ المطالبة الأولى: رقم أكبر من صفر.');
    problems.amountText = money.amount;
    problems.rateText = money.rate;
  }
  for (const field of definition ? customFieldsOf(definition) : []) {
    if (field.type === 'checkbox') continue;
    const value = form.values[field.name];
    const text = typeof value === 'string' ? value.trim() : '';
    let problem: string | null = null;
    if (text === '') problem = field.required ? MSG_REQUIRED : null;
    else if (field.type === 'number' && !Number.isFinite(Number(text))) problem = MSG_NUMBER;
    else if (field.type === 'url' && !isWebAddress(text)) problem = MSG_URL;
    problems[customValueKey(field.name)] = problem;
  }
  return problems;
}

/** Beside each field of the renewal form. */
export function renewalProblems(form: RenewalForm, currencies: readonly Currency[], billedUntil = ''): Problems {
  const money = moneyProblems(form.costText, form.currencyCode, form.rateText, currencies, 'أدخل كلفة الدورة الجديدة: رقم أكبر من صفر.');
  return {
    startDate: form.startDate ? billedStartRefusal(form.startDate, billedUntil) || null : MSG_DATE,
    endDate: endProblem(form.startDate, form.endDate),
    costText: money.amount,
    rateText: money.rate,
  };
}
