// Runs under UTC and under zones far east and west of it (see package.json):
// every answer is a calendar date and must not move with the zone.
import { describe, expect, test } from 'vitest';
import { obligation } from '../testing/records';
import { markUnchanging } from './indexes';
import type { FinancialObligation, ServiceDefinition } from '../types';
import {
  billingByService,
  billingOfService,
  billingPeriodOf,
  effectiveEndDate,
  nextPeriods,
  obligationPeriodEnd,
  subscriptionBilling,
  type BillingPeriod,
} from './billedUntil';

const MONTH: BillingPeriod = { value: 1, unit: 'month' };
const YEAR: BillingPeriod = { value: 1, unit: 'year' };

const ob = (id: string, extra: Partial<FinancialObligation>) => obligation(id, { customerServiceId: 'cs-1', type: 'setup', ...extra });

describe('the period of a definition', () => {
  test.each<[string, Partial<ServiceDefinition>, BillingPeriod]>([
    ['as defined', { defaultDurationValue: 3, defaultDurationUnit: 'week' }, { value: 3, unit: 'week' }],
    ['empty value', { defaultDurationValue: undefined, defaultDurationUnit: 'year' }, { value: 1, unit: 'year' }],
    ['value 0', { defaultDurationValue: 0, defaultDurationUnit: 'day' }, { value: 1, unit: 'day' }],
    ['empty unit', { defaultDurationValue: 2, defaultDurationUnit: '' }, { value: 2, unit: 'month' }],
    // An unknown unit would add nothing and bill the same day again and again.
    ['unknown unit', { defaultDurationValue: 2, defaultDurationUnit: 'fortnight' as never }, { value: 2, unit: 'month' }],
    ['a fraction shorter than a day', { defaultDurationValue: 0.5, defaultDurationUnit: 'day' }, { value: 1, unit: 'day' }],
  ])('%s', (_name, fields, expected) => {
    expect(billingPeriodOf(fields as ServiceDefinition)).toEqual(expected);
  });

  test('no definition bills monthly', () => {
    expect(billingPeriodOf(undefined)).toEqual(MONTH);
  });
});

describe('the period one obligation bills', () => {
  test.each<[string, BillingPeriod, string, string, string | undefined, string]>([
    ['due before its period ends', MONTH, '2026-06-15', '2026-06-20', undefined, '2026-07-15'],
    ['due on its period end', MONTH, '2026-06-15', '2026-07-15', undefined, '2026-07-15'],
    ['due after its period ends', MONTH, '2026-06-15', '2026-08-01', undefined, '2026-08-01'],
    ['due on its issue day', MONTH, '2026-06-15', '2026-06-15', undefined, '2026-07-15'],
    ['yearly, due a week in', YEAR, '2026-06-01', '2026-06-08', undefined, '2027-06-01'],
    ['a cycle longer than one period', MONTH, '2026-01-01', '2026-01-01', '2027-01-01', '2027-01-01'],
    ['a cycle shorter than one period', MONTH, '2026-01-01', '2026-01-05', '2026-01-20', '2026-02-01'],
    ['a cycle without an end', MONTH, '2026-01-01', '2026-01-05', '', '2026-02-01'],
    ['month end clamps', MONTH, '2026-01-31', '2026-01-31', undefined, '2026-02-28'],
    ['unreadable issue date', MONTH, 'soon', '2026-03-10', undefined, '2026-03-10'],
    ['nothing readable', MONTH, 'soon', 'later', undefined, ''],
  ])('%s', (_name, period, issueDate, dueDate, cycleEnd, end) => {
    expect(obligationPeriodEnd({ issueDate, dueDate }, period, cycleEnd)).toBe(end);
  });
});

