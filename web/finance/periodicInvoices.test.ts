// Runs under UTC and under zones far west and far east of it (see package.json):
// due dates, issue dates and month names must not move with the zone.
import { describe, expect, test } from 'vitest';
import { definition, obligation, service } from '../data/testing/records';
import type { CustomerService, FinancialObligation, ServiceDefinition } from '../data/types';
import { billingMonthLabel, generatePeriodicInvoices } from './periodicInvoices';

const NOW = new Date('2030-06-01T08:00:00.000Z');
const TODAY = '2030-06-01';

const monthly = definition('def-m', { billingType: 'recurring', deliveryType: 'recurring', defaultDurationValue: 1, defaultDurationUnit: 'month' });
const sub = (extra: Partial<CustomerService> = {}) =>
  service('cs-1', { serviceDefinitionId: 'def-m', renewable: true, status: 'active', title: 'استضافة', ...extra });
const ob = (id: string, extra: Partial<FinancialObligation>) =>
  obligation(id, { customerServiceId: 'cs-1', type: 'setup', issueDate: '2020-01-01', ...extra });

function run(
  services: CustomerService[],
  obligations: FinancialObligation[],
  definitions: ServiceDefinition[] = [monthly],
  count = 1,
  today = TODAY,
) {
  return generatePeriodicInvoices(services, definitions, obligations, count, { now: NOW, today, idTime: 1234 });
}

describe('which subscriptions are billed', () => {
  const template = ob('ob-1', { dueDate: '2026-01-15' });
  test.each<[string, Partial<CustomerService>, Partial<ServiceDefinition> | null, number]>([
    ['active and renewable', {}, {}, 1],
    ['in progress', { status: 'in_progress' }, {}, 1],
    ['renewable stored as 1', { renewable: 1 }, {}, 1],
    ['suspended', { status: 'suspended' }, {}, 0],
    ['expired', { status: 'expired' }, {}, 0],
    ['not renewable', { renewable: false }, {}, 0],
    ['renewable stored as 0', { renewable: 0 }, {}, 0],
    ['billed recurring, delivered once', {}, { deliveryType: 'one_time' }, 1],
    ['delivered recurring, billed fixed', {}, { billingType: 'fixed' }, 1],
    ['neither billed nor delivered recurring', {}, { billingType: 'fixed', deliveryType: 'one_time' }, 0],
    ['definition missing', { serviceDefinitionId: 'def-gone' }, {}, 0],
  ])('%s', (_name, serviceExtra, definitionExtra, expected) => {
    const defs = definitionExtra ? [{ ...monthly, ...definitionExtra }] : [monthly];
    expect(run([sub(serviceExtra)], [template], defs).invoices).toHaveLength(expected);
  });

  test('a subscription with no obligation, or only waived ones, gets nothing', () => {
    expect(run([sub()], []).invoices).toEqual([]);
    expect(run([sub()], [ob('ob-1', { dueDate: '2026-01-15', status: 'cancelled' })]).invoices).toEqual([]);
  });

  test('an unreadable due date on the template skips that subscription only, and is counted', () => {
    const other = sub({ id: 'cs-2' });
    for (const bad of ['', 'soon', '2026-13-01', '2026-02-30']) {
      const result = run([sub(), other], [ob('ob-1', { dueDate: bad }), ob('ob-2', { customerServiceId: 'cs-2', dueDate: '2026-01-15' })]);
      expect(result.skippedUnreadable).toBe(1);
      expect(result.invoices.map((i) => i.customerServiceId)).toEqual(['cs-2']);
    }
  });
});

