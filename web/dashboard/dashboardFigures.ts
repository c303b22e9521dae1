// The dashboard's figures, computed from the store's lists alone: counters,
// what is owed both ways and the cash of the last 30 days, per currency.
import { todayUtc, utcMidnight } from '../data/rules';
import { billingByService, effectiveEndDate } from '../data/rules/billedUntil';
import { keptWith, sumsOfAll } from '../data/rules/indexes';
import type {
  CompanyPayable,
  Customer,
  CustomerService,
  FinancialObligation,
  PaymentAllocation,
  PaymentMade,
  PaymentReceived,
  ServiceCycle,
  ServiceDefinition,
  Task,
} from '../data/types';

const MS_PER_DAY = 86_400_000;
const WINDOW_MS = 30 * MS_PER_DAY;

export interface DashboardInput {
  customers: readonly Pick<Customer, 'status'>[];
  customerServices: readonly Pick<CustomerService, 'id' | 'serviceDefinitionId' | 'status' | 'endDate'>[];
  tasks: readonly Pick<Task, 'status' | 'dueDate'>[];
  financialObligations: readonly FinancialObligation[];
  serviceDefinitions: readonly ServiceDefinition[];
  serviceCycles: readonly Pick<ServiceCycle, 'id' | 'endDate'>[];
  paymentAllocations: readonly Pick<PaymentAllocation, 'obligationId' | 'allocatedAmountMinor'>[];
  companyPayables: readonly Pick<CompanyPayable, 'id' | 'status' | 'amountMinor' | 'currencyCode'>[];
  paymentsMade: readonly Pick<PaymentMade, 'payableId' | 'amountMinor' | 'currencyCode' | 'paymentDate'>[];
  paymentsReceived: readonly Pick<PaymentReceived, 'amountMinor' | 'currencyCode' | 'paymentDate'>[];
}

/** Minor units per currency code. */
export type PerCurrency = Record<string, number>;

export interface DashboardFigures {
  activeCustomers: number;
  activeServices: number;
  endingSoon: number;
  expired: number;
  overdueTasks: number;
  receivable: PerCurrency;
  payable: PerCurrency;
  cashIn: PerCurrency;
  cashOut: PerCurrency;
}

const RUNNING_SERVICE = new Set<unknown>(['active', 'in_progress']);
const CLOSED_TASK = new Set<unknown>(['completed', 'cancelled']);
const SETTLED = new Set<unknown>(['paid', 'cancelled']);

function add(totals: PerCurrency, code: string, amount: number): void {
  totals[code] = (totals[code] ?? 0) + amount;
}

/** Open amounts (amount less what covers it), only positive ones, per currency. */
function openTotals<R extends { id: string; status?: unknown; amountMinor: number; currencyCode: string }>(
  rows: readonly R[],
  covered: ReadonlyMap<unknown, number>,
): PerCurrency {
  const totals: PerCurrency = {};
  for (const row of rows) {
    if (SETTLED.has(row.status)) continue;
    const open = (Number(row.amountMinor) || 0) - (covered.get(row.id) ?? 0);
    if (open > 0) add(totals, row.currencyCode, open);
  }
  return totals;
}

function cashSince(rows: readonly { amountMinor: number; currencyCode: string; paymentDate: string }[], since: number): PerCurrency {
  const totals: PerCurrency = {};
  for (const row of rows) {
    const day = utcMidnight(row.paymentDate);
    if (!Number.isNaN(day) && day >= since) add(totals, row.currencyCode, Number(row.amountMinor) || 0);
  }
  return totals;
}

export function computeDashboardFigures(input: DashboardInput, now: number = Date.now()): DashboardFigures {
  const today = todayUtc();
  const horizon = new Date(now + WINDOW_MS).toISOString().slice(0, 10);

  let activeServices = 0;
  let endingSoon = 0;
  let expired = 0;
  // A service ends on the later of its end date and what is billed for it.
  const billing = billingByService(input);
  for (const service of input.customerServices) {
    if (service.status === 'expired') {
      expired += 1;
      continue;
    }
    if (!RUNNING_SERVICE.has(service.status)) continue;
    activeServices += 1;
    const end = effectiveEndDate(service, billing.get(service.id)?.billedUntil);
    if (end === '') continue;
    // Nothing writes the status "expired": a running service past its end is expired too.
    if (end < today) expired += 1;
    else if (end <= horizon) endingSoon += 1;
  }

  const allocated = sumsOfAll(input.paymentAllocations, 'obligationId', 'allocatedAmountMinor');
  const paidOut = sumsOfAll(input.paymentsMade, 'payableId', 'amountMinor');

  return {
    activeCustomers: input.customers.filter((c) => c.status === 'active').length,
    activeServices,
    endingSoon,
    expired,
    overdueTasks: input.tasks.filter((t) => !CLOSED_TASK.has(t.status) && (t.dueDate ?? '') !== '' && t.dueDate < today).length,
    receivable: openTotals(input.financialObligations, allocated),
    payable: openTotals(input.companyPayables, paidOut),
    cashIn: cashSince(input.paymentsReceived, now - WINDOW_MS),
    cashOut: cashSince(input.paymentsMade, now - WINDOW_MS),
  };
}

const MS_PER_DAY_EXACT = 86_400_000;

/**
 * The figures, worked out once per set of lists and UTC day (kept with the
 * store's lists): every date they compare is a whole day, so within a day they
 * change only with the lists. Drawn at the very millisecond of midnight they
 * are worked out afresh, as that instant's cash window is a day wider.
 */
export function dashboardFiguresOf(input: DashboardInput, now: number = Date.now()): DashboardFigures {
  if (now % MS_PER_DAY_EXACT === 0) return computeDashboardFigures(input, now);
  const others = [
    input.customers,
    input.customerServices,
    input.tasks,
    input.serviceDefinitions,
    input.serviceCycles,
    input.paymentAllocations,
    input.companyPayables,
    input.paymentsMade,
    input.paymentsReceived,
    Math.floor(now / MS_PER_DAY_EXACT),
  ];
  return keptWith(input.financialObligations, 'dashboard-figures', others, () => computeDashboardFigures(input, now));
}
