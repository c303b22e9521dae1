// How much of an obligation is open, and the automatic allocation of a received
// payment to the customer's open obligations, oldest due date first.
import { allocationId, nextIdTime } from '../ids';
import type { FinancialObligation, PaymentAllocation, PaymentReceived } from '../types';
import { nowIso, todayUtc } from './dates';
import { itemsWith, sumsBy } from './indexes';
import { formatMoney } from './money';

type AllocationLike = Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>;

export interface AllocationResult {
  /** New allocations, not yet written. */
  allocations: PaymentAllocation[];
  auditNotes: string;
}

export const TEXT_ALREADY_ALLOCATED = 'الدفعة موزعة بالكامل مسبقاً.';

function sumAllocated(allocations: readonly AllocationLike[]): number {
  let sum = 0;
  for (const allocation of allocations) sum += Number(allocation.allocatedAmountMinor) || 0;
  return sum;
}

/** Sum allocated to that obligation. */
export function allocatedToObligation(obligationId: string, allocations: readonly AllocationLike[]): number {
  return sumAllocated(itemsWith(allocations, 'obligationId', obligationId));
}

/** Sum allocated from that payment. */
export function allocatedFromPayment(paymentId: string, allocations: readonly AllocationLike[]): number {
  return sumAllocated(itemsWith(allocations, 'paymentId', paymentId));
}

/** The obligation's amount less what is allocated to it, never below 0. */
export function obligationRemaining(
  obligation: Pick<FinancialObligation, 'id' | 'amountMinor'>,
  allocations: readonly AllocationLike[],
): number {
  return Math.max(0, obligation.amountMinor - allocatedToObligation(obligation.id, allocations));
}

/**
 * Plans allocations of what is left of the payment to the same customer's
 * obligations in the same currency (cancelled ones excepted), earliest due date
 * first; equal due dates keep list order.
 */
export function autoAllocatePayment(
  payment: Pick<PaymentReceived, 'id' | 'customerId' | 'currencyCode' | 'amountMinor'>,
  obligations: readonly FinancialObligation[],
  allocations: readonly AllocationLike[],
): AllocationResult {
  const candidates = itemsWith(obligations, 'customerId', payment.customerId)
    .filter((o) => o.currencyCode === payment.currencyCode && o.status !== 'cancelled')
    .map((obligation, position) => ({ obligation, position }))
    .sort((a, b) =>
      a.obligation.dueDate < b.obligation.dueDate ? -1 : a.obligation.dueDate > b.obligation.dueDate ? 1 : a.position - b.position,
    );

  let unallocated = payment.amountMinor - allocatedFromPayment(payment.id, allocations);
  if (unallocated <= 0) return { allocations: [], auditNotes: TEXT_ALREADY_ALLOCATED };

  // What is allocated to each candidate already, plus what this run plans.
  const allocated = sumsBy(allocations, 'obligationId', 'allocatedAmountMinor', candidates.map((c) => c.obligation.id));
  const planned: PaymentAllocation[] = [];
  const time = nextIdTime();
  const today = todayUtc();
  const now = nowIso();
  for (const { obligation } of candidates) {
    if (unallocated <= 0) break;
    const remaining = obligation.amountMinor - (allocated.get(obligation.id) ?? 0);
    if (remaining <= 0) continue;
    const amount = Math.min(unallocated, remaining);
    planned.push({
      id: allocationId(payment.id, obligation.id, time, planned.length),
      paymentId: payment.id,
      obligationId: obligation.id,
      allocatedAmountMinor: amount,
      allocationDate: today,
      createdAt: now,
    });
    allocated.set(obligation.id, (allocated.get(obligation.id) ?? 0) + amount);
    unallocated -= amount;
  }

  const auditNotes =
    `توزيع تلقائي للدفعة ${payment.id} بقيمة ${formatMoney(payment.amountMinor, payment.currencyCode)}` +
    `. تم التوزيع على ${planned.length} مستحقات بنجاح. المتبقي غير الموزع: ` +
    `${formatMoney(unallocated, payment.currencyCode)}.`;
  return { allocations: planned, auditNotes };
}
