import { describe, expect, test } from 'vitest';
import { allocation, instance, obligation, service } from '../testing/records';
import type { FinancialObligation, NotificationInstance } from '../types';
import { obligationOwes, staleReminders } from './reminderUpkeep';

const debt = (extra: Partial<FinancialObligation>) => obligation('o1', { amountMinor: 1000, status: 'pending', ...extra });
const aboutDebt = (extra: Partial<NotificationInstance> = {}) =>
  instance('ob-o1-due-2025-03-01', { id: 'n1', entityType: 'financial_obligation', entityId: 'o1', dueDate: '2025-03-01', ...extra });
const aboutService = (dueDate: string, extra: Partial<NotificationInstance> = {}) =>
  instance(`srv-s1-end-${dueDate}`, { id: 'n2', entityType: 'customer_service', entityId: 's1', dueDate, ...extra });

function stale(instances: NotificationInstance[], obligations: FinancialObligation[], allocations = [allocation('p1', 'o1', 0)], services = [service('s1', { endDate: '2025-06-30' })], billed: Record<string, string> = {}) {
  return staleReminders(instances, {
    customerServices: services,
    financialObligations: obligations,
    paymentAllocations: allocations,
    billedUntil: (id) => billed[id],
  });
}

describe('reminders of debts', () => {
  test.each<[string, Partial<FinancialObligation>, number, string | null]>([
    ['still owed', {}, 0, null],
    ['partly paid', { status: 'partially_paid' }, 400, null],
    ['paid in full by allocations, status not yet moved', {}, 1000, 'settled'],
    ['marked paid', { status: 'paid' }, 0, 'settled'],
    ['waived', { status: 'cancelled' }, 0, 'waived'],
    ['over-allocated', { status: 'partially_paid' }, 1200, 'settled'],
  ])('%s', (_name, extra, allocated, reason) => {
    const result = stale([aboutDebt()], [debt(extra)], [allocation('p1', 'o1', allocated)]);
    expect(result).toEqual(reason ? [{ id: 'n1', reason }] : []);
    expect(obligationOwes(debt(extra), [allocation('p1', 'o1', allocated)])).toBe(reason === null);
  });

  test('archived reminders and reminders of vanished records are left alone', () => {
    expect(stale([aboutDebt({ status: 'completed' }), aboutDebt({ status: 'cancelled' })], [debt({ status: 'paid' })])).toEqual([]);
    expect(stale([aboutDebt()], [])).toEqual([]);
  });
});

describe('reminders of subscriptions', () => {
  test.each<[string, string, Record<string, string>, boolean]>([
    ['nothing changed', '2025-06-30', {}, false],
    ['renewed: a later end date', '2025-05-31', {}, true],
    ['billed beyond the date reminded of', '2025-06-30', { s1: '2025-07-15' }, true],
    ['billed, but not beyond the end', '2025-06-30', { s1: '2025-06-15' }, false],
  ])('%s', (_name, remindedOf, billed, closed) => {
    expect(stale([aboutService(remindedOf)], [], undefined, undefined, billed)).toEqual(closed ? [{ id: 'n2', reason: 'renewed' }] : []);
  });

  test('a subscription without an end date keeps its reminder', () => {
    expect(stale([aboutService('2025-01-01')], [], undefined, [service('s1', { endDate: null })], { s1: '2026-01-01' })).toEqual([]);
  });
});