describe('billed until', () => {
  const billing = (obligations: FinancialObligation[], cycleEnds: Record<string, string> = {}, period = MONTH) =>
    subscriptionBilling(period, obligations, (id) => cycleEnds[id]);

  test('the first bill of a subscription activated with an early due date covers its whole first month', () => {
    const first = billing([ob('ob-1', { issueDate: '2026-06-15', dueDate: '2026-06-20', serviceCycleId: 'cy-1' })], { 'cy-1': '2026-07-15' });
    expect(first.billedUntil).toBe('2026-07-15');
    expect(nextPeriods(first, MONTH, 1)).toEqual([{ issueDate: '2026-07-15', dueDate: '2026-08-15' }]);
    const yearly = billing([ob('ob-1', { issueDate: '2026-06-01', dueDate: '2026-06-08' })], {}, YEAR);
    expect(nextPeriods(yearly, YEAR, 1)).toEqual([{ issueDate: '2027-06-01', dueDate: '2028-06-01' }]);
  });

  test.each<[string, Partial<FinancialObligation>[], string]>([
    ['nothing billed', [], ''],
    ['the latest end wins, not the latest due date', [
      { issueDate: '2026-02-05', dueDate: '2026-03-05' },
      { issueDate: '2026-03-01', dueDate: '2026-03-01', type: 'recurring' },
    ], '2026-04-01'],
    ['a waived bill of the first month frees it', [{ issueDate: '2026-01-01', dueDate: '2026-01-05', status: 'cancelled' }], ''],
    ['a waived recurring bill keeps its period', [
      { issueDate: '2026-01-01', dueDate: '2026-02-01' },
      { issueDate: '2026-02-01', dueDate: '2026-03-01', type: 'recurring', status: 'cancelled' },
    ], '2026-03-01'],
    ['paid and partly paid bills count like open ones', [
      { issueDate: '2026-01-01', dueDate: '2026-02-01', status: 'paid' },
      { issueDate: '2026-02-01', dueDate: '2026-03-01', status: 'partially_paid', type: 'recurring' },
    ], '2026-03-01'],
  ])('%s', (_name, rows, expected) => {
    expect(billing(rows.map((row, i) => ob(`ob-${i}`, row))).billedUntil).toBe(expected);
  });

  test('the template is the unwaived bill with the latest due date, first on a tie', () => {
    const rows = [
      ob('ob-a', { issueDate: '2026-01-01', dueDate: '2026-02-01', amountMinor: 100 }),
      ob('ob-b', { issueDate: '2026-01-15', dueDate: '2026-02-01', amountMinor: 200 }),
      ob('ob-c', { issueDate: '2026-02-01', dueDate: '2026-03-01', amountMinor: 300, status: 'cancelled', type: 'recurring' }),
    ];
    expect(billing(rows).template?.id).toBe('ob-a');
  });

  test('every subscription of the lists, each from its own bills, periods and cycles', () => {
    const lists = {
      customerServices: [
        { id: 'cs-1', serviceDefinitionId: 'def-m' },
        { id: 'cs-2', serviceDefinitionId: 'def-y' },
        { id: 'cs-3', serviceDefinitionId: 'def-m' },
      ],
      serviceDefinitions: [
        { id: 'def-m', defaultDurationValue: 1, defaultDurationUnit: 'month' },
        { id: 'def-y', defaultDurationValue: 1, defaultDurationUnit: 'year' },
      ] as ServiceDefinition[],
      financialObligations: [
        ob('ob-1', { issueDate: '2026-01-10', dueDate: '2026-01-12', serviceCycleId: 'cy-1' }),
        ob('ob-2', { customerServiceId: 'cs-2', issueDate: '2026-01-10', dueDate: '2026-01-12' }),
        ob('ob-x', { customerServiceId: null, issueDate: '2026-01-10', dueDate: '2030-01-12' }),
      ],
      serviceCycles: [{ id: 'cy-1', endDate: '2026-04-10' }],
    };
    const answer = billingByService(lists);
    expect([...answer].map(([id, b]) => [id, b.billedUntil])).toEqual([
      ['cs-1', '2026-04-10'],
      ['cs-2', '2027-01-10'],
      ['cs-3', ''],
    ]);
    expect(answer.get('cs-2')?.period).toEqual(YEAR);
    // One subscription asked about alone answers what the whole computation gives it.
    for (const { id } of lists.customerServices) expect(billingOfService(lists, id)).toEqual(answer.get(id));
    expect(billingOfService(lists, 'cs-none')).toBeUndefined();
  });
});

