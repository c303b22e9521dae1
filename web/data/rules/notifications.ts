// The notification generator: decides which reminders are due and not yet made.
// It writes nothing; the store writes what it answers.
import { nextIdTime, notificationId } from '../ids';
import {
  isTrue,
  type Currency,
  type Customer,
  type CustomerService,
  type FinancialObligation,
  type MessageTemplate,
  type NotificationEntityType,
  type NotificationInstance,
  type NotificationRule,
  type ServiceCycle,
  type ServiceDefinition,
} from '../types';
import { billingByService, effectiveEndDate } from './billedUntil';
import { nowIso, todayUtc, utcMidnight } from './dates';
import { kept } from './indexes';
import { fillTemplate, type TemplateContext } from './templates';

export const SERVICE_EXPIRY_WINDOW_DAYS = 30;
export const OBLIGATION_DUE_WINDOW_DAYS = 3;

export const DEFAULT_SERVICE_MESSAGE =
  'تنبيه: الخدمة {{serviceName}} للعميل {{customerName}} قاربت على الانتهاء. متبقي {{daysRemaining}} أيام.';
export const DEFAULT_OBLIGATION_MESSAGE =
  'تطالبكم نورفكس بدفع المستحق {{amountDue}} في تاريخ {{endDate}} للعميل {{customerName}}.';

export interface NotificationScanResult {
  newNotifications: NotificationInstance[];
  logMessage: string;
  /** Placeholders of the message templates the renderer did not know and left out, each once. */
  unknownPlaceholders: string[];
}

export function serviceNotificationKey(service: Pick<CustomerService, 'id' | 'endDate'>): string {
  return `srv-${service.id}-end-${service.endDate ? service.endDate : 'nodate'}`;
}

export function obligationNotificationKey(obligation: Pick<FinancialObligation, 'id' | 'dueDate'>): string {
  return `ob-${obligation.id}-due-${obligation.dueDate}`;
}

/**
 * The active rule of that entity type with the smallest `daysOffset` that is not
 * below `days`; the first in list order among equals; null when none qualifies.
 */
export function pickNotificationRule(
  rules: readonly NotificationRule[],
  entityType: NotificationEntityType,
  days: number,
): NotificationRule | null {
  let best: NotificationRule | null = null;
  for (const rule of rules) {
    if (rule.entityType !== entityType || !isTrue(rule.active)) continue;
    const offset = Number(rule.daysOffset);
    if (!(offset >= days)) continue;
    if (best === null || offset < Number(best.daysOffset)) best = rule;
  }
  return best;
}

const SERVICE_STATUSES_SCANNED = new Set(['active', 'in_progress', 'expired']);
const OBLIGATION_STATUSES_SCANNED = new Set(['pending', 'partially_paid', 'overdue']);

function messageFor(rule: NotificationRule | null, templates: readonly MessageTemplate[], fallback: string): string {
  if (!rule) return fallback;
  const template = templates.find((t) => t.id === rule.messageTemplateId);
  return template && typeof template.body === 'string' ? template.body : fallback;
}

/** What a reminder is about and what it says. */
type ReminderSubject = Pick<
  NotificationInstance,
  'entityType' | 'entityId' | 'entityLabel' | 'title' | 'message' | 'dueDate' | 'priority'
>;

/** What the existing reminders already cover: every key, and the entities with a reminder still open. */
interface Covered {
  keys: ReadonlySet<string>;
  openServices: ReadonlySet<string>;
  openObligations: ReadonlySet<string>;
}

export function coveredBy(existing: readonly NotificationInstance[]): Covered {
  // Kept with the store's list: a scan after a change elsewhere does not gather them again.
  return kept(existing, 'notification-cover', () => {
    const keys = new Set<string>();
    const openServices = new Set<string>();
    const openObligations = new Set<string>();
    for (const instance of existing) {
      keys.add(instance.uniqueKey);
      if (instance.status !== 'new') continue;
      if (instance.entityType === 'customer_service') openServices.add(instance.entityId);
      else if (instance.entityType === 'financial_obligation') openObligations.add(instance.entityId);
    }
    return { keys, openServices, openObligations };
  });
}

const MS_PER_DAY = 86_400_000;

/**
 * The reminders due and not made yet. A subscription ends (and renews) on the
 * later of its end date and its billed-until date, so one billed beyond its end
 * is neither expired nor nearing its end until that date comes.
 */
