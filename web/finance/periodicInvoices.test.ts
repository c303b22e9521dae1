// Runs under UTC and under zones far west and far east of it (see package.json):
// due dates, issue dates and month names must not move with the zone.
import { describe, expect, test } from 'vitest';
import { definition, obligation, service } from '../data/testing/records';
import type { Currency, CustomerService, FinancialObligation, ServiceCycle, ServiceDefinition } from '../data/types';
import { billingMonthLabel, generatePeriodicInvoices } from './periodicInvoices';

const NOW = new Date('2030-06-01T08:00:00.000Z');
const CURRENCIES: Currency[] = [
  { id: 'cur-usd', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: 1, exchangeRateUsd: 1 },
  { id: 'cur-syp', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: 1, exchangeRateUsd: null },
];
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
  currencies: Currency[] = CURRENCIES,
) {
  return generatePeriodicInvoices(
    { customerServices: services, serviceDefinitions: definitions, financialObligations: obligations, serviceCycles: [], currencies },
    count,
    { now: NOW, today, idTime: 1234 },
  );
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

describe('one idea of what is billed', () => {
  const cycle = (id: string, startDate: string, endDate: string): ServiceCycle =>
    ({ id, customerServiceId: 'cs-1', cycleNumber: 1, startDate, endDate, status: 'active', createdAt: '' }) as ServiceCycle;
  const runWith = (obligations: FinancialObligation[], cycles: ServiceCycle[], today: string, extra: Partial<CustomerService> = {}, definitions = [monthly]) =>
    generatePeriodicInvoices(
      { customerServices: [sub(extra)], serviceDefinitions: definitions, financialObligations: obligations, serviceCycles: cycles, currencies: CURRENCIES },
      1,
      { now: NOW, today, idTime: 1234 },
    ).invoices.map((i) => [i.issueDate, i.dueDate]);
  const yearly = { ...monthly, defaultDurationUnit: 'year' as const };

  test.each<[string, Partial<FinancialObligation>, string | null, string, Array<[string, string]>]>([
    ['activation with its bill due before the month ends', { issueDate: '2026-06-15', dueDate: '2026-06-20' }, '2026-07-15', '2026-06-21', []],
    ['… billed once the next month begins', { issueDate: '2026-06-15', dueDate: '2026-06-20' }, '2026-07-15', '2026-07-15', [['2026-07-15', '2026-08-15']]],
    ['activation with its bill due on the month end', { issueDate: '2026-06-15', dueDate: '2026-07-15' }, '2026-07-15', '2026-07-16', [['2026-07-15', '2026-08-15']]],
    ['activation with its bill due after the month end', { issueDate: '2026-06-15', dueDate: '2026-07-20' }, '2026-07-15', '2026-07-21', [['2026-07-20', '2026-08-20']]],
    ['activation without an end date on its cycle', { issueDate: '2026-06-15', dueDate: '2026-06-20' }, '', '2026-07-16', [['2026-07-15', '2026-08-15']]],
    ['a first cycle of three months on a monthly service', { issueDate: '2026-01-10', dueDate: '2026-01-10' }, '2026-04-10', '2026-03-01', []],
    ['… billed from its end', { issueDate: '2026-01-10', dueDate: '2026-01-10' }, '2026-04-10', '2026-04-10', [['2026-04-10', '2026-05-10']]],
    ['a first cycle shorter than a period still bills a whole period', { issueDate: '2026-01-10', dueDate: '2026-01-10' }, '2026-01-20', '2026-02-10', [['2026-02-10', '2026-03-10']]],
  ])('%s', (_name, first, cycleEnd, today, expected) => {
    const setup = ob('ob-1', { ...first, serviceCycleId: cycleEnd === null ? null : 'cy-1' });
    const cycles = cycleEnd === null ? [] : [cycle('cy-1', String(first.issueDate), cycleEnd)];
    expect(runWith([setup], cycles, today)).toEqual(expected);
  });

  test('a yearly service started on 1 June with its bill due on 8 June is next billed on 1 June a year later', () => {
    const setup = ob('ob-1', { issueDate: '2026-06-01', dueDate: '2026-06-08', serviceCycleId: 'cy-1' });
    const cycles = [cycle('cy-1', '2026-06-01', '2027-06-01')];
    expect(runWith([setup], cycles, '2026-06-09', {}, [yearly])).toEqual([]);
    expect(runWith([setup], cycles, '2027-06-01', {}, [yearly])).toEqual([['2027-06-01', '2028-06-01']]);
  });

  test('a renewal after a run cannot have billed the month again, and a run after a renewal goes on from the renewal', () => {
    const setup = ob('ob-1', { issueDate: '2026-06-15', dueDate: '2026-06-20', serviceCycleId: 'cy-1' });
    const cycles = [cycle('cy-1', '2026-06-15', '2026-07-15'), cycle('cy-2', '2026-07-15', '2026-10-15')];
    // Renewed first for a quarter: the run waits for the quarter's end.
    const renewal = ob('ob-r', { type: 'recurring', issueDate: '2026-07-15', dueDate: '2026-07-15', serviceCycleId: 'cy-2' });
    expect(runWith([setup, renewal], cycles, '2026-07-16')).toEqual([]);
    expect(runWith([setup, renewal], cycles, '2026-10-15')).toEqual([['2026-10-15', '2026-11-15']]);
  });

  test('a waived invoice keeps its month: the run does not bill it again', () => {
    const setup = ob('ob-1', { issueDate: '2026-06-15', dueDate: '2026-06-20', serviceCycleId: 'cy-1' });
    const waived = ob('ob-w', { type: 'recurring', issueDate: '2026-07-15', dueDate: '2026-08-15', status: 'cancelled' });
    expect(runWith([setup, waived], [cycle('cy-1', '2026-06-15', '2026-07-15')], '2026-08-20')).toEqual([['2026-08-15', '2026-09-15']]);
  });

  test.each<[string, Partial<CustomerService>, string, Array<[string, string]>]>([
    ['suspended: nothing', { status: 'suspended' }, '2026-06-20', []],
    ['reactivated on 15 June after a suspension from 15 March: June, not April or May', { reactivationDate: '2026-06-15' }, '2026-06-20', [['2026-06-15', '2026-07-15']]],
    ['reactivated today: the day itself is billed', { reactivationDate: '2026-06-15' }, '2026-06-15', [['2026-06-15', '2026-07-15']]],
    ['reactivated before the billed month ended: the billed month stands', { reactivationDate: '2026-03-20' }, '2026-04-15', [['2026-04-15', '2026-05-15']]],
  ])('%s', (_name, extra, today, expected) => {
    const billed = ob('ob-1', { type: 'recurring', issueDate: '2026-03-15', dueDate: '2026-04-15' });
    expect(runWith([billed], [], today, extra)).toEqual(expected);
  });

  test('after a reactivation billing goes on month by month from the reactivation day', () => {
    const billed = ob('ob-1', { type: 'recurring', issueDate: '2026-03-15', dueDate: '2026-04-15' });
    const reactivated = { reactivationDate: '2026-06-20' };
    const first = runWith([billed], [], '2026-07-25', reactivated);
    expect(first).toEqual([['2026-06-20', '2026-07-20']]);
    const stored = ob('ob-2', { type: 'recurring', issueDate: '2026-06-20', dueDate: '2026-07-20' });
    expect(runWith([billed, stored], [], '2026-07-25', reactivated)).toEqual([['2026-07-20', '2026-08-20']]);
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
    const listed = CURRENCIES.map((c) => (c.code === 'SYP' ? { ...c, exchangeRateUsd: 14000 } : c));
    const { invoices } = run(services, obligations, [monthly], 2, TODAY, listed);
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
    // A template without a rate gives an invoice at the rate listed when it is written.
    expect(invoices[0]!.exchangeRate).toBe(14000);
    expect(invoices[0]!.description).toContain('آذار');
  });

  test('without a rate on the template or in the list, the subscription is left out and counted', () => {
    const services = [sub({ id: 'cs-b' }), sub({ id: 'cs-a' })];
    const obligations = [
      ob('ob-b', { customerServiceId: 'cs-b', dueDate: '2026-02-28', currencyCode: 'SYP', exchangeRate: null }),
      ob('ob-a', { customerServiceId: 'cs-a', dueDate: '2026-02-28', currencyCode: 'USD', exchangeRate: null }),
    ];
    const result = run(services, obligations);
    expect(result.skippedNoRate).toBe(1);
    // An old dollar row without a rate is still worth 1 per dollar.
    expect(result.invoices.map((i) => [i.customerServiceId, i.exchangeRate])).toEqual([['cs-a', 1]]);
    // Nothing is made up when the store has no currency list at all.
    expect(run(services.slice(0, 1), obligations, [monthly], 1, TODAY, []).skippedNoRate).toBe(1);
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
