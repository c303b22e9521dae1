// Aging of receivables: each open obligation with its open remainder, how long
// it is overdue and its bucket.
import type { AgingBucket, Customer, FinancialObligation, PaymentAllocation } from '../types';
import { AGING_BUCKETS } from '../types';
import { sumsOfAll } from './indexes';
import { todayUtc, utcMidnight } from './dates';

type AllocationLike = Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>;

export interface AgingRow {
  customerId: string;
  customerName: string;
  obligationId: string;
  description: string;
  currencyCode: string;
  /** The open remainder, not the full amount. */
  amountMinor: number;
  exchangeRate: number | null | undefined;
  dueDate: string;
  daysOverdue: number;
  bucket: AgingBucket;
}

export interface AgingBucketSummary {
  count: number;
  byCurrency: Record<string, number>;
}

export type AgingSummary = Record<AgingBucket, AgingBucketSummary>;

const MS_PER_DAY = 86_400_000;

function bucketFor(dueDate: string, today: string, days: number): AgingBucket {
  if (dueDate >= today) return 'current';
  if (days <= 30) return '1_30';
  if (days <= 60) return '31_60';
  if (days <= 90) return '61_90';
  return '90_plus';
}

/** Open obligations (not cancelled or paid, remainder above 0), most overdue first. */
export function buildAgingRows(
  obligations: readonly FinancialObligation[],
  allocations: readonly AllocationLike[],
  customers: readonly Pick<Customer, 'id' | 'name'>[],
): AgingRow[] {
  const today = todayUtc();
  const now = Date.now();
  const names = new Map<string, string>();
  for (const customer of customers) if (!names.has(customer.id)) names.set(customer.id, customer.name);

  const sums = sumsOfAll(allocations, 'obligationId', 'allocatedAmountMinor');
  const allocatedTo = (id: string): number => sums.get(id) ?? 0;
  // Due dates repeat (monthly invoices): each is read once.
  const daysByDueDate = new Map<string, number>();

  const rows: AgingRow[] = [];
  for (const obligation of obligations) {
    if (obligation.status === 'cancelled' || obligation.status === 'paid') continue;
    const remaining = Math.max(0, obligation.amountMinor - allocatedTo(obligation.id));
    if (remaining <= 0) continue;
    let days = daysByDueDate.get(obligation.dueDate);
    if (days === undefined) {
      const measured = Math.floor((now - utcMidnight(obligation.dueDate)) / MS_PER_DAY);
      // An unreadable due date counts as 0 days.
      days = Number.isNaN(measured) ? 0 : measured;
      daysByDueDate.set(obligation.dueDate, days);
    }
    rows.push({
      customerId: obligation.customerId,
      customerName: names.get(obligation.customerId) ?? '---',
      obligationId: obligation.id,
      description: obligation.description,
      currencyCode: obligation.currencyCode,
      amountMinor: remaining,
      exchangeRate: obligation.exchangeRate,
      dueDate: obligation.dueDate,
      daysOverdue: Math.max(0, days),
      bucket: bucketFor(obligation.dueDate, today, days),
    });
  }
  return byDaysOverdueDescending(rows);
}

/** Largest first; equal days keep list order (a counting sort over the days). */
function byDaysOverdueDescending(rows: AgingRow[]): AgingRow[] {
  let most = 0;
  for (const row of rows) if (row.daysOverdue > most) most = row.daysOverdue;
  if (most > rows.length * 4 + 1024) return rows.sort((a, b) => b.daysOverdue - a.daysOverdue);
  const starts = new Array<number>(most + 2).fill(0);
  for (const row of rows) starts[most - row.daysOverdue + 1]! += 1;
  for (let i = 1; i < starts.length; i++) starts[i]! += starts[i - 1]!;
  const sorted = new Array<AgingRow>(rows.length);
  for (const row of rows) sorted[starts[most - row.daysOverdue]!++] = row;
  return sorted;
}

/** Count and per-currency sums of each of the five buckets (all present, even when empty). */
export function summarizeAging(rows: readonly AgingRow[]): AgingSummary {
  const summary = Object.fromEntries(
    AGING_BUCKETS.map((bucket) => [bucket, { count: 0, byCurrency: {} as Record<string, number> }]),
  ) as AgingSummary;
  for (const row of rows) {
    const entry = summary[row.bucket];
    entry.count += 1;
    entry.byCurrency[row.currencyCode] = (entry.byCurrency[row.currencyCode] ?? 0) + row.amountMinor;
  }
  return summary;
}
