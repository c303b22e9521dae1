import { describe, expect, test } from 'vitest';
import { freezeDateEachTest } from '../testing/clock';
import { allocation, obligation, payment } from '../testing/records';
import type { FinancialObligation, PaymentAllocation } from '../types';
import {
  TEXT_ALREADY_ALLOCATED,
  allocatedFromPayment,
  allocatedToObligation,
  autoAllocatePayment,
  obligationRemaining,
} from './allocation';
import { formatMoney } from './money';

const NOW = new Date('2025-03-10T23:30:00.000Z');

freezeDateEachTest(NOW);

describe('sums and remainders', () => {
  const allocations = [allocation('p1', 'o1', 600), allocation('p2', 'o1', 700), allocation('p1', 'o2', 50)];

  test.each([
    ['o1', 1300],
    ['o2', 50],
    ['o3', 0],
  ])('allocated to %s is %d', (id, sum) => {
    expect(allocatedToObligation(id, allocations)).toBe(sum);
  });

  test.each([
    ['p1', 650],
    ['p2', 700],
    ['p9', 0],
  ])('allocated from %s is %d', (id, sum) => {
    expect(allocatedFromPayment(id, allocations)).toBe(sum);
  });

  test('an over-allocated obligation has 0 open, not a negative amount', () => {
    expect(obligationRemaining(obligation('o1', { amountMinor: 1000 }), allocations)).toBe(0);
    expect(obligationRemaining(obligation('o2', { amountMinor: 1000 }), allocations)).toBe(950);
  });
});

type Planned = Array<[obligationId: string, amount: number]>;

const plan = (allocations: PaymentAllocation[]): Planned => allocations.map((a) => [a.obligationId, a.allocatedAmountMinor]);

