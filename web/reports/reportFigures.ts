// The four reports' arithmetic, in one report currency. Every total is the sum
// of the rows it closes, each row converted once at the rate it stored, so a
// printed page always adds up.
import {
  buildAgingRows,
  convertAmount,
  type AgingRow,
  type CurrencyList,
} from '../data/rules';
import { billingByService, effectiveEndDate } from '../data/rules/billedUntil';
import { itemsWith, keptWith, sumsOfAll } from '../data/rules/indexes';
import {
  AGING_BUCKETS,
  type AgingBucket,
  type Customer,
  type CustomerService,
  type FinancialObligation,
  type PaymentAllocation,
  type PaymentMade,
  type PaymentReceived,
  type ServiceCycle,
  type ServiceDefinition,
} from '../data/types';

type MoneyRow = { amountMinor: number; currencyCode: string; exchangeRate?: number | null };
type AllocationLike = Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>;

/** A stored amount in the report currency, at the rate its row stored. */
export function inReportCurrency(row: MoneyRow, code: string, currencies: CurrencyList): number {
  return convertAmount(Number(row.amountMinor) || 0, row.currencyCode, code, row.exchangeRate, currencies);
}

// ------------------------------------------------------------ profit and loss

export interface CurrencyBreakdown {
  currencyCode: string;
  receivedMinor: number;
  paidMinor: number;
}

export interface ProfitAndLoss {
  revenues: number;
  expenses: number;
  net: number;
  uncollected: number;
  /** Currencies of the payments received, in order of first appearance. */
  perCurrency: CurrencyBreakdown[];
}

export function profitAndLoss(
  input: {
    paymentsReceived: readonly PaymentReceived[];
    paymentsMade: readonly PaymentMade[];
    financialObligations: readonly FinancialObligation[];
    paymentAllocations: readonly AllocationLike[];
  },
  code: string,
  currencies: CurrencyList,
): ProfitAndLoss {
  let revenues = 0;
  let expenses = 0;
  for (const p of input.paymentsReceived) revenues += inReportCurrency(p, code, currencies);
  for (const p of input.paymentsMade) expenses += inReportCurrency(p, code, currencies);

  const allocated = sumsOfAll(input.paymentAllocations, 'obligationId', 'allocatedAmountMinor');
  let uncollected = 0;
  for (const o of input.financialObligations) {
    if (o.status === 'paid' || o.status === 'cancelled') continue;
    const open = (Number(o.amountMinor) || 0) - (allocated.get(o.id) ?? 0);
    if (open > 0) uncollected += inReportCurrency({ ...o, amountMinor: open }, code, currencies);
  }

  const breakdown = new Map<string, CurrencyBreakdown>();
  for (const p of input.paymentsReceived) {
    const entry = breakdown.get(p.currencyCode) ?? { currencyCode: p.currencyCode, receivedMinor: 0, paidMinor: 0 };
    entry.receivedMinor += Number(p.amountMinor) || 0;
    breakdown.set(p.currencyCode, entry);
  }
  for (const p of input.paymentsMade) {
    const entry = breakdown.get(p.currencyCode);
    if (entry) entry.paidMinor += Number(p.amountMinor) || 0;
  }
  return { revenues, expenses, net: revenues - expenses, uncollected, perCurrency: [...breakdown.values()] };
}

// -------------------------------------------------------- customer statement

export interface StatementEntry {
  date: string;
  kind: 'obligation' | 'payment';
  text: string;
  /** In the report currency, at the row's stored rate. */
  amount: number;
}

export interface Statement {
  entries: StatementEntry[];
  /**
   * The sum of the entries as printed: what was billed less what was paid, each
   * at its stored rate. Below 0 the customer paid more than was billed: a credit.
   */
  balance: number;
}

export function customerStatement(
  customerId: string,
  input: {
    financialObligations: readonly FinancialObligation[];
    paymentsReceived: readonly PaymentReceived[];
    paymentAllocations: readonly AllocationLike[];
  },
  code: string,
  currencies: CurrencyList,
): Statement {
  // The customer's own rows through the lists' groupings: choosing another customer does not scan them again.
  const obligations = itemsWith(input.financialObligations, 'customerId', customerId).filter((o) => o.status !== 'cancelled');
  const payments = itemsWith(input.paymentsReceived, 'customerId', customerId);
  const entries: StatementEntry[] = [
    ...obligations.map((o) => ({ date: o.issueDate ?? '', kind: 'obligation' as const, text: o.description, amount: inReportCurrency(o, code, currencies) })),
    ...payments.map((p) => ({
      date: p.paymentDate ?? '',
      kind: 'payment' as const,
      text: `دفعة مقبوضة [${p.paymentMethod === 'cash' ? 'كاش' : 'حوالة'}]`,
      amount: inReportCurrency(p, code, currencies),
    })),
  ];
  // Stable: on equal dates obligations (listed first) stay before payments.
  entries.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));

  // The closing balance is its rows added up, so a printed statement always adds up.
  let balance = 0;
  for (const entry of entries) balance += entry.kind === 'obligation' ? entry.amount : -entry.amount;
  return { entries, balance };
}

// ------------------------------------------------------------------ forecast

export interface ForecastMonth {
  year: number;
  /** 1 to 12. */
  month: number;
  contracts: number;
  estimate: number;
}

/**
 * The six calendar months from the current one, local time. A contract renews
 * on the later of its end date and its billed-until date: a renewal already
 * invoiced is not expected again.
 */
