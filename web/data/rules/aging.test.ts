import { describe, expect, test } from 'vitest';
import { freezeDateEachTest } from '../testing/clock';
import { allocation, customer, obligation } from '../testing/records';
import { buildAgingRows, summarizeAging } from './aging';

// Late evening UTC: in time zones east of UTC the local date is already the 11th.
const NOW = new Date('2025-06-10T22:00:00.000Z');

freezeDateEachTest(NOW);

describe('buildAgingRows', () => {
  test.each([
    ['due in the future', '2025-07-01', 'current', 0],
    ['due today', '2025-06-10', 'current', 0],
    ['due yesterday', '2025-06-09', '1_30', 1],
    ['30 days ago', '2025-05-11', '1_30', 30],
    ['31 days ago', '2025-05-10', '31_60', 31],
    ['60 days ago', '2025-04-11', '31_60', 60],
    ['61 days ago', '2025-04-10', '61_90', 61],
    ['90 days ago', '2025-03-12', '61_90', 90],
    ['91 days ago', '2025-03-11', '90_plus', 91],
    ['a year ago', '2024-06-10', '90_plus', 365],
  ])('%s (%s) → %s with %d days', (_label, dueDate, bucket, days) => {
    const [row] = buildAgingRows([obligation('o1', { dueDate })], [], [customer('c1')]);
    expect(row).toMatchObject({ bucket, daysOverdue: days, dueDate });
  });

  test('skips paid, cancelled and fully allocated obligations; partial ones show only the open remainder', () => {
    const rows = buildAgingRows(
      [
        obligation('paid', { status: 'paid' }),
        obligation('cancelled', { status: 'cancelled' }),
        obligation('covered', { amountMinor: 500 }),
        obligation('partial', { amountMinor: 1000, exchangeRate: 13000, currencyCode: 'SYP', customerId: 'gone' }),
      ],
      [allocation('p1', 'covered', 500), allocation('p1', 'partial', 400)],
      [customer('c1')],
    );
    expect(rows).toEqual([
      {
        customerId: 'gone', customerName: '---', obligationId: 'partial', description: 'مستحق partial',
        currencyCode: 'SYP', amountMinor: 600, exchangeRate: 13000, dueDate: '2025-03-01', daysOverdue: 101,
        bucket: '90_plus',
      },
    ]);
  });

  test('orders by days overdue, largest first; equal days keep list order', () => {
    const rows = buildAgingRows(
      [
        obligation('a', { dueDate: '2025-06-01' }),
        obligation('future', { dueDate: '2025-09-01' }),
        obligation('b', { dueDate: '2025-01-01' }),
        obligation('c', { dueDate: '2025-06-01' }),
        obligation('today', { dueDate: '2025-06-10' }),
      ],
      [],
      [customer('c1')],
    );
    expect(rows.map((r) => r.obligationId)).toEqual(['b', 'a', 'c', 'future', 'today']);
  });
});

describe('summarizeAging', () => {
  test('all five buckets are present, with counts and per-currency sums', () => {
    const rows = buildAgingRows(
      [
        obligation('u1', { dueDate: '2025-06-05', amountMinor: 100 }),
        obligation('u2', { dueDate: '2025-06-01', amountMinor: 250 }),
        obligation('s1', { dueDate: '2025-06-01', amountMinor: 5000, currencyCode: 'SYP' }),
        obligation('old', { dueDate: '2024-01-01', amountMinor: 7 }),
      ],
      [allocation('p', 'u2', 50)],
      [],
    );
    expect(summarizeAging(rows)).toEqual({
      current: { count: 0, byCurrency: {} },
      '1_30': { count: 3, byCurrency: { USD: 300, SYP: 5000 } },
      '31_60': { count: 0, byCurrency: {} },
      '61_90': { count: 0, byCurrency: {} },
      '90_plus': { count: 1, byCurrency: { USD: 7 } },
    });
  });

  test('an empty list gives five empty buckets', () => {
    expect(Object.values(summarizeAging([]))).toEqual(Array(5).fill({ count: 0, byCurrency: {} }));
  });
});