describe('autoAllocatePayment', () => {
  const mar = obligation('ob-mar', { dueDate: '2025-03-01', amountMinor: 1000 });
  const feb = obligation('ob-feb', { dueDate: '2025-02-01', amountMinor: 800 });

  test.each<{
    name: string;
    amount: number;
    obligations: FinancialObligation[];
    existing: PaymentAllocation[];
    expected: Planned;
    left: number;
  }>([
    {
      name: 'oldest due first: 1,500 over February (800) and March (1,000)',
      amount: 1500, obligations: [mar, feb], existing: [], expected: [['ob-feb', 800], ['ob-mar', 700]], left: 0,
    },
    {
      name: 'a payment larger than everything open leaves the rest unallocated',
      amount: 2000, obligations: [mar, feb], existing: [], expected: [['ob-feb', 800], ['ob-mar', 1000]], left: 200,
    },
    {
      name: 'SYP obligations are skipped for a USD payment',
      amount: 500, obligations: [obligation('ob-syp', { currencyCode: 'SYP', dueDate: '2024-01-01' }), mar], existing: [],
      expected: [['ob-mar', 500]], left: 0,
    },
    {
      name: "another customer's obligations are skipped",
      amount: 500, obligations: [obligation('ob-other', { customerId: 'c2', dueDate: '2024-01-01' }), mar], existing: [],
      expected: [['ob-mar', 500]], left: 0,
    },
    {
      name: 'a cancelled obligation gets nothing',
      amount: 500, obligations: [obligation('ob-cancel', { status: 'cancelled', dueDate: '2024-01-01' }), mar], existing: [],
      expected: [['ob-mar', 500]], left: 0,
    },
    {
      name: 'earlier partial allocations are carried over: only the open remainder is planned',
      amount: 1000, obligations: [mar, feb], existing: [allocation('p-old', 'ob-feb', 500)],
      expected: [['ob-feb', 300], ['ob-mar', 700]], left: 0,
    },
    {
      name: 'a fully paid obligation is skipped',
      amount: 300, obligations: [feb, mar], existing: [allocation('p-old', 'ob-feb', 800)],
      expected: [['ob-mar', 300]], left: 0,
    },
    {
      name: 'what this payment already allocated is not allocated again',
      amount: 1500, obligations: [mar, feb], existing: [allocation('pay-1', 'ob-feb', 800)],
      expected: [['ob-mar', 700]], left: 0,
    },
    {
      name: 'equal due dates keep list order',
      amount: 1500, obligations: [obligation('ob-b', { dueDate: '2025-02-01' }), obligation('ob-a', { dueDate: '2025-02-01' })],
      existing: [], expected: [['ob-b', 1000], ['ob-a', 500]], left: 0,
    },
    {
      name: 'no open obligation plans nothing and keeps the whole amount',
      amount: 700, obligations: [], existing: [], expected: [], left: 700,
    },
  ])('$name', ({ amount, obligations, existing, expected, left }) => {
    const result = autoAllocatePayment(payment('pay-1', { amountMinor: amount }), obligations, existing);
    expect(plan(result.allocations)).toEqual(expected);
    expect(result.auditNotes).toBe(
      `توزيع تلقائي للدفعة pay-1 بقيمة ${formatMoney(amount, 'USD')}. تم التوزيع على ${expected.length} مستحقات بنجاح. ` +
        `المتبقي غير الموزع: ${formatMoney(left, 'USD')}.`,
    );
  });

  test.each([
    ['fully allocated', [allocation('pay-1', 'ob-feb', 1000)]],
    ['over-allocated', [allocation('pay-1', 'ob-feb', 700), allocation('pay-1', 'ob-mar', 700)]],
  ])('a payment already %s plans nothing', (_label, existing) => {
    const result = autoAllocatePayment(payment('pay-1', { amountMinor: 1000 }), [mar, feb], existing);
    expect(result).toEqual({ allocations: [], auditNotes: TEXT_ALREADY_ALLOCATED });
  });

  test('planned allocations carry ids with one time and a running counter, today (UTC) and now', () => {
    const result = autoAllocatePayment(payment('pay-1', { amountMinor: 1500 }), [mar, feb], []);
    // The id clock never repeats a millisecond, so after earlier runs it may stand a little ahead.
    const time = Number(/^alloc-pay-1-ob-feb-(\d+)-0$/.exec(result.allocations[0]!.id)?.[1]);
    expect(time).toBeGreaterThanOrEqual(NOW.getTime());
    expect(result.allocations).toEqual([
      { id: `alloc-pay-1-ob-feb-${time}-0`, paymentId: 'pay-1', obligationId: 'ob-feb', allocatedAmountMinor: 800, allocationDate: '2025-03-10', createdAt: NOW.toISOString() },
      { id: `alloc-pay-1-ob-mar-${time}-1`, paymentId: 'pay-1', obligationId: 'ob-mar', allocatedAmountMinor: 700, allocationDate: '2025-03-10', createdAt: NOW.toISOString() },
    ]);
  });

  test('two runs in the same millisecond never produce the same ids', () => {
    const first = autoAllocatePayment(payment('pay-1', { amountMinor: 100 }), [mar], []);
    const second = autoAllocatePayment(payment('pay-1', { amountMinor: 100 }), [mar], []);
    expect(first.allocations[0]!.id).not.toBe(second.allocations[0]!.id);
  });
});

test('allocation answers the same whether the lists were asked about before or not', () => {
  const obligations = Array.from({ length: 12 }, (_, i) =>
    obligation(`o${i}`, { customerId: `c${i % 3}`, dueDate: `2025-0${1 + (i % 5)}-01`, amountMinor: 500 }),
  );
  const existing = [allocation('old', 'o0', 200), allocation('old', 'o3', 500), allocation('pay-x', 'o6', 100)];
  const run = (lists: [typeof obligations, typeof existing]) =>
    ['c0', 'c1', 'c2'].map((customerId) => plan(autoAllocatePayment(payment('pay-x', { customerId, amountMinor: 1200 }), ...lists).allocations));
  const fresh = run([[...obligations], [...existing]]);
  const shared: [typeof obligations, typeof existing] = [[...obligations], [...existing]];
  run(shared);
  expect(run(shared)).toEqual(fresh);
  expect(fresh[0]).toEqual([['o0', 300], ['o6', 400], ['o9', 400]]);
});