export function forecast(
  input: {
    customerServices: readonly CustomerService[];
    financialObligations: readonly FinancialObligation[];
    serviceDefinitions: readonly ServiceDefinition[];
    serviceCycles: readonly Pick<ServiceCycle, 'id' | 'endDate'>[];
  },
  code: string,
  currencies: CurrencyList,
  now: Date = new Date(),
): ForecastMonth[] {
  const billing = billingByService(input);
  const latestByService = new Map<string, FinancialObligation>();
  for (const o of input.financialObligations) {
    if (o.status === 'cancelled' || !o.customerServiceId) continue;
    const held = latestByService.get(o.customerServiceId);
    if (!held || (o.dueDate ?? '') > (held.dueDate ?? '')) latestByService.set(o.customerServiceId, o);
  }
  const months: ForecastMonth[] = [];
  for (let i = 0; i < 6; i++) {
    const first = new Date(now.getFullYear(), now.getMonth() + i, 1);
    const year = first.getFullYear();
    const month = first.getMonth() + 1;
    const prefix = `${year}-${String(month).padStart(2, '0')}`;
    let contracts = 0;
    let estimate = 0;
    for (const s of input.customerServices) {
      if (s.status !== 'active') continue;
      const end = effectiveEndDate(s, billing.get(s.id)?.billedUntil);
      if (!end || end.slice(0, 7) !== prefix) continue;
      contracts += 1;
      const latest = latestByService.get(s.id);
      if (latest) estimate += inReportCurrency(latest, code, currencies);
    }
    months.push({ year, month, contracts, estimate });
  }
  return months;
}

/** "<month name> <year>" as the Arabic (Syria) locale writes them. */
export function forecastMonthLabel(year: number, month: number): string {
  return new Date(year, month - 1, 1).toLocaleDateString('ar-SY', { month: 'long', year: 'numeric' });
}

// --------------------------------------------------------------------- aging

export interface AgingReportRow extends AgingRow {
  converted: number;
}

export interface AgingGroup {
  customerId: string;
  customerName: string;
  phone: string;
  rows: AgingReportRow[];
  total: number;
  worstDays: number;
}

export interface AgingReport {
  buckets: Array<{ bucket: AgingBucket; count: number; total: number }>;
  groups: AgingGroup[];
  rowCount: number;
  total: number;
}

export function agingReport(
  input: {
    financialObligations: readonly FinancialObligation[];
    paymentAllocations: readonly AllocationLike[];
    customers: readonly Customer[];
  },
  code: string,
  currencies: CurrencyList,
): AgingReport {
  const rows: AgingReportRow[] = buildAgingRows(input.financialObligations, input.paymentAllocations, input.customers).map((row) => ({
    ...row,
    converted: inReportCurrency(row, code, currencies),
  }));

  const buckets = AGING_BUCKETS.map((bucket) => ({ bucket, count: 0, total: 0 }));
  const byBucket = new Map(buckets.map((entry) => [entry.bucket, entry]));
  const groups = new Map<string, AgingGroup>();
  const customersById = new Map(input.customers.map((c) => [c.id, c]));
  let total = 0;
  for (const row of rows) {
    const entry = byBucket.get(row.bucket)!;
    entry.count += 1;
    entry.total += row.converted;
    total += row.converted;
    let group = groups.get(row.customerId);
    if (!group) {
      const c = customersById.get(row.customerId);
      const phone = c?.whatsappNumber || c?.mobile || c?.secondaryPhone || '';
      group = { customerId: row.customerId, customerName: row.customerName, phone, rows: [], total: 0, worstDays: 0 };
      groups.set(row.customerId, group);
    }
    group.rows.push(row);
    group.total += row.converted;
    group.worstDays = Math.max(group.worstDays, row.daysOverdue);
  }
  const ordered = [...groups.values()].sort((a, b) => b.worstDays - a.worstDays || b.total - a.total);
  return { buckets, groups: ordered, rowCount: rows.length, total };
}

// ------------------------------------------------------- kept with the lists

// A report drawn again over the same lists (the tab opened again, another
// report and back) answers what was worked out before; the dated ones only
// within the day (the forecast: the local day) they were worked out on.
const MS_PER_DAY = 86_400_000;

type ProfitAndLossInput = Parameters<typeof profitAndLoss>[0];
type AgingInput = Parameters<typeof agingReport>[0];
type ForecastInput = Parameters<typeof forecast>[0];

export function profitAndLossOf(input: ProfitAndLossInput, code: string, currencies: CurrencyList): ProfitAndLoss {
  const others = [input.paymentsMade, input.financialObligations, input.paymentAllocations, currencies];
  return keptWith(input.paymentsReceived, `profit-and-loss:${code}`, others, () => profitAndLoss(input, code, currencies));
}

export function agingReportOf(input: AgingInput, code: string, currencies: CurrencyList, now: number = Date.now()): AgingReport {
  const others = [input.paymentAllocations, input.customers, currencies, Math.floor(now / MS_PER_DAY)];
  return keptWith(input.financialObligations, `aging:${code}`, others, () => agingReport(input, code, currencies));
}

export function forecastOf(input: ForecastInput, code: string, currencies: CurrencyList, now: Date = new Date()): ForecastMonth[] {
  const others = [input.financialObligations, input.serviceDefinitions, input.serviceCycles, currencies, now.toDateString()];
  return keptWith(input.customerServices, `forecast:${code}`, others, () => forecast(input, code, currencies, now));
}