describe('periods and dates', () => {
  test.each<[string, Partial<ServiceDefinition>, string, string, string]>([
    ['monthly from a month end clamps', {}, '2026-01-31', '2026-01-31', '2026-02-28'],
    ['monthly in a leap year', {}, '2024-01-31', '2024-01-31', '2024-02-29'],
    ['monthly on an ordinary day', {}, '2026-01-15', '2026-01-15', '2026-02-15'],
    ['yearly from a leap day', { defaultDurationUnit: 'year' }, '2024-02-29', '2024-02-29', '2025-02-28'],
    ['two weeks', { defaultDurationValue: 2, defaultDurationUnit: 'week' }, '2026-05-01', '2026-05-01', '2026-05-15'],
    ['ten days over a year end', { defaultDurationValue: 10, defaultDurationUnit: 'day' }, '2026-12-25', '2026-12-25', '2027-01-04'],
    ['three months', { defaultDurationValue: 3 }, '2026-11-30', '2026-11-30', '2027-02-28'],
    ['empty duration value bills every 1 unit', { defaultDurationValue: undefined }, '2026-01-15', '2026-01-15', '2026-02-15'],
    ['duration value 0 bills every 1 unit', { defaultDurationValue: 0 }, '2026-01-15', '2026-01-15', '2026-02-15'],
    ['empty unit bills monthly', { defaultDurationValue: 2, defaultDurationUnit: '' }, '2026-01-15', '2026-01-15', '2026-03-15'],
    ['missing unit bills monthly', { defaultDurationUnit: undefined }, '2026-01-15', '2026-01-15', '2026-02-15'],
  ])('%s', (_name, definitionExtra, templateDue, issue, due) => {
    const { invoices } = run([sub()], [ob('ob-1', { dueDate: templateDue })], [{ ...monthly, ...definitionExtra }]);
    expect(invoices.map((i) => [i.issueDate, i.dueDate])).toEqual([[issue, due]]);
  });

  test('cycle k is k periods from the base, not k steps of clamped dates', () => {
    const { invoices } = run([sub()], [ob('ob-1', { dueDate: '2026-01-31' })], [monthly], 4);
    expect(invoices.map((i) => [i.issueDate, i.dueDate])).toEqual([
      ['2026-01-31', '2026-02-28'],
      ['2026-02-28', '2026-03-31'],
      ['2026-03-31', '2026-04-30'],
      ['2026-04-30', '2026-05-31'],
    ]);
    expect(invoices.map((i) => i.notes)).toEqual([
      'فاتورة مولّدة تلقائياً — دورة 1/4',
      'فاتورة مولّدة تلقائياً — دورة 2/4',
      'فاتورة مولّدة تلقائياً — دورة 3/4',
      'فاتورة مولّدة تلقائياً — دورة 4/4',
    ]);
  });

  test('an obligation due on the day it is issued bills the period that starts that day', () => {
    // A renewal on 1 February due the same day covers February; the run bills March.
    const renewal = ob('ob-r', { type: 'recurring', issueDate: '2026-02-01', dueDate: '2026-02-01' });
    expect(run([sub()], [renewal]).invoices.map((i) => [i.issueDate, i.dueDate])).toEqual([['2026-03-01', '2026-04-01']]);
    const setup = ob('ob-s', { issueDate: '2026-03-10', dueDate: '2026-03-10' });
    expect(run([sub()], [setup]).invoices.map((i) => i.dueDate)).toEqual(['2026-05-10']);
  });

  test('the latest period end wins, whichever obligation is the template', () => {
    // A renewal due at the start of its period ends later than an older invoice due later in the text order.
    const obligations = [
      ob('ob-old', { dueDate: '2026-03-05', issueDate: '2026-02-05', amountMinor: 500 }),
      ob('ob-r', { type: 'recurring', issueDate: '2026-03-01', dueDate: '2026-03-01', amountMinor: 900 }),
    ];
    const [invoice] = run([sub()], obligations).invoices;
    expect(invoice?.dueDate).toBe('2026-05-01');
    expect(invoice?.amountMinor).toBe(500);
  });

  test('periods that have not begun are not billed yet', () => {
    const template = ob('ob-1', { dueDate: '2026-01-15' });
    expect(run([sub()], [template], [monthly], 3, '2026-01-14').invoices).toEqual([]);
    expect(run([sub()], [template], [monthly], 3, '2026-01-15').invoices.map((i) => i.dueDate)).toEqual(['2026-02-15']);
    expect(run([sub()], [template], [monthly], 3, '2026-02-15').invoices.map((i) => i.dueDate)).toEqual(['2026-02-15', '2026-03-15']);
  });

  test.each([
    ['2026-03-31', 'آذار'],
    ['2026-01-01', 'كانون الثاني'],
    ['2026-12-31', 'كانون الأول'],
  ])('the month name of %s is read on the UTC calendar', (date, month) => {
    expect(billingMonthLabel(date)).toContain(month);
  });
});

