// What a subscription has billed: one date, its billed-until date, that the
// periodic run, the renewal dialog, the dashboard, the reminders and the
// forecast all read, so none of them keeps its own idea of which period is
// paid for. Pure: it takes the store's lists and answers dates.
import type { CustomerService, FinancialObligation, ServiceCycle, ServiceDefinition } from '../types';
import { utcMidnight } from './dates';
import { addDuration } from './duration';
import { groupedBy, indexBy, isUnchanging, itemsWith, keptWith } from './indexes';

export interface BillingPeriod {
  value: number;
  unit: 'day' | 'week' | 'month' | 'year';
}

const UNITS: ReadonlySet<string> = new Set(['day', 'week', 'month', 'year']);

/**
 * One period of a definition: its duration value (1 when empty, 0 or not a
 * number) of its unit (a month when empty or unknown). A period never has
 * zero length, or the same day could be billed over and over.
 */
export function billingPeriodOf(definition: Pick<ServiceDefinition, 'defaultDurationValue' | 'defaultDurationUnit'> | undefined): BillingPeriod {
  const raw = Number(definition?.defaultDurationValue);
  const unitText = String(definition?.defaultDurationUnit ?? '');
  const unit = (UNITS.has(unitText) ? unitText : 'month') as BillingPeriod['unit'];
  const value = Number.isFinite(raw) && raw > 0 ? raw : 1;
  return { value: Math.trunc(unit === 'week' ? value * 7 : value) >= 1 ? value : 1, unit };
}

/** `date` plus `times` periods, YYYY-MM-DD. */
export function addPeriods(date: string, period: BillingPeriod, times: number): string {
  if (times !== 1) return addDuration(date, period.value * times, period.unit);
  // One period on: asked for every obligation of every subscription, on dates that repeat.
  let byValue = onePeriodOn.get(period.unit);
  if (!byValue) onePeriodOn.set(period.unit, (byValue = new Map()));
  let ends = byValue.get(period.value);
  if (!ends) byValue.set(period.value, (ends = new Map()));
  let end = ends.get(date);
  if (end === undefined) {
    if (ends.size >= ONE_PERIOD_KEPT) ends.clear();
    ends.set(date, (end = addDuration(date, period.value, period.unit)));
  }
  return end;
}

const ONE_PERIOD_KEPT = 20_000;
/** Unit → value → date → the date one period on. */
const onePeriodOn = new Map<string, Map<number, Map<string, string>>>();

/** A calendar date the rules can count with (YYYY-MM-DD, a real day). */
export function isCalendarDate(date: unknown): date is string {
  if (typeof date !== 'string' || date.length !== 10) return false;
  // Each obligation asks of two or three dates, and a few thousand dates cover years of them.
  let known = calendarDates.get(date);
  if (known === undefined) {
    if (calendarDates.size >= ONE_PERIOD_KEPT) calendarDates.clear();
    calendarDates.set(date, (known = !Number.isNaN(utcMidnight(date))));
  }
  return known;
}

const calendarDates = new Map<string, boolean>();

/** Whether an obligation holds its period: any but a waived one, and a waived recurring one too. */
export function occupiesPeriod(obligation: Pick<FinancialObligation, 'status' | 'type'>): boolean {
  return obligation.status !== 'cancelled' || obligation.type === 'recurring';
}

function later(a: string, b: string): string {
  return b > a ? b : a;
}

/**
 * The last day of the period an obligation bills (exclusive): the latest of
 * its due date, its issue date plus one period and the end of its cycle.
 * A bill may fall due before its period is over; the period still runs its
 * full length. '' when none of the three can be read.
 */
export function obligationPeriodEnd(
  obligation: Pick<FinancialObligation, 'issueDate' | 'dueDate'>,
  period: BillingPeriod,
  cycleEnd?: string | null,
): string {
  let end = '';
  if (isCalendarDate(obligation.dueDate)) end = obligation.dueDate;
  if (isCalendarDate(obligation.issueDate)) end = later(end, addPeriods(obligation.issueDate, period, 1));
  if (isCalendarDate(cycleEnd)) end = later(end, cycleEnd);
  return end;
}

export interface SubscriptionBilling {
  /** The end of the latest period billed; '' when nothing is billed. */
  billedUntil: string;
  /**
   * Where the chain of periods is counted from: the next periods end `offset + k`
   * periods after `anchor`. A bill from 31 January ends on the last day of
   * February; counting from the anchor brings the next one back to 31 March.
   */
  anchor: string;
  offset: number;
  /** The unwaived obligation with the latest due date (on equal dates the first); it sets amount and currency. */
  template?: FinancialObligation;
}

