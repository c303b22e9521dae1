import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCIES } from '../data/rules/money';
import { definition } from '../data/testing/records';
import { MSG_DATE, MSG_NUMBER, MSG_REQUIRED, MSG_URL } from '../kit/fieldRules';
import { TEXT_END_BEFORE_START, activationProblems, customValueKey, renewalProblems } from './formProblems';
import type { ActivationForm, RenewalForm } from './subscriptionRules';

const hosting = definition('def-1', {
  customFields: [
    { id: 'f1', name: 'domain', label: 'النطاق', type: 'url', required: true, options: [] },
    { id: 'f2', name: 'seats', label: 'المقاعد', type: 'number', required: false, options: [] },
    { id: 'f3', name: 'ssl', label: 'شهادة', type: 'checkbox', required: true, options: [] },
  ],
});

const filled: ActivationForm = {
  customerId: 'c1', definitionId: 'def-1', title: 'استضافة', description: '', startDate: '2026-01-01', endDate: '2026-12-31',
  employee: '', values: { domain: 'https://x.sy', seats: '3', ssl: false }, bill: true, amountText: '120', currencyCode: 'USD', rateText: '', dueDate: '',
};

const wrong = (problems: Record<string, string | null | undefined>) => Object.fromEntries(Object.entries(problems).filter(([, message]) => message));

describe('activationProblems', () => {
  it.each([
    ['a filled form', {}, {}],
    ['nothing chosen', { customerId: '', definitionId: '', title: ' ' }, { customerId: MSG_REQUIRED, definitionId: MSG_REQUIRED, title: MSG_REQUIRED }],
    ['no start, an end before the start', { startDate: '' }, { startDate: MSG_DATE }],
    ['an end before the start', { endDate: '2025-12-31' }, { endDate: TEXT_END_BEFORE_START }],
    ['a required web address left empty', { values: { domain: ' ', seats: '', ssl: false } }, { [customValueKey('domain')]: MSG_REQUIRED }],
    ['a web address without its scheme, a count that is no number', { values: { domain: 'x.sy', seats: 'ثلاثة', ssl: false } }, { [customValueKey('domain')]: MSG_URL, [customValueKey('seats')]: MSG_NUMBER }],
    ['no amount while billing', { amountText: '0' }, { amountText: 'أدخل مبلغ المطالبة الأولى: رقم أكبر من صفر.' }],
    ['no amount without billing', { bill: false, amountText: '' }, {}],
  ] as const)('%s', (_what, change, expected) => {
    expect(wrong(activationProblems({ ...filled, ...change } as ActivationForm, hosting, DEFAULT_CURRENCIES))).toEqual(expected);
  });
});

describe('renewalProblems', () => {
  const renewal: RenewalForm = { startDate: '2026-06-01', endDate: '', costText: '130', currencyCode: 'USD', rateText: '', dueDate: '', notes: '' };
  it('says a start inside the billed period beside the start date, and a missing cost beside the cost', () => {
    expect(wrong(renewalProblems(renewal, DEFAULT_CURRENCIES, '2026-03-01'))).toEqual({});
    const problems = wrong(renewalProblems({ ...renewal, costText: '' }, DEFAULT_CURRENCIES, '2026-07-01'));
    expect(Object.keys(problems)).toEqual(['startDate', 'costText']);
    expect(problems.startDate).toContain('مفوتر حتى');
  });
});