describe('periods already billed', () => {
  test('running again after storing a run bills nothing for the same day', () => {
    const first = run([sub()], [ob('ob-1', { dueDate: '2030-05-10' })]).invoices;
    expect(first.map((i) => i.dueDate)).toEqual(['2030-06-10']);
    const second = run([sub()], [ob('ob-1', { dueDate: '2030-05-10' }), ...first]).invoices;
    expect(second).toEqual([]);
  });

  test('a period already billed by a renewal is not billed again', () => {
    const obligations = [
      ob('ob-1', { dueDate: '2026-01-15' }),
      ob('ob-r', { type: 'recurring', issueDate: '2026-01-15', dueDate: '2026-02-15', status: 'paid' }),
    ];
    expect(run([sub()], obligations).invoices.map((i) => i.dueDate)).toEqual(['2026-03-15']);
  });

  test('a waived recurring invoice inside the run moves every later cycle past it', () => {
    const obligations = [ob('ob-1', { dueDate: '2026-01-15' }), ob('ob-x', { type: 'recurring', dueDate: '2026-03-15', status: 'cancelled' })];
    const { invoices } = run([sub()], obligations, [monthly], 3);
    // The waived one moves the base to its own period end: billing resumes after it.
    expect(invoices.map((i) => i.dueDate)).toEqual(['2026-04-15', '2026-05-15', '2026-06-15']);
  });

  test('a waived period is followed by the later ones', () => {
    const obligations = [
      ob('ob-1', { dueDate: '2026-01-10', amountMinor: 700, currencyCode: 'SYP', exchangeRate: 13000 }),
      ob('ob-w', { type: 'recurring', issueDate: '2026-01-10', dueDate: '2026-02-10', status: 'cancelled', amountMinor: 1 }),
    ];
    const [invoice] = run([sub()], obligations).invoices;
    expect(invoice).toMatchObject({ issueDate: '2026-02-10', dueDate: '2026-03-10', amountMinor: 700, currencyCode: 'SYP', exchangeRate: 13000 });
  });

  test('a waived obligation of another type neither templates nor moves the base', () => {
    const obligations = [ob('ob-1', { dueDate: '2026-01-10' }), ob('ob-w', { type: 'setup', dueDate: '2026-04-10', status: 'cancelled' })];
    expect(run([sub()], obligations).invoices.map((i) => i.dueDate)).toEqual(['2026-02-10']);
  });
});

describe('the records', () => {
  test('fields, ids, texts and order', () => {
    const services = [
      sub({ id: 'cs-b', customerId: 'c9', title: 'نطاق' }),
      sub({ id: 'cs-a', customerId: 'c8', title: 'استضافة' }),
    ];
    const obligations = [
      ob('ob-a', { customerServiceId: 'cs-a', dueDate: '2026-01-31', amountMinor: 4550, currencyCode: 'USD', exchangeRate: 1 }),
      ob('ob-b', { customerServiceId: 'cs-b', dueDate: '2026-02-28', amountMinor: 150000, currencyCode: 'SYP', exchangeRate: null }),
    ];
    const { invoices } = run(services, obligations, [monthly], 2);
    expect(invoices.map((i) => i.id)).toEqual([
      'ob-recurring-cs-b-1-1234',
      'ob-recurring-cs-b-2-1234',
      'ob-recurring-cs-a-1-1234',
      'ob-recurring-cs-a-2-1234',
    ]);
    const first = invoices[2]!;
    expect(Object.keys(first)).toEqual([
      'id', 'customerId', 'customerServiceId', 'type', 'description', 'amountMinor', 'currencyCode', 'exchangeRate',
      'issueDate', 'dueDate', 'status', 'notes', 'createdAt', 'updatedAt',
    ]);
    expect(first).toMatchObject({
      customerId: 'c8',
      customerServiceId: 'cs-a',
      type: 'recurring',
      amountMinor: 4550,
      currencyCode: 'USD',
      exchangeRate: 1,
      issueDate: '2026-01-31',
      dueDate: '2026-02-28',
      status: 'pending',
      createdAt: NOW.toISOString(),
      updatedAt: NOW.toISOString(),
    });
    expect(first.description).toBe(`تجديد دوري: استضافة - دورة ${billingMonthLabel('2026-02-28')}`);
    expect(first.description).toContain('شباط');
    // A template without a rate gives an invoice without the field.
    expect('exchangeRate' in invoices[0]!).toBe(false);
    expect(invoices[0]!.description).toContain('آذار');
  });

  test('a cycle count that is not a positive whole number counts as 1', () => {
    for (const count of [0, -2, 1.5, Number.NaN]) {
      expect(run([sub()], [ob('ob-1', { dueDate: '2026-01-15' })], [monthly], count).invoices).toHaveLength(1);
    }
  });

  test('the inputs are left as they were', () => {
    const obligations = [ob('ob-1', { dueDate: '2026-01-15' })];
    const copy = JSON.parse(JSON.stringify(obligations));
    run([sub()], obligations);
    expect(obligations).toEqual(copy);
  });
});