const NOTHING_BILLED: SubscriptionBilling = Object.freeze({ billedUntil: '', anchor: '', offset: 0 });

interface PeriodEnding {
  end: string;
  /** The issue date when the end is exactly one period after it (the chain is counted from there), else ''. */
  anchored: string;
}

/** Where an obligation's period ends, and whether it anchors the chain of periods. */
function periodEnding(obligation: FinancialObligation, period: BillingPeriod, cycleEnd: string | undefined): PeriodEnding {
  const end = obligationPeriodEnd(obligation, period, cycleEnd);
  // An end reached by exactly one period from the issue date anchors the chain at that issue date.
  const anchored = isCalendarDate(obligation.issueDate) && addPeriods(obligation.issueDate, period, 1) === end ? obligation.issueDate : '';
  return { end, anchored };
}

// Per row of a list the store publishes (never changed in place): after a
// change of a few rows, only those are worked out again. Checked against the
// period and cycle end it was worked out for, without building a key per row.
interface HeldEnding extends PeriodEnding {
  value: number;
  unit: BillingPeriod['unit'];
  cycleEnd: string | undefined;
}

const endings = new WeakMap<object, HeldEnding>();

function keptPeriodEnding(obligation: FinancialObligation, period: BillingPeriod, cycleEnd: string | undefined): PeriodEnding {
  const held = endings.get(obligation);
  if (held && held.value === period.value && held.unit === period.unit && held.cycleEnd === cycleEnd) return held;
  const { end, anchored } = periodEnding(obligation, period, cycleEnd);
  const ending: HeldEnding = { end, anchored, value: period.value, unit: period.unit, cycleEnd };
  endings.set(obligation, ending);
  return ending;
}

/** The billing of one subscription from its own obligations. */
export function subscriptionBilling(
  period: BillingPeriod,
  own: readonly FinancialObligation[],
  cycleEndOf: (cycleId: string) => string | undefined,
  periodOf?: typeof periodEnding,
): SubscriptionBilling {
  let template: FinancialObligation | undefined;
  let billedUntil = '';
  let anchor = '';
  for (const obligation of own) {
    if (obligation.status !== 'cancelled' && (!template || String(obligation.dueDate ?? '') > String(template.dueDate ?? ''))) {
      template = obligation;
    }
    if (!occupiesPeriod(obligation)) continue;
    const cycleId = obligation.serviceCycleId;
    const { end, anchored } = (periodOf ?? periodEnding)(obligation, period, cycleId ? cycleEndOf(cycleId) : undefined);
    if (end === '' || end < billedUntil) continue;
    if (end > billedUntil) {
      billedUntil = end;
      anchor = anchored;
    } else if (anchored > anchor) {
      // Of two bills ending on one clamped month end, the later issue day keeps more of the month.
      anchor = anchored;
    }
  }
  if (billedUntil === '') return template ? { ...NOTHING_BILLED, template } : NOTHING_BILLED;
  return anchor !== '' ? { billedUntil, anchor, offset: 1, template } : { billedUntil, anchor: billedUntil, offset: 0, template };
}

export interface BilledPeriod {
  issueDate: string;
  dueDate: string;
}

/**
 * The next `count` periods to bill: from the billed-until date, or from the
 * reactivation day when that is later (periods that began while the
 * subscription was suspended are never billed). Empty when nothing was billed.
 */
export function nextPeriods(billing: SubscriptionBilling, period: BillingPeriod, count: number, reactivationDate?: string | null): BilledPeriod[] {
  if (billing.billedUntil === '') return [];
  let { anchor, offset } = billing;
  if (isCalendarDate(reactivationDate) && reactivationDate > billing.billedUntil) {
    anchor = reactivationDate;
    offset = 0;
  }
  const periods: BilledPeriod[] = [];
  for (let k = 1; k <= count; k++) {
    periods.push({
      issueDate: offset + k - 1 === 0 ? anchor : addPeriods(anchor, period, offset + k - 1),
      dueDate: addPeriods(anchor, period, offset + k),
    });
  }
  return periods;
}

export interface BillingLists {
  customerServices: readonly Pick<CustomerService, 'id' | 'serviceDefinitionId'>[];
  serviceDefinitions: readonly ServiceDefinition[];
  financialObligations: readonly FinancialObligation[];
  serviceCycles: readonly Pick<ServiceCycle, 'id' | 'endDate'>[];
}

export interface ServiceBilling extends SubscriptionBilling {
  period: BillingPeriod;
}

/** Every subscription's billing, by subscription id, in one pass over each list (kept with the store's lists). */
export function billingByService(lists: BillingLists): ReadonlyMap<string, ServiceBilling> {
  return keptWith(lists.financialObligations, 'billing-by-service', [lists.customerServices, lists.serviceDefinitions, lists.serviceCycles], () =>
    computeBilling(lists),
  );
}

