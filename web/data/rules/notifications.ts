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
import { daysBetween, nowIso, todayUtc } from './dates';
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
  const now = nowIso();
  const time = nextIdTime();
  let counter = 0;

  const keys = new Set<string>();
  const openServices = new Set<string>();
  const openObligations = new Set<string>();
  for (const instance of existing) {
    keys.add(instance.uniqueKey);
    if (instance.status !== 'new') continue;
    if (instance.entityType === 'customer_service') openServices.add(instance.entityId);
    else if (instance.entityType === 'financial_obligation') openObligations.add(instance.entityId);
  }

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

  const made: NotificationInstance[] = [];
  /** A new reminder, numbered in the scan's order; its key counts as taken from now on. */
  const remind = (uniqueKey: string, rule: NotificationRule | null, about: ReminderSubject) => {
    made.push({ id: notificationId(time, counter++), uniqueKey, ruleId: rule ? rule.id : '', ...about, status: 'new', createdAt: now });
    keys.add(uniqueKey);
  };

  for (const service of customerServices) {
    if (!SERVICE_STATUSES_SCANNED.has(String(service.status))) continue;
    const customer = activeCustomer(service.customerId);
    const definition = definitionById.get(service.serviceDefinitionId);
    if (!customer || !definition) continue;

    const endDate = effectiveEndDate(service, billing.get(service.id)?.billedUntil);
    // An end date that cannot be read counts as no known days.
    const measured = endDate ? daysBetween(today, endDate) : NaN;
    const days = Number.isNaN(measured) ? undefined : measured;
    const expired = service.status === 'expired' || (days !== undefined && days < 0);
    const nearing = !expired && days !== undefined && days >= 0 && days <= SERVICE_EXPIRY_WINDOW_DAYS;
    if (!expired && !nearing) continue;

    const uniqueKey = serviceNotificationKey({ id: service.id, endDate });
    if (keys.has(uniqueKey) || openServices.has(service.id)) continue;

    const rule = days !== undefined ? pickNotificationRule(rules, 'customer_service', days) : null;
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
    openServices.add(service.id);
  }

  for (const obligation of obligations) {
    if (!OBLIGATION_STATUSES_SCANNED.has(String(obligation.status))) continue;
    const customer = activeCustomer(obligation.customerId);
    if (!customer) continue;

    const days = daysBetween(today, obligation.dueDate);
    // Without a readable due date there is nothing to date the reminder by.
    if (Number.isNaN(days)) continue;

    const uniqueKey = obligationNotificationKey(obligation);
    if (keys.has(uniqueKey) || openObligations.has(obligation.id)) continue;

    const rule = pickNotificationRule(rules, 'financial_obligation', days);
    if (!rule && days > OBLIGATION_DUE_WINDOW_DAYS) continue;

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
    openObligations.add(obligation.id);
  }

  return {
    newNotifications: made,
    logMessage: `تم فحص التنبيهات بنجاح. العثور على ${made.length} تنبيهات جديدة لم يتم إنشاؤها مسبقاً.`,
    unknownPlaceholders,
  };
}
