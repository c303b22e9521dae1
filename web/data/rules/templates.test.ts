import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import { customer, obligation, payment, service } from '../testing/records';
import type { Currency } from '../types';
import { formatAmountInSyp } from './conversion';
import { formatMoney } from './money';
import { KNOWN_PLACEHOLDERS, fillTemplate, renderTemplate, type TemplateContext } from './templates';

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
    ['unknown placeholders are left out; single braces are text', '[{{unknown}}] {{ customerName }} {customerName}', { customer: ali }, '[] علي {customerName}'],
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

describe('the templates a fresh installation seeds', () => {
  // The database writes them on first start; their placeholders are read from its source.
  const seedSource = readFileSync(new URL('../../../src/db/migrations.cpp', import.meta.url), 'utf8');
  const seeded = [...new Set([...seedSource.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]!))];

  test('every placeholder they use is one the renderer fills', () => {
    expect(seeded.length).toBeGreaterThan(10);
    expect(seeded.filter((name) => !KNOWN_PLACEHOLDERS.includes(name))).toEqual([]);
  });

  const context: TemplateContext = {
    customer: customer('c1', { name: 'علي', companyName: '', customerCode: 'CUST-123' }),
    service: { title: 'استضافة', startDate: '2026-01-15', endDate: '2026-07-15' },
    obligation: obligation('o1', { type: 'recurring', amountMinor: 15000000, currencyCode: 'SYP', exchangeRate: 13000, dueDate: '2026-06-20' }),
    payment: payment('pay-7', { paymentDate: '2026-06-21', referenceNumber: 'HW-77', amountMinor: 5000, currencyCode: 'USD' }),
    task: { title: 'تجديد النطاق', description: 'قبل نهاية الشهر', dueDate: '2026-06-30' },
    currencies: [USD, SYP],
  };

  test.each<[string, string, string]>([
    ['renewal', 'your service "{{serviceName}}" is due for renewal on {{renewalDate}}.', 'your service "استضافة" is due for renewal on 15/07/2026.'],
    [
      'overdue notice',
      'your obligation "{{obligationType}}" in the amount of {{amount}} {{currency}} was due on {{dueDate}}',
      `your obligation "اشتراك متكرر ودوري" in the amount of ${formatMoney(15000000, 'SYP', [USD, SYP]).replace(' ل.س', '')} SYP was due on 20/06/2026`,
    ],
    ['welcome', 'Welcome to {{companyName}}. Your customer code is: {{customerCode}}', 'Welcome to نورفكس لابز. Your customer code is: CUST-123'],
    ['task', '"{{taskTitle}}" {{description}}', '"تجديد النطاق" قبل نهاية الشهر'],
  ])('%s', (_name, body, expected) => {
    expect(renderTemplate(body, context)).toBe(expected);
  });

  test('a receipt names the payment, its day and its reference', () => {
    const { obligation: _none, ...receipt } = context;
    expect(renderTemplate('#{{paymentId}}: {{amount}} {{currency}} on {{paymentDate}}. Reference: {{reference}}', receipt)).toBe(
      `#pay-7: ${formatMoney(5000, 'USD', [USD, SYP]).replace(' $', '')} USD on 21/06/2026. Reference: HW-77`,
    );
  });

  test('what the renderer left out is reported, each once', () => {
    expect(fillTemplate('{{x}} {{customerName}} {{x}} {{ y }}', { customer: ali })).toEqual({ text: ' علي  ', unknown: ['x', ' y '] });
    expect(fillTemplate('{{constructor}}{{toString}}', { customer: ali })).toEqual({ text: '', unknown: ['constructor', 'toString'] });
  });
});