describe('billing over the lists the store publishes', () => {
  const definitions = [{ id: 'def-m', defaultDurationValue: 1, defaultDurationUnit: 'month' }] as ServiceDefinition[];
  const services = [{ id: 'cs-1', serviceDefinitionId: 'def-m' }, { id: 'cs-2', serviceDefinitionId: 'def-m' }];
  const plain = (lists: Parameters<typeof billingByService>[0]) =>
    [...billingByService({ ...lists, financialObligations: [...lists.financialObligations] })].map(([id, b]) => [id, b.billedUntil, b.anchor]);
  const kept = (lists: Parameters<typeof billingByService>[0]) => [...billingByService(lists)].map(([id, b]) => [id, b.billedUntil, b.anchor]);

  test('after rows are replaced or a cycle moves, the answer is that of a fresh computation', () => {
    const first = [
      ob('ob-1', { issueDate: '2026-01-10', dueDate: '2026-01-12', serviceCycleId: 'cy-1' }),
      ob('ob-2', { customerServiceId: 'cs-2', issueDate: '2026-01-31', dueDate: '2026-02-05' }),
    ];
    const lists = { customerServices: services, serviceDefinitions: definitions, financialObligations: markUnchanging(first), serviceCycles: [{ id: 'cy-1', endDate: '2026-04-10' }] };
    expect(kept(lists)).toEqual(plain(lists));

    // A reload: one row replaced by its changed copy, the other kept as it was.
    const second = markUnchanging([first[0]!, { ...first[1]!, issueDate: '2026-03-31' }]);
    const changed = { ...lists, financialObligations: second };
    expect(kept(changed)).toEqual(plain(changed));
    expect(kept(changed)[1]).toEqual(['cs-2', '2026-04-30', '2026-03-31']);

    // The same rows against a cycle that now ends later.
    const moved = { ...changed, financialObligations: markUnchanging([...second]), serviceCycles: [{ id: 'cy-1', endDate: '2026-07-10' }] };
    expect(kept(moved)).toEqual(plain(moved));
    expect(kept(moved)[0]).toEqual(['cs-1', '2026-07-10', '2026-07-10']);
    // A cycle an obligation named before it was stored, a longer period, a subscription moved to another definition.
    const named = [...second, ob('ob-3', { customerServiceId: 'cs-2', issueDate: '2026-05-01', dueDate: '2026-05-02', serviceCycleId: 'cy-2' })];
    const steps = [
      { ...moved, financialObligations: markUnchanging([...named]) },
      { ...moved, financialObligations: markUnchanging([...named]), serviceCycles: [...moved.serviceCycles, { id: 'cy-2', endDate: '2026-09-01' }] },
      { ...moved, financialObligations: markUnchanging([...named]), serviceDefinitions: [{ ...definitions[0]!, defaultDurationValue: 2 }] },
      {
        ...moved,
        financialObligations: markUnchanging([...named]),
        customerServices: [services[0]!, { id: 'cs-2', serviceDefinitionId: 'def-y' }],
        serviceDefinitions: [...definitions, { id: 'def-y', defaultDurationValue: 1, defaultDurationUnit: 'year' }] as ServiceDefinition[],
      },
    ];
    const whole = (lists: Parameters<typeof billingByService>[0]) => [...billingByService(lists)];
    for (const step of steps) expect(whole(step)).toEqual(whole({ ...step, financialObligations: [...step.financialObligations] }));
    expect(kept(steps[1]!)[1]).toEqual(['cs-2', '2026-09-01', '2026-09-01']);
    expect(kept(steps[3]!)[1]).toEqual(['cs-2', '2027-05-01', '2026-05-01']);

    // Asked about one at a time, over the same published lists, twice (the second through the lists' groups).
    for (const round of [1, 2]) {
      for (const { id } of services) expect([round, billingOfService(moved, id)]).toEqual([round, billingByService(moved).get(id)]);
    }
  });
});

