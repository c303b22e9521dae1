// A customer's balances, one row per currency.
import type { FinancialObligation, PaymentAllocation, PaymentReceived } from '../types';
import { todayUtc } from './dates';
import { itemsWith, sumsBy } from './indexes';

type AllocationLike = Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>;

export interface CustomerBalance {
  currencyCode: string;
  totalObligationsMinor: number;
  totalPaidMinor: number;
  totalRemainingMinor: number;
  totalReceivedMinor: number;
  totalUnallocatedMinor: number;
  totalOverdueMinor: number;
}

/**
 * One balance per currency the customer's obligations (any status) and then
 * payments use, in order of first appearance. Cancelled obligations count for
 * nothing; a currency used only by them gives a row of zeros.
 */
export function computeCustomerBalances(
  customerId: string,
  obligations: readonly FinancialObligation[],
  payments: readonly PaymentReceived[],
  allocations: readonly AllocationLike[],
): CustomerBalance[] {
  const today = todayUtc();
  const ownObligations = itemsWith(obligations, 'customerId', customerId);
  const ownPayments = itemsWith(payments, 'customerId', customerId);

  const codes: string[] = [];
  const seen = new Set<string>();
  for (const row of [...ownObligations, ...ownPayments]) {
    if (!seen.has(row.currencyCode)) {
      seen.add(row.currencyCode);
      codes.push(row.currencyCode);
    }
  }

  const paidTo = sumsBy(allocations, 'obligationId', 'allocatedAmountMinor', ownObligations.map((o) => o.id));
  const paidFrom = sumsBy(allocations, 'paymentId', 'allocatedAmountMinor', ownPayments.map((p) => p.id));

  return codes.map((currencyCode) => {
    let totalObligationsMinor = 0;
    let totalPaidMinor = 0;
    let totalOverdueMinor = 0;
    const counted = new Set<string>();
    for (const obligation of ownObligations) {
      if (obligation.currencyCode !== currencyCode || obligation.status === 'cancelled') continue;
      totalObligationsMinor += obligation.amountMinor;
      const allocated = paidTo.get(obligation.id) ?? 0;
      if (!counted.has(obligation.id)) {
        counted.add(obligation.id);
        totalPaidMinor += allocated;
      }
      if (obligation.dueDate < today && obligation.amountMinor - allocated > 0) {
        totalOverdueMinor += obligation.amountMinor - allocated;
      }
    }

    let totalReceivedMinor = 0;
    let allocatedFromPayments = 0;
    const countedPayments = new Set<string>();
    for (const payment of ownPayments) {
      if (payment.currencyCode !== currencyCode) continue;
      totalReceivedMinor += payment.amountMinor;
      if (!countedPayments.has(payment.id)) {
        countedPayments.add(payment.id);
        allocatedFromPayments += paidFrom.get(payment.id) ?? 0;
      }
    }

    return {
      currencyCode,
      totalObligationsMinor,
      totalPaidMinor,
      totalRemainingMinor: Math.max(0, totalObligationsMinor - totalPaidMinor),
      totalReceivedMinor,
      totalUnallocatedMinor: Math.max(0, totalReceivedMinor - allocatedFromPayments),
      totalOverdueMinor,
    };
  });
}
