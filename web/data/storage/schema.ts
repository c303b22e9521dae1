// The columns of every table the page writes, in the database's column order.
// Record and patch keys become SQL identifiers only when they are listed here.
import type { CollectionName } from '../types';

export const TABLE_COLUMNS = {
  customers: [
    'id', 'customerCode', 'customerType', 'name', 'companyName', 'contactPerson', 'mobile', 'whatsappNumber',
    'email', 'secondaryPhone', 'country', 'city', 'address', 'website', 'facebook', 'instagram',
    'preferredContactChannel', 'customerSource', 'status', 'notes', 'additionalDescription', 'createdAt',
    'updatedAt', 'archivedAt',
  ],
  serviceCategories: ['id', 'name', 'description', 'createdAt'],
  serviceDefinitions: [
    'id', 'code', 'name', 'categoryId', 'description', 'deliveryType', 'billingType', 'defaultDurationValue',
    'defaultDurationUnit', 'renewable', 'defaultStatus', 'notes', 'active', 'customFields', 'createdAt', 'updatedAt',
  ],
  customerServices: [
    'id', 'customerId', 'serviceDefinitionId', 'title', 'description', 'orderDate', 'startDate',
    'expectedDeliveryDate', 'endDate', 'status', 'renewalStatus', 'renewable', 'assignedEmployeeName',
    'requirements', 'agreementTerms', 'internalNotes', 'customFieldValues', 'createdAt', 'updatedAt', 'archivedAt',
    'reactivationDate',
  ],
  serviceCycles: [
    'id', 'customerServiceId', 'cycleNumber', 'startDate', 'endDate', 'status', 'renewalDecision',
    'previousCycleId', 'notes', 'createdAt',
  ],
  tasks: [
    'id', 'title', 'description', 'customerId', 'customerServiceId', 'serviceCycleId', 'priority', 'status',
    'progress', 'startDate', 'dueDate', 'completedAt', 'checklist', 'recurring', 'recurrenceRule', 'reminderDate',
    'notes', 'assignedEmployeeName', 'createdAt', 'updatedAt',
  ],
  currencies: ['id', 'code', 'nameArabic', 'nameEnglish', 'symbol', 'precision', 'active', 'isDefault', 'exchangeRateUsd'],
  financialObligations: [
    'id', 'customerId', 'customerServiceId', 'serviceCycleId', 'type', 'description', 'amountMinor', 'currencyCode',
    'issueDate', 'dueDate', 'status', 'notes', 'createdAt', 'updatedAt', 'exchangeRate',
  ],
  paymentsReceived: [
    'id', 'customerId', 'paymentDate', 'amountMinor', 'currencyCode', 'paymentMethod', 'referenceNumber', 'notes',
    'createdAt', 'exchangeRate',
  ],
  paymentAllocations: ['id', 'paymentId', 'obligationId', 'allocatedAmountMinor', 'allocationDate', 'createdAt'],
  companyPayables: [
    'id', 'payeeName', 'category', 'customerId', 'customerServiceId', 'description', 'amountMinor', 'currencyCode',
    'issueDate', 'dueDate', 'status', 'notes', 'createdAt', 'updatedAt', 'exchangeRate',
  ],
  paymentsMade: [
    'id', 'payableId', 'paymentDate', 'amountMinor', 'currencyCode', 'paymentMethod', 'referenceNumber', 'notes',
    'createdAt', 'exchangeRate',
  ],
  notificationRules: ['id', 'entityType', 'eventType', 'daysOffset', 'priority', 'active', 'messageTemplateId'],
  notificationInstances: [
    'id', 'uniqueKey', 'ruleId', 'entityType', 'entityId', 'entityLabel', 'title', 'message', 'dueDate', 'priority',
    'status', 'createdAt',
  ],
  messageTemplates: ['id', 'name', 'subject', 'body', 'createdAt'],
  communicationLogs: [
    'id', 'customerId', 'customerServiceId', 'notificationId', 'channel', 'direction', 'subject', 'message',
    'communicationDate', 'result', 'nextFollowUpDate', 'notes', 'createdAt',
  ],
  auditLogs: ['id', 'action', 'entityType', 'entityId', 'entityLabel', 'previousData', 'newData', 'timestamp', 'notes'],
  exchangeRateHistory: ['id', 'baseCurrency', 'targetCurrency', 'rate', 'effectiveDate', 'source', 'notes', 'createdAt'],
  users: ['id', 'name', 'pin_hash', 'role', 'active', 'createdAt', 'updatedAt'],
  application_settings: ['key', 'value', 'updated_at'],
} as const satisfies Record<string, readonly string[]>;

export type TableName = keyof typeof TABLE_COLUMNS;

/** The table behind a collection: its own name, except settings. */
export function tableOf(collection: CollectionName): TableName {
  return collection === 'applicationSettings' ? 'application_settings' : collection;
}

/** The primary-key column: `key` for settings, `id` everywhere else. */
export function keyColumnOf(collection: CollectionName): 'id' | 'key' {
  return collection === 'applicationSettings' ? 'key' : 'id';
}

const COLUMN_SETS = new Map<TableName, ReadonlySet<string>>(
  (Object.keys(TABLE_COLUMNS) as TableName[]).map((table) => [table, new Set<string>(TABLE_COLUMNS[table])]),
);

export function isColumnOf(table: TableName, name: string): boolean {
  return COLUMN_SETS.get(table)?.has(name) ?? false;
}