export function generateNotifications(
  customers: readonly Customer[],
  customerServices: readonly CustomerService[],
  serviceDefinitions: readonly ServiceDefinition[],
  obligations: readonly FinancialObligation[],
  rules: readonly NotificationRule[],
  existing: readonly NotificationInstance[],
  templates: readonly MessageTemplate[],
  currencies: readonly Currency[] = [],
  serviceCycles: readonly Pick<ServiceCycle, 'id' | 'endDate'>[] = [],
): NotificationScanResult {
  const today = todayUtc();
  const unknownPlaceholders: string[] = [];
  const render = (text: string, context: TemplateContext) => {
    const filled = fillTemplate(text, context);
    for (const name of filled.unknown) if (!unknownPlaceholders.includes(name)) unknownPlaceholders.push(name);
    return filled.text;
  };
  const billing = billingByService({ customerServices, serviceDefinitions, financialObligations: obligations, serviceCycles });
  const todayMs = utcMidnight(today);
  const now = nowIso();
  const time = nextIdTime();
  let counter = 0;

  // Keys and open entities made in this run count as well as the existing ones.
  const covered = coveredBy(existing);
  const keysMade = new Set<string>();
  const servicesOpened = new Set<string>();
  const obligationsOpened = new Set<string>();
  const keyTaken = (key: string) => covered.keys.has(key) || keysMade.has(key);

  const customerById = new Map<string, Customer>();
  for (const customer of customers) if (!customerById.has(customer.id)) customerById.set(customer.id, customer);
  const definitionById = new Map<string, ServiceDefinition>();
  for (const definition of serviceDefinitions) {
    if (!definitionById.has(definition.id)) definitionById.set(definition.id, definition);
  }
  const activeCustomer = (id: string) => {
    const customer = customerById.get(id);
    return customer && customer.status !== 'archived' ? customer : undefined;
  };
  /** Whole days from today to the date; NaN when it cannot be read (as `daysBetween`). */
  const daysUntil = (date: string | null | undefined) => Math.round((utcMidnight(date) - todayMs) / MS_PER_DAY);
  // Many rows share a day count: each rule is picked once per entity type and days.
  const picked = new Map<string, NotificationRule | null>();
  const ruleFor = (entityType: NotificationEntityType, days: number) => {
    const key = `${entityType}:${days}`;
    let rule = picked.get(key);
    if (rule === undefined) picked.set(key, (rule = pickNotificationRule(rules, entityType, days)));
    return rule;
  };

  const made: NotificationInstance[] = [];
  /** A new reminder, numbered in the scan's order; its key counts as taken from now on. */
  const remind = (uniqueKey: string, rule: NotificationRule | null, about: ReminderSubject) => {
    made.push({ id: notificationId(time, counter++), uniqueKey, ruleId: rule ? rule.id : '', ...about, status: 'new', createdAt: now });
    keysMade.add(uniqueKey);
  };

  for (const service of customerServices) {
    if (!SERVICE_STATUSES_SCANNED.has(String(service.status))) continue;
    if (covered.openServices.has(service.id) || servicesOpened.has(service.id)) continue;
    const customer = activeCustomer(service.customerId);
    const definition = definitionById.get(service.serviceDefinitionId);
    if (!customer || !definition) continue;

    const endDate = effectiveEndDate(service, billing.get(service.id)?.billedUntil);
    // An end date that cannot be read counts as no known days.
    const measured = endDate ? daysUntil(endDate) : NaN;
    const days = Number.isNaN(measured) ? undefined : measured;
    const expired = service.status === 'expired' || (days !== undefined && days < 0);
    const nearing = !expired && days !== undefined && days >= 0 && days <= SERVICE_EXPIRY_WINDOW_DAYS;
    if (!expired && !nearing) continue;

    const uniqueKey = serviceNotificationKey({ id: service.id, endDate });
    if (keyTaken(uniqueKey)) continue;

    const rule = days !== undefined ? ruleFor('customer_service', days) : null;
    const message = render(messageFor(rule, templates, DEFAULT_SERVICE_MESSAGE), {
      customer,
      service: { ...service, endDate },
      serviceDef: definition,
      daysRemaining: days !== undefined ? Math.max(0, days) : undefined,
    });
    remind(uniqueKey, rule, {
      entityType: 'customer_service',
      entityId: service.id,
      entityLabel: service.title,
      title: (expired ? 'انتهاء اشتراك: ' : 'قرب انتهاء اشتراك: ') + service.title,
      message,
      dueDate: endDate ? endDate : today,
      priority: expired ? 'urgent' : rule?.priority || 'normal',
    });
    servicesOpened.add(service.id);
  }

  for (const obligation of obligations) {
    if (!OBLIGATION_STATUSES_SCANNED.has(String(obligation.status))) continue;
    if (covered.openObligations.has(obligation.id) || obligationsOpened.has(obligation.id)) continue;
    const customer = activeCustomer(obligation.customerId);
    if (!customer) continue;

    const days = daysUntil(obligation.dueDate);
    // Without a readable due date there is nothing to date the reminder by.
    if (Number.isNaN(days)) continue;

    const rule = ruleFor('financial_obligation', days);
    if (!rule && days > OBLIGATION_DUE_WINDOW_DAYS) continue;

    const uniqueKey = obligationNotificationKey(obligation);
    if (keyTaken(uniqueKey)) continue;

    const message = render(messageFor(rule, templates, DEFAULT_OBLIGATION_MESSAGE), {
      customer,
      obligation,
      daysRemaining: days,
      currencies,
    });
    const heading = days > 0 ? 'استحقاق مالي قادم: ' : days === 0 ? 'استحقاق مالي مستحق اليوم: ' : 'استحقاق مالي متأخر: ';
    remind(uniqueKey, rule, {
      entityType: 'financial_obligation',
      entityId: obligation.id,
      entityLabel: obligation.description,
      title: heading + obligation.description,
      message,
      dueDate: obligation.dueDate,
      priority: rule?.priority || (days < 0 ? 'urgent' : 'high'),
    });
    obligationsOpened.add(obligation.id);
  }

  return {
    newNotifications: made,
    logMessage: `تم فحص التنبيهات بنجاح. العثور على ${made.length} تنبيهات جديدة لم يتم إنشاؤها مسبقاً.`,
    unknownPlaceholders,
  };
}
