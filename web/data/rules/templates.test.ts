import { describe, expect, test } from 'vitest';
import { customer, obligation, service } from '../testing/records';
import type { Currency } from '../types';
import { formatAmountInSyp } from './conversion';
import { renderTemplate, type TemplateContext } from './templates';

const SYP: Currency = { id: 'SYP', code: 'SYP', nameArabic: 'ل', nameEnglish: 'SYP', symbol: 'ل.س', precision: 0, exchangeRateUsd: 13000 };
const USD: Currency = { id: 'USD', code: 'USD', nameArabic: 'د', nameEnglish: 'USD', symbol: '$', precision: 2, exchangeRateUsd: 1 };

const ali = customer('c1', { name: 'علي', companyName: 'شركة النور', mobile: '0933111222' });
const subscription = service('s1', { title: 'استضافة', startDate: '2025-01-15', endDate: '2026-01-15' });
const bill = obligation('o1', { amountMinor: 12000, currencyCode: 'USD', exchangeRate: 1, issueDate: '2025-02-01', dueDate: '2025-02-20' });

describe('renderTemplate', () => {
  test.each<[string, string, TemplateContext, string]>([
    ['customer name, every occurrence', '{{customerName}} / {{customerName}}', { customer: ali }, 'علي / علي'],
    ['company name', '{{companyName}}', { customer: ali }, 'شركة النور'],
    ['company name falls back to the maker', '{{companyName}}', { customer: customer('c2', { companyName: '' }) }, 'نورفكس لابز'],
    ['service title first', '{{serviceName}}', { customer: ali, service: subscription, serviceDef: { name: 'تعريف' } }, 'استضافة'],
    ['then the definition name', '{{serviceName}}', { customer: ali, service: { title: '' }, serviceDef: { name: 'تعريف' } }, 'تعريف'],
    ['then the word service', '{{serviceName}}', { customer: ali }, 'الخدمة'],
    ['dates of the service', '{{startDate}}-{{endDate}}', { customer: ali, service: subscription, obligation: bill }, '15/01/2025-15/01/2026'],
    ['dates of the obligation', '{{startDate}}-{{endDate}}', { customer: ali, obligation: bill }, '01/02/2025-20/02/2025'],
    ['no dates at all', '[{{startDate}}][{{endDate}}]', { customer: ali }, '[][]'],
    ['days remaining', '{{daysRemaining}}|{{daysRemaining}}', { customer: ali, daysRemaining: -2 }, '-2|-2'],
    ['days remaining absent', '[{{daysRemaining}}]', { customer: ali }, '[]'],
    ['days remaining zero', '[{{daysRemaining}}]', { customer: ali, daysRemaining: 0 }, '[0]'],
    ['currency', '{{currency}}', { customer: ali, obligation: bill }, 'USD'],
    ['totals as text', '{{totalPaid}}/{{remainingBalance}}', { customer: ali, totalPaid: '10 $', remainingBalance: 5 }, '10 $/5'],
    ['mobile', '{{mobile}}', { customer: ali }, '0933111222'],
    ['mobile absent', '[{{mobile}}]', { customer: customer('c3', { mobile: undefined as unknown as string }) }, '[]'],
    ['unknown placeholders stay', '{{unknown}} {{ customerName }} {customerName}', { customer: ali }, '{{unknown}} {{ customerName }} {customerName}'],
    ['amount due absent without an obligation', '[{{amountDue}}]', { customer: ali }, '[]'],
  ])('%s', (_label, text, context, expected) => {
    expect(renderTemplate(text, context)).toBe(expected);
  });

  test('amount due is the SYP equivalent with the amount in its own currency', () => {
    const currencies = [USD, SYP];
    expect(renderTemplate('{{amountDue}}', { customer: ali, obligation: bill, currencies })).toBe(
      formatAmountInSyp(12000, 'USD', currencies, 1),
    );
  });

  test('amount due with no currency list uses the defaults', () => {
    expect(renderTemplate('{{amountDue}}', { customer: ali, obligation: bill })).toBe(formatAmountInSyp(12000, 'USD', [], 1));
  });

  test.each([
    ['a customer named like a placeholder stays as typed', { customer: customer('c', { name: '{{mobile}}', mobile: '0999' }) }, '{{customerName}}: {{mobile}}', '{{mobile}}: 0999'],
    ['values with $ patterns are put in as plain text', { customer: customer('c', { name: "$& $1 $$ $'" }) }, 'x{{customerName}}y', "x$& $1 $$ $'y"],
  ])('%s', (_label, context, text, expected) => {
    expect(renderTemplate(text, context)).toBe(expected);
  });
});
