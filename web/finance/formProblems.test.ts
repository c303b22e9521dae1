import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCIES } from '../data/rules/money';
import { MSG_REQUIRED } from '../kit/fieldRules';
import { EMPTY_PAYABLE_FORM } from './FinanceDialogs';
import { T } from './financeTexts';
import { payProblems, payableProblems } from './formProblems';

const wrong = (problems: Record<string, string | null | undefined>) => Object.fromEntries(Object.entries(problems).filter(([, message]) => message));

describe('the payable form and the payment dialog', () => {
  it.each([
    ['an empty form', {}, { description: MSG_REQUIRED, amount: T.badPayableAmount, dueDate: T.missingDueDate }],
    ['a filled form', { description: 'سيرفر', amount: '45.5', dueDate: '2026-05-01' }, {}],
    ['a rate that is no number, in pounds', { description: 'سيرفر', amount: '45', dueDate: '2026-05-01', currencyCode: 'SYP', rate: 'abc' }, { rate: T.badRate }],
    ['the same rate in dollars is not looked at', { description: 'سيرفر', amount: '45', dueDate: '2026-05-01', rate: 'abc' }, {}],
  ] as const)('%s', (_what, change, expected) => {
    expect(wrong(payableProblems({ ...EMPTY_PAYABLE_FORM, ...change }, DEFAULT_CURRENCIES))).toEqual(expected);
  });

  it('a payment needs an amount above zero', () => {
    const texts = { amount: '0', rate: '', method: 'cash', reference: '', notes: '' };
    expect(wrong(payProblems(texts, 'USD', DEFAULT_CURRENCIES))).toEqual({ amount: T.badPayAmount });
    expect(wrong(payProblems({ ...texts, amount: '10' }, 'USD', DEFAULT_CURRENCIES))).toEqual({});
  });
});
