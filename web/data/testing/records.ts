// Small record builders for tests: every required column filled, the rest as given.
import type {
  Customer,
  CustomerService,
  FinancialObligation,
  MessageTemplate,
  NotificationInstance,
  NotificationRule,
  PaymentAllocation,
  PaymentReceived,
  ServiceDefinition,
} from '../types';

const STAMP = '2025-01-01T00:00:00.000Z';

export function customer(id: string, extra: Partial<Customer> = {}): Customer {
  return { id, customerCode: `CUST-${id}`, name: `عميل ${id}`, mobile: '0999000000', status: 'active', createdAt: STAMP, updatedAt: STAMP, ...extra };
}

export function obligation(id: string, extra: Partial<FinancialObligation> = {}): FinancialObligation {
  return {
    id, customerId: 'c1', type: 'fixed', description: `مستحق ${id}`, amountMinor: 1000, currencyCode: 'USD',
    exchangeRate: 1, issueDate: '2025-01-01', dueDate: '2025-03-01', status: 'pending', createdAt: STAMP,
    updatedAt: STAMP, ...extra,
  };
}

export function payment(id: string, extra: Partial<PaymentReceived> = {}): PaymentReceived {
  return {
    id, customerId: 'c1', paymentDate: '2025-03-05', amountMinor: 1000, currencyCode: 'USD', exchangeRate: 1,
    paymentMethod: 'cash', createdAt: STAMP, ...extra,
  };
}

export function allocation(paymentId: string, obligationId: string, allocatedAmountMinor: number): PaymentAllocation {
  return { id: `a-${paymentId}-${obligationId}-${allocatedAmountMinor}`, paymentId, obligationId, allocatedAmountMinor };
}

export function definition(id: string, extra: Partial<ServiceDefinition> = {}): ServiceDefinition {
  return { id, code: id, name: `تعريف ${id}`, categoryId: 'cat-1', createdAt: STAMP, updatedAt: STAMP, ...extra };
}

export function service(id: string, extra: Partial<CustomerService> = {}): CustomerService {
  return {
    id, customerId: 'c1', serviceDefinitionId: 'def-1', title: `خدمة ${id}`, orderDate: '2025-01-01',
    startDate: '2025-01-01', endDate: null, status: 'active', createdAt: STAMP, updatedAt: STAMP, ...extra,
  };
}

export function rule(id: string, extra: Partial<NotificationRule> = {}): NotificationRule {
  return { id, entityType: 'customer_service', eventType: 'expiry', daysOffset: 0, priority: 'normal', active: 1, messageTemplateId: 'tmpl-x', ...extra };
}

export function template(id: string, body: string): MessageTemplate {
  return { id, name: id, body, createdAt: STAMP };
}

export function instance(uniqueKey: string, extra: Partial<NotificationInstance> = {}): NotificationInstance {
  return {
    id: `notif-${uniqueKey}`, uniqueKey, entityType: 'customer_service', entityId: 'x', entityLabel: 'x', title: 't',
    message: 'm', dueDate: '2025-01-01', status: 'new', createdAt: STAMP, ...extra,
  };
}

/** The default rules a factory reset writes. */
export const DEFAULT_RULES: NotificationRule[] = [
  rule('rule-srv-30', { daysOffset: 30, priority: 'normal', messageTemplateId: 'tmpl-host-expiry' }),
  rule('rule-srv-7', { daysOffset: 7, priority: 'high', messageTemplateId: 'tmpl-host-expiry' }),
  rule('rule-srv-0', { daysOffset: 0, priority: 'urgent', messageTemplateId: 'tmpl-host-expiry' }),
  rule('rule-ob-3', { entityType: 'financial_obligation', eventType: 'due', daysOffset: 3, priority: 'normal', messageTemplateId: 'tmpl-payment-demand' }),
  rule('rule-ob-0', { entityType: 'financial_obligation', eventType: 'due', daysOffset: 0, priority: 'high', messageTemplateId: 'tmpl-payment-demand' }),
];