/**
 * One subscription's billing, as `billingByService` answers it, without working
 * out every other one: for a screen that shows a single subscription, so a
 * change of the obligations costs it one pass, not the whole table's billing.
 */
export function billingOfService(lists: BillingLists, serviceId: string): ServiceBilling | undefined {
  const service = indexBy(lists.customerServices, 'id').get(serviceId);
  if (!service) return undefined;
  const period = billingPeriodOf(indexBy(lists.serviceDefinitions, 'id').get(service.serviceDefinitionId));
  const own = serviceId ? itemsWith(lists.financialObligations, 'customerServiceId', serviceId) : [];
  const cycles = indexBy(lists.serviceCycles, 'id');
  const rowsKept = isUnchanging(lists.financialObligations);
  return { ...subscriptionBilling(period, own, (id) => cycles.get(id)?.endDate, rowsKept ? keptPeriodEnding : undefined), period };
}

/** What the last billing over the store's lists was worked out from, and its answer. */
interface WorkedOut {
  groups: ReadonlyMap<unknown, readonly FinancialObligation[]>;
  cycleEnds: ReadonlyMap<string, string>;
  answer: ReadonlyMap<string, ServiceBilling>;
}

// After a change of a few rows, a subscription whose own rows (the same row
// objects: the store never changes one in place), period and cycle ends are as
// they were keeps the answer it had, so a write costs a pass, not the billing of all.
let lastWorkedOut: WorkedOut | undefined;

function sameRows(a: readonly object[], b: readonly object[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** The cycles whose end is not what it was before, those added or gone included. */
function movedCycles(before: ReadonlyMap<string, string>, now: ReadonlyMap<string, string>): Set<string> {
  const moved = new Set<string>();
  for (const [id, end] of now) if (before.get(id) !== end || !before.has(id)) moved.add(id);
  for (const id of before.keys()) if (!now.has(id)) moved.add(id);
  return moved;
}

function computeBilling(lists: BillingLists): Map<string, ServiceBilling> {
  const rowsKept = isUnchanging(lists.financialObligations);
  const definitions = new Map<string, ServiceDefinition>();
  for (const definition of lists.serviceDefinitions) if (!definitions.has(definition.id)) definitions.set(definition.id, definition);
  const cycleEnds = new Map<string, string>();
  for (const cycle of lists.serviceCycles) if (!cycleEnds.has(cycle.id)) cycleEnds.set(cycle.id, cycle.endDate);
  // Grouped once per list the store publishes, whichever subscriptions are asked about.
  const byService = groupedBy(lists.financialObligations, 'customerServiceId');
  const ownOf = (groups: WorkedOut['groups'], id: string) => (id ? groups.get(id) : undefined) ?? [];
  const cycleEndOf = (id: string) => cycleEnds.get(id);
  const before = rowsKept ? lastWorkedOut : undefined;
  const moved = before ? movedCycles(before.cycleEnds, cycleEnds) : undefined;
  const billsAgainstMoved = (own: readonly FinancialObligation[]) =>
    moved!.size > 0 && own.some((obligation) => !!obligation.serviceCycleId && moved!.has(obligation.serviceCycleId));
  // One period per definition, not one per subscription.
  const periods = new Map<string, BillingPeriod>();
  const answer = new Map<string, ServiceBilling>();
  for (const service of lists.customerServices) {
    if (answer.has(service.id)) continue;
    let period = periods.get(service.serviceDefinitionId);
    if (!period) periods.set(service.serviceDefinitionId, (period = billingPeriodOf(definitions.get(service.serviceDefinitionId))));
    const own = ownOf(byService, service.id);
    const held = before?.answer.get(service.id);
    if (
      held &&
      held.period.value === period.value &&
      held.period.unit === period.unit &&
      sameRows(own, ownOf(before!.groups, service.id)) &&
      !billsAgainstMoved(own)
    ) {
      answer.set(service.id, held);
      continue;
    }
    answer.set(service.id, { ...subscriptionBilling(period, own, cycleEndOf, rowsKept ? keptPeriodEnding : undefined), period });
  }
  if (rowsKept) lastWorkedOut = { groups: byService, cycleEnds, answer };
  return answer;
}

/**
 * When a subscription ends or renews: the later of its end date and its
 * billed-until date. One without an end date has no end, however far it is billed.
 */
export function effectiveEndDate(service: Pick<CustomerService, 'endDate'>, billedUntil: string | undefined): string {
  const end = typeof service.endDate === 'string' ? service.endDate : '';
  if (end === '') return '';
  return billedUntil && billedUntil > end ? billedUntil : end;
}
