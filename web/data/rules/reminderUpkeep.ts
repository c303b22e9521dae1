// Reminders whose reason has gone: a debt since paid in full or waived, a
// subscription since renewed or billed beyond the date it was reminded of.
// The scan archives them (as skipped reminders are), so nobody is asked to pay
// for nothing and the archive still shows them.
import type { CustomerService, FinancialObligation, NotificationInstance, PaymentAllocation } from '../types';
import { obligationRemaining } from './allocation';
import { effectiveEndDate } from './billedUntil';
import { indexBy } from './indexes';

type AllocationLike = Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>;

export type ClosingReason = 'settled' | 'waived' | 'renewed';

export interface StaleReminder {
  id: string;
  reason: ClosingReason;
}

/** Whether an obligation still asks for money: not waived, not paid, something left to pay. */
export function obligationOwes(obligation: FinancialObligation, allocations: readonly AllocationLike[]): boolean {
  if (obligation.status === 'cancelled' || obligation.status === 'paid') return false;
  return obligationRemaining(obligation, allocations) > 0;
}

/** The open reminders (status new) to archive, and why; reminders of records that are gone are left alone. */
export function staleReminders(
  instances: readonly NotificationInstance[],
  lists: {
    customerServices: readonly Pick<CustomerService, 'id' | 'endDate'>[];
    financialObligations: readonly FinancialObligation[];
    paymentAllocations: readonly AllocationLike[];
    /** Billed-until date by subscription id. */
    billedUntil: (serviceId: string) => string | undefined;
  },
): StaleReminder[] {
  const open = instances.filter((instance) => instance.status === 'new');
  if (open.length === 0) return [];
  const obligations = indexBy(lists.financialObligations, 'id');
  const services = indexBy(lists.customerServices, 'id');
  const stale: StaleReminder[] = [];
  for (const instance of open) {
    if (instance.entityType === 'financial_obligation') {
      const obligation = obligations.get(instance.entityId);
      if (!obligation || obligationOwes(obligation, lists.paymentAllocations)) continue;
      stale.push({ id: instance.id, reason: obligation.status === 'cancelled' ? 'waived' : 'settled' });
    } else if (instance.entityType === 'customer_service') {
      const service = services.get(instance.entityId);
      if (!service) continue;
      const end = effectiveEndDate(service, lists.billedUntil(service.id));
      // The reminder was about the end it had then; a later end means renewed or billed on.
      if (end !== '' && typeof instance.dueDate === 'string' && end > instance.dueDate) stale.push({ id: instance.id, reason: 'renewed' });
    }
  }
  return stale;
}

/** The audit note of an archived reminder. */
export function closingNote(reason: ClosingReason): string {
  switch (reason) {
    case 'settled':
      return 'أرشفة تلقائية للتنبيه: المستحق مسدد بالكامل';
    case 'waived':
      return 'أرشفة تلقائية للتنبيه: المستحق معفى / ملغي';
    case 'renewed':
      return 'أرشفة تلقائية للتنبيه: الاشتراك جُدد أو فُوتر بعد تاريخ التنبيه';
  }
}
