// The periodic billing run: for every renewable subscription on a recurring
// service, the invoices of the periods after the last one billed. Pure: it reads
// the lists it is given and writes nothing; the finance page stores the result.
import { recurringObligationId, nextIdTime } from '../data/ids';
import { todayUtc, utcMidnight } from '../data/rules/dates';
import { addDuration } from '../data/rules/duration';
import { isTrue, type CustomerService, type FinancialObligation, type ServiceDefinition } from '../data/types';

export interface PeriodicRunOptions {
  /** The current time; ids and timestamps come from it. */
  now?: Date;
  /** The UTC calendar date periods must have begun by (YYYY-MM-DD); today when absent. */
  today?: string;
  /** The millisecond part of the new ids; the shared id clock when absent. */
  idTime?: number;
}

export interface PeriodicRun {
  /** New obligations, in the order of the services and, within one, of the cycle. */
  invoices: FinancialObligation[];
  /** Subscriptions left out because the due date of their last invoice cannot be read. */
  skippedUnreadable: number;
}

interface Period {
  value: number;
  unit: string;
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

function periodOf(definition: ServiceDefinition): Period {
  const value = Number(definition.defaultDurationValue);
  return {
    value: Number.isFinite(value) && value > 0 ? value : 1,
    unit: definition.defaultDurationUnit ? String(definition.defaultDurationUnit) : 'month',
  };
}

function isRecurringDefinition(definition: ServiceDefinition | undefined): definition is ServiceDefinition {
  return !!definition && (definition.billingType === 'recurring' || definition.deliveryType === 'recurring');
}

function readable(date: unknown): date is string {
  return typeof date === 'string' && !Number.isNaN(utcMidnight(date)) && !date.includes('T');
}

/**
 * The end of the period an obligation bills. Most are due at the end of their
 * period; one due on (or before) the day it was issued is billed in advance, so
 * its period runs one length past its due date.
 */
function periodEnd(obligation: FinancialObligation, period: Period): string {
  const due = obligation.dueDate;
  if (readable(obligation.issueDate) && due <= obligation.issueDate) return addDuration(due, period.value, period.unit);
  return due;
}

/**
 * The next `cycleCount` invoices of each eligible subscription whose periods
 * have begun. The template (amount, currency, rate) is the subscription's
 * unwaived obligation with the latest due date; billing resumes after the
 * latest period billed by an unwaived obligation or a waived recurring one.
 * Cycle k is due k periods after that base, counted from the base each time,
 * and a cycle whose due date already has a recurring obligation is skipped.
 */
export function generatePeriodicInvoices(
  services: readonly CustomerService[],
  definitions: readonly ServiceDefinition[],
  obligations: readonly FinancialObligation[],
  cycleCount = 1,
  options: PeriodicRunOptions = {},
): PeriodicRun {
  const count = Number.isInteger(cycleCount) && cycleCount > 0 ? cycleCount : 1;
  const now = options.now ?? new Date();
  const stamp = now.toISOString();
  const today = options.today ?? todayUtc();
  const idTime = options.idTime ?? nextIdTime();

  const definitionsById = new Map<string, ServiceDefinition>();
  for (const definition of definitions) if (!definitionsById.has(definition.id)) definitionsById.set(definition.id, definition);
  const byService = new Map<string, FinancialObligation[]>();
  for (const obligation of obligations) {
    const key = obligation.customerServiceId;
    if (!key) continue;
    const list = byService.get(key);
    if (list) list.push(obligation);
    else byService.set(key, [obligation]);
  }

  const invoices: FinancialObligation[] = [];
  let skippedUnreadable = 0;
  for (const service of services) {
    if (!ELIGIBLE_STATUSES.has(service.status) || !isTrue(service.renewable)) continue;
    const definition = definitionsById.get(service.serviceDefinitionId);
    if (!isRecurringDefinition(definition)) continue;
    const own = byService.get(service.id) ?? [];

    let template: FinancialObligation | undefined;
    for (const obligation of own) {
      if (obligation.status === 'cancelled') continue;
      if (!template || String(obligation.dueDate ?? '') > String(template.dueDate ?? '')) template = obligation;
    }
    if (!template) continue;
    if (!readable(template.dueDate)) {
      skippedUnreadable += 1;
      continue;
    }

    const period = periodOf(definition);
    let base = '';
    const billedDueDates = new Set<string>();
    for (const obligation of own) {
      const waived = obligation.status === 'cancelled';
      if (obligation.type === 'recurring' && readable(obligation.dueDate)) billedDueDates.add(obligation.dueDate);
      if ((waived && obligation.type !== 'recurring') || !readable(obligation.dueDate)) continue;
      const end = periodEnd(obligation, period);
      if (end > base) base = end;
    }

    for (let k = 1; k <= count; k++) {
      const issueDate = k === 1 ? base : addDuration(base, period.value * (k - 1), period.unit);
      if (issueDate > today) break;
      const dueDate = addDuration(base, period.value * k, period.unit);
      if (billedDueDates.has(dueDate)) continue;
      const invoice: FinancialObligation = {
        id: recurringObligationId(service.id, k, idTime),
        customerId: service.customerId,
        customerServiceId: service.id,
        type: 'recurring',
        description: `تجديد دوري: ${service.title} - دورة ${billingMonthLabel(dueDate)}`,
        amountMinor: template.amountMinor,
        currencyCode: template.currencyCode,
        issueDate,
        dueDate,
        status: 'pending',
        notes: `فاتورة مولّدة تلقائياً — دورة ${k}/${count}`,
        createdAt: stamp,
        updatedAt: stamp,
      };
      if (template.exchangeRate !== undefined && template.exchangeRate !== null) {
        // Keep the field order of a stored invoice: the rate follows the currency.
        const { issueDate: i, dueDate: d, status, notes, createdAt, updatedAt, ...head } = invoice;
        invoices.push({ ...head, exchangeRate: template.exchangeRate, issueDate: i, dueDate: d, status, notes, createdAt, updatedAt });
      } else {
        invoices.push(invoice);
      }
    }
  }
  return { invoices, skippedUnreadable };
}
