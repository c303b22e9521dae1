// The periodic billing run: for every renewable subscription on a recurring
// service, the invoices of the periods after the last one billed. Pure: it reads
// the lists it is given and writes nothing; the finance page stores the result.
import { recurringObligationId, nextIdTime } from '../data/ids';
import { billingByService, isCalendarDate, nextPeriods } from '../data/rules/billedUntil';
import { todayUtc, utcMidnight } from '../data/rules/dates';
import { listRateOf } from '../data/rules/money';
import {
  isTrue,
  type Currency,
  type CustomerService,
  type FinancialObligation,
  type ServiceCycle,
  type ServiceDefinition,
} from '../data/types';

export interface PeriodicRunOptions {
  /** The current time; ids and timestamps come from it. */
  now?: Date;
  /** The UTC calendar date periods must have begun by (YYYY-MM-DD); today when absent. */
  today?: string;
  /** The millisecond part of the new ids; the shared id clock when absent. */
  idTime?: number;
}

export interface PeriodicRunInput {
  customerServices: readonly CustomerService[];
  serviceDefinitions: readonly ServiceDefinition[];
  financialObligations: readonly FinancialObligation[];
  serviceCycles: readonly ServiceCycle[];
  currencies: readonly Currency[];
}

export interface PeriodicRun {
  /** New obligations, in the order of the services and, within one, of the cycle. */
  invoices: FinancialObligation[];
  /** Subscriptions left out because the due date of their last invoice cannot be read. */
  skippedUnreadable: number;
  /** Subscriptions left out because their currency has no rate, neither on the last invoice nor in the list. */
  skippedNoRate: number;
}

const ELIGIBLE_STATUSES: ReadonlySet<unknown> = new Set(['active', 'in_progress']);

const monthYear = new Intl.DateTimeFormat('ar-SY', { month: 'long', year: 'numeric', timeZone: 'UTC' });
// Formatting is the costliest step of a large run, and a run names few distinct months.
const monthLabels = new Map<string, string>();

/** "<long month> <year>" of a date as the Arabic (Syria) locale writes it, on the UTC calendar. */
export function billingMonthLabel(date: string): string {
  const month = date.slice(0, 7);
  let label = monthLabels.get(month);
  if (label === undefined) {
    label = monthYear.format(new Date(utcMidnight(`${month}-01`)));
    monthLabels.set(month, label);
  }
  return label;
}

function isRecurringDefinition(definition: ServiceDefinition | undefined): definition is ServiceDefinition {
  return !!definition && (definition.billingType === 'recurring' || definition.deliveryType === 'recurring');
}

/** The rate an invoice copies: its template's, else 1 for US dollars, else the currency's listed rate. */
function invoiceRate(template: FinancialObligation, currencies: readonly Currency[]): number | undefined {
  const stored = template.exchangeRate;
  if (typeof stored === 'number' && Number.isFinite(stored) && stored > 0) return stored;
  if (template.currencyCode === 'USD') return 1;
  return currencies.length > 0 ? listRateOf(currencies, template.currencyCode) : undefined;
}

/**
 * The next `cycleCount` invoices of each eligible subscription whose periods
 * have begun. Billing goes on from the subscription's billed-until date (or
 * its reactivation day when that is later); the template (amount, currency,
 * rate) is its unwaived obligation with the latest due date.
 */
export function generatePeriodicInvoices(input: PeriodicRunInput, cycleCount = 1, options: PeriodicRunOptions = {}): PeriodicRun {
  const count = Number.isInteger(cycleCount) && cycleCount > 0 ? cycleCount : 1;
  const now = options.now ?? new Date();
  const stamp = now.toISOString();
  const today = options.today ?? todayUtc();
  const idTime = options.idTime ?? nextIdTime();

  const definitionsById = new Map<string, ServiceDefinition>();
  for (const definition of input.serviceDefinitions) if (!definitionsById.has(definition.id)) definitionsById.set(definition.id, definition);
  const billing = billingByService(input);

  const invoices: FinancialObligation[] = [];
  let skippedUnreadable = 0;
  let skippedNoRate = 0;
  for (const service of input.customerServices) {
    if (!ELIGIBLE_STATUSES.has(service.status) || !isTrue(service.renewable)) continue;
    if (!isRecurringDefinition(definitionsById.get(service.serviceDefinitionId))) continue;
    const state = billing.get(service.id);
    const template = state?.template;
    if (!state || !template) continue;
    if (!isCalendarDate(template.dueDate)) {
      skippedUnreadable += 1;
      continue;
    }
    const periods = nextPeriods(state, state.period, count, service.reactivationDate).filter((p) => p.issueDate <= today);
    if (periods.length === 0) continue;
    const rate = invoiceRate(template, input.currencies);
    if (rate === undefined) {
      skippedNoRate += 1;
      continue;
    }
    periods.forEach(({ issueDate, dueDate }, index) => {
      const k = index + 1;
      invoices.push({
        id: recurringObligationId(service.id, k, idTime),
        customerId: service.customerId,
        customerServiceId: service.id,
        type: 'recurring',
        description: `تجديد دوري: ${service.title} - دورة ${billingMonthLabel(dueDate)}`,
        amountMinor: template.amountMinor,
        currencyCode: template.currencyCode,
        exchangeRate: rate,
        issueDate,
        dueDate,
        status: 'pending',
        notes: `فاتورة مولّدة تلقائياً — دورة ${k}/${count}`,
        createdAt: stamp,
        updatedAt: stamp,
      });
    });
  }
  return { invoices, skippedUnreadable, skippedNoRate };
}