describe('the next periods', () => {
  const chain = (issueDate: string, dueDate: string, count: number, period = MONTH) =>
    nextPeriods(subscriptionBilling(period, [ob('ob-1', { issueDate, dueDate })], () => undefined), period, count);

  test('a bill from a month end keeps returning to month ends, run after run', () => {
    // Each run stores what it made; the next run starts from there.
    let obligations = [ob('ob-0', { issueDate: '2026-01-31', dueDate: '2026-01-31' })];
    const dues: string[] = [];
    for (let run = 1; run <= 5; run++) {
      const [next] = nextPeriods(subscriptionBilling(MONTH, obligations, () => undefined), MONTH, 1);
      dues.push(next!.dueDate);
      obligations = [...obligations, ob(`ob-${run}`, { type: 'recurring', ...next })];
    }
    expect(dues).toEqual(['2026-03-31', '2026-04-30', '2026-05-31', '2026-06-30', '2026-07-31']);
  });

  test.each<[string, string, string, number, BillingPeriod, Array<[string, string]>]>([
    ['three months in one run', '2026-01-15', '2026-02-15', 3, MONTH, [['2026-02-15', '2026-03-15'], ['2026-03-15', '2026-04-15'], ['2026-04-15', '2026-05-15']]],
    ['from the 31st', '2026-01-31', '2026-02-28', 2, MONTH, [['2026-02-28', '2026-03-31'], ['2026-03-31', '2026-04-30']]],
    ['from a leap day, yearly', '2024-02-29', '2024-02-29', 2, YEAR, [['2025-02-28', '2026-02-28'], ['2026-02-28', '2027-02-28']]],
    ['a bill due after its period', '2026-01-10', '2026-03-01', 1, MONTH, [['2026-03-01', '2026-04-01']]],
  ])('%s', (_name, issueDate, dueDate, count, period, expected) => {
    expect(chain(issueDate, dueDate, count, period).map((p) => [p.issueDate, p.dueDate])).toEqual(expected);
  });

  test('after a reactivation billing resumes from the reactivation day, never before what is billed', () => {
    const billed = subscriptionBilling(MONTH, [ob('ob-1', { issueDate: '2026-02-15', dueDate: '2026-03-15' })], () => undefined);
    expect(nextPeriods(billed, MONTH, 1, '2026-06-15')).toEqual([{ issueDate: '2026-06-15', dueDate: '2026-07-15' }]);
    // Reactivated inside a period already billed: the billed period stands.
    expect(nextPeriods(billed, MONTH, 1, '2026-03-01')).toEqual([{ issueDate: '2026-03-15', dueDate: '2026-04-15' }]);
    expect(nextPeriods(billed, MONTH, 1, '')).toEqual([{ issueDate: '2026-03-15', dueDate: '2026-04-15' }]);
    expect(nextPeriods(billed, MONTH, 1, 'garbage')).toEqual([{ issueDate: '2026-03-15', dueDate: '2026-04-15' }]);
  });

  test('nothing billed, nothing to continue', () => {
    expect(nextPeriods(subscriptionBilling(MONTH, [], () => undefined), MONTH, 1, '2026-06-15')).toEqual([]);
  });
});

describe('when a subscription ends', () => {
  test.each<[string | null | undefined, string | undefined, string]>([
    ['2026-06-30', '2026-07-15', '2026-07-15'],
    ['2026-06-30', '2026-06-15', '2026-06-30'],
    ['2026-06-30', '', '2026-06-30'],
    ['2026-06-30', undefined, '2026-06-30'],
    // Without an end date it never ends, however far it is billed.
    ['', '2026-07-15', ''],
    [null, '2026-07-15', ''],
  ])('end %j billed until %j → %j', (endDate, billedUntil, expected) => {
    expect(effectiveEndDate({ endDate }, billedUntil)).toBe(expected);
  });
});
