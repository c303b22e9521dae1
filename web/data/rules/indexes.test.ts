import { describe, expect, test } from 'vitest';
import { freezeDateEachTest } from '../testing/clock';
import { obligation, payment } from '../testing/records';
import type { FinancialObligation, PaymentAllocation } from '../types';
import { buildAgingRows } from './aging';
import { autoAllocatePayment } from './allocation';
import { computeCustomerBalances } from './balances';
import { countsBy, indexBy, itemsWith, markUnchanging, sumsBy, sumsOfAll } from './indexes';

freezeDateEachTest(new Date('2025-06-10T12:00:00.000Z'));

/** Asks enough questions about the lists that any grouping kept with them would be built. */
function askAbout(obligations: FinancialObligation[], allocations: PaymentAllocation[]): void {
  for (let i = 0; i < 3; i++) {
    computeCustomerBalances('c1', obligations, [], allocations);
    autoAllocatePayment(payment('p-ask', { amountMinor: 1 }), obligations, allocations);
    buildAgingRows(obligations, allocations, []);
  }
}

describe('a list changed in place between two questions gives fresh answers', () => {
  test('an obligation replaced by its cancelled copy gets no allocation and counts for nothing', () => {
    const obligations = [obligation('o1', { dueDate: '2025-01-01', amountMinor: 1000 }), obligation('o2', { dueDate: '2025-02-01', amountMinor: 1000 })];
    const allocations: PaymentAllocation[] = [];
    askAbout(obligations, allocations);

    // Same list, same length: only the element is new.
    obligations[0] = { ...obligations[0]!, status: 'cancelled' };

    const plan = autoAllocatePayment(payment('p1', { amountMinor: 700 }), obligations, allocations);
    expect(plan.allocations.map((a) => [a.obligationId, a.allocatedAmountMinor])).toEqual([['o2', 700]]);
    expect(computeCustomerBalances('c1', obligations, [], allocations)[0]).toMatchObject({ totalObligationsMinor: 1000, totalRemainingMinor: 1000 });
    expect(buildAgingRows(obligations, allocations, []).map((row) => row.obligationId)).toEqual(['o2']);
  });

  test.each([
    ['an element replaced', (list: FinancialObligation[]) => void (list[1] = { ...list[1]!, customerId: 'c2' })],
    ['an element edited', (list: FinancialObligation[]) => void (list[1]!.customerId = 'c2')],
    ['elements swapped', (list: FinancialObligation[]) => void ([list[0], list[2]] = [list[2]!, list[0]!])],
  ])('%s: look-ups by key follow the list', (_name, edit) => {
    const list = [obligation('o1'), obligation('o2'), obligation('o3', { customerId: 'c2' })];
    for (let i = 0; i < 3; i++) {
      itemsWith(list, 'customerId', 'c1');
      indexBy(list, 'customerId');
      countsBy(list, 'customerId');
      sumsOfAll(list, 'customerId', 'amountMinor');
    }
    edit(list);
    const expected = list.filter((o) => o.customerId === 'c2');
    expect(itemsWith(list, 'customerId', 'c2')).toEqual(expected);
    expect(sumsBy(list, 'customerId', 'amountMinor', ['c2']).get('c2')).toBe(expected.length * 1000);
    expect(sumsOfAll(list, 'customerId', 'amountMinor').get('c2')).toBe(expected.length * 1000);
    expect(indexBy(list, 'customerId').get('c2')).toBe(expected[0]);
    expect(countsBy(list, 'customerId').get('c2')).toBe(expected.length);
  });
});

describe('lists that do not change keep their grouping', () => {
  test('answers from the kept grouping equal a scan', () => {
    const list = markUnchanging([obligation('o1'), obligation('o2', { customerId: 'c2' }), obligation('o3')]);
    for (let i = 0; i < 3; i++) expect(itemsWith(list, 'customerId', 'c1').map((o) => o.id)).toEqual(['o1', 'o3']);
    expect(itemsWith(list, 'customerId', 'nobody')).toEqual([]);
    expect(Object.fromEntries(sumsBy(list, 'customerId', 'amountMinor', ['c1', 'c2', 'c3']))).toEqual({ c1: 2000, c2: 1000, c3: 0 });
  });

  test('look-ups, counts and sums are built once and answer as a scan would', () => {
    const list = markUnchanging([obligation('o1'), obligation('o2', { customerId: 'c2' }), obligation('o3'), obligation('o1', { customerId: 'c9' })]);
    const index = indexBy(list, 'id');
    expect(indexBy(list, 'id')).toBe(index);
    expect(index.get('o1')).toBe(list[0]); // the first of equal keys, as `find` answers
    expect(index.get('nobody')).toBeUndefined();
    expect(Object.fromEntries(countsBy(list, 'customerId'))).toEqual({ c1: 2, c2: 1, c9: 1 });
    expect(sumsOfAll(list, 'customerId', 'amountMinor')).toBe(sumsOfAll(list, 'customerId', 'amountMinor'));
    expect(sumsOfAll(list, 'customerId', 'amountMinor').get('c1')).toBe(2000);
  });

  test('a copy of such a list is a list of its own', () => {
    const list = markUnchanging([obligation('o1'), obligation('o2')]);
    for (let i = 0; i < 3; i++) itemsWith(list, 'customerId', 'c1');
    const copy = [...list];
    copy[0] = { ...copy[0]!, customerId: 'c2' };
    expect(itemsWith(copy, 'customerId', 'c1').map((o) => o.id)).toEqual(['o2']);
  });
});
