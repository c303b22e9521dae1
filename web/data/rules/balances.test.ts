import { describe, expect, test } from 'vitest';
import { freezeDateEachTest } from '../testing/clock';
import { allocation, obligation, payment } from '../testing/records';
import { computeCustomerBalances, type CustomerBalance } from './balances';

freezeDateEachTest(new Date('2025-03-10T23:30:00.000Z'));

const row = (currencyCode: string, o: number, paid: number, rem: number, rec: number, unalloc: number, overdue: number): CustomerBalance => ({
  currencyCode,
  totalObligationsMinor: o,
  totalPaidMinor: paid,
  totalRemainingMinor: rem,
  totalReceivedMinor: rec,
  totalUnallocatedMinor: unalloc,
  totalOverdueMinor: overdue,
});

describe('computeCustomerBalances', () => {
  const obligations = [
    obligation('o-syp', { currencyCode: 'SYP', amountMinor: 50000, dueDate: '2025-03-11' }),
    obligation('o-usd-1', { amountMinor: 1000, dueDate: '2025-03-01' }),
    obligation('o-usd-2', { amountMinor: 800, dueDate: '2025-03-09' }),
    obligation('o-usd-today', { amountMinor: 300, dueDate: '2025-03-10' }),
    obligation('o-usd-cancel', { amountMinor: 9999, dueDate: '2025-01-01', status: 'cancelled' }),
    obligation('o-eur-cancel', { currencyCode: 'EUR', amountMinor: 500, status: 'cancelled' }),
    obligation('o-other', { customerId: 'c2', amountMinor: 7777 }),
  ];
  const payments = [
    payment('p-try', { currencyCode: 'TRY', amountMinor: 4000 }),
    payment('p-usd', { amountMinor: 1500 }),
    payment('p-usd-2', { amountMinor: 200 }),
    payment('p-other', { customerId: 'c2', amountMinor: 5000 }),
  ];
  const allocations = [
    allocation('p-usd', 'o-usd-1', 1000),
    allocation('p-usd', 'o-usd-2', 500),
    allocation('p-usd-2', 'o-usd-cancel', 200),
    allocation('p-other', 'o-other', 5000),
  ];

  test('one row per currency in order of first appearance: obligations first, then payments', () => {
    expect(computeCustomerBalances('c1', obligations, payments, allocations)).toEqual([
      // SYP: due tomorrow (UTC), so not overdue.
      row('SYP', 50000, 0, 50000, 0, 0, 0),
      // USD: cancelled 9,999 left out; o-usd-1 fully paid; o-usd-2 overdue by its 300 open;
      // due today is not overdue; the 200 allocated to the cancelled one is still spent.
      row('USD', 2100, 1500, 600, 1700, 0, 300),
      // Only a cancelled obligation: a row of zeros.
      row('EUR', 0, 0, 0, 0, 0, 0),
      row('TRY', 0, 0, 0, 4000, 4000, 0),
    ]);
  });

  test.each([
    ['a customer without any rows', 'c-none', []],
    ['another customer', 'c2', [row('USD', 7777, 5000, 2777, 5000, 0, 2777)]],
  ])('%s', (_label, id, expected) => {
    expect(computeCustomerBalances(id, obligations, payments, allocations)).toEqual(expected);
  });

  test('over-allocation never shows negative remainders or unallocated amounts', () => {
    const result = computeCustomerBalances(
      'c1',
      [obligation('o1', { amountMinor: 100, dueDate: '2025-01-01' })],
      [payment('p1', { amountMinor: 100 })],
      [allocation('p1', 'o1', 150)],
    );
    expect(result).toEqual([row('USD', 100, 150, 0, 100, 0, 0)]);
  });

  test('answers from fresh lists after the store reloads', () => {
    const first = [obligation('o1', { amountMinor: 100 })];
    expect(computeCustomerBalances('c1', first, [], [])[0]!.totalObligationsMinor).toBe(100);
    const reloaded = [...first, obligation('o2', { amountMinor: 50 })];
    expect(computeCustomerBalances('c1', reloaded, [], [])[0]!.totalObligationsMinor).toBe(150);
    // A list that grew in place is indexed again as well.
    first.push(obligation('o3', { amountMinor: 5 }));
    expect(computeCustomerBalances('c1', first, [], [])[0]!.totalObligationsMinor).toBe(105);
  });
});

describe('the same answers whether a list is scanned or grouped', () => {
  // The first question about a list is answered by a scan, later ones by groups.
  const obligations = Array.from({ length: 60 }, (_, i) =>
    obligation(`o${i}`, {
      customerId: `c${i % 7}`,
      currencyCode: i % 3 ? 'USD' : 'SYP',
      amountMinor: 100 + i,
      dueDate: `2025-0${1 + (i % 6)}-15`,
      status: i % 11 === 0 ? 'cancelled' : 'pending',
    }),
  );
  const payments = Array.from({ length: 30 }, (_, i) =>
    payment(`p${i}`, { customerId: `c${i % 5}`, currencyCode: i % 2 ? 'USD' : 'SYP', amountMinor: 70 + i }),
  );
  const allocations = payments.map((p, i) => allocation(p.id, `o${(i * 7) % 60}`, 30 + i));
  const customers = Array.from({ length: 8 }, (_, i) => `c${i}`);

  test('computeCustomerBalances', () => {
    const scanned = customers.map((id) => computeCustomerBalances(id, [...obligations], [...payments], [...allocations]));
    const sameLists = [[...obligations], [...payments], [...allocations]] as const;
    const grouped = customers.map((id) => computeCustomerBalances(id, ...sameLists));
    const groupedAgain = customers.map((id) => computeCustomerBalances(id, ...sameLists));
    expect(grouped).toEqual(scanned);
    expect(groupedAgain).toEqual(scanned);
    expect(scanned.flat().length).toBeGreaterThan(8);
  });
});
