// Record identifiers: a type prefix, a hyphen and a creation time in milliseconds.
// Writing a record whose id exists replaces the row, so the times come from one
// clock that never hands out the same millisecond twice in a page's life.

let lastIdTime = 0;

/** The current time in ms, or one past the last time handed out when that is not earlier. */
export function nextIdTime(): number {
  const now = Date.now();
  lastIdTime = now > lastIdTime ? now : lastIdTime + 1;
  return lastIdTime;
}

export const ID_PREFIX = {
  customer: 'cust',
  serviceCategory: 'cat',
  serviceDefinition: 'def',
  customField: 'field',
  customerService: 'cs',
  serviceCycle: 'cycle',
  task: 'task',
  obligation: 'ob',
  payment: 'pay',
  allocation: 'alloc',
  payable: 'payable',
  paymentMade: 'paymade',
  notification: 'notif',
  communicationLog: 'commlog',
  audit: 'audit',
  currency: 'cur',
  rateHistory: 'rate',
  user: 'user',
} as const;

export type IdPrefix = (typeof ID_PREFIX)[keyof typeof ID_PREFIX];

/** "<prefix>-<ms>" from the shared clock. */
export function newId(prefix: string, time: number = nextIdTime()): string {
  return `${prefix}-${time}`;
}

function randomDigits100to999(): string {
  return String(100 + Math.floor(Math.random() * 900));
}

function randomBase36(length: number): string {
  return Math.random().toString(36).slice(2, 2 + length);
}

/** "CUST-" and three random digits 100..999. */
export function randomCustomerCode(): string {
  return `CUST-${randomDigits100to999()}`;
}

/** A contact import: "cust-<batch ms>-<position from 1>". */
export function importedCustomerId(batchTime: number, position: number): string {
  return `cust-${batchTime}-${position}`;
}

/** A contact import: "CUST-", the last four digits of the batch time, the position as three digits. */
export function importedCustomerCode(batchTime: number, position: number): string {
  return `CUST-${String(batchTime).slice(-4)}${String(position).padStart(3, '0')}`;
}

/** The service form's proposed code: "SRV-" and three random digits 100..999. */
export function randomServiceCode(): string {
  return `SRV-${randomDigits100to999()}`;
}

/** "field-<ms>-" and five random base-36 characters. */
export function customFieldId(time: number = nextIdTime()): string {
  return `field-${time}-${randomBase36(5).padEnd(5, '0')}`;
}

/** The initial `name` of a custom field: "custom_field_" and its position from 1. */
export function customFieldName(position: number): string {
  return `custom_field_${position}`;
}

/** Periodic invoices: "ob-recurring-<service id>-<cycle position>-<ms>". */
export function recurringObligationId(serviceId: string, cyclePosition: number, time: number = nextIdTime()): string {
  return `ob-recurring-${serviceId}-${cyclePosition}-${time}`;
}

/** Automatic allocation: "alloc-<payment id>-<obligation id>-<ms>-<counter>". */
export function allocationId(paymentId: string, obligationId: string, time: number, counter: number): string {
  return `alloc-${paymentId}-${obligationId}-${time}-${counter}`;
}

/** Notification scan: "notif-<ms>-<counter>". */
export function notificationId(time: number, counter: number): string {
  return `notif-${time}-${counter}`;
}

/** "audit-<ms>-" and up to five random base-36 characters. */
export function auditId(time: number = nextIdTime()): string {
  return `audit-${time}-${randomBase36(5)}`;
}

/** "cur-<code in lower case>-<ms>". */
export function currencyId(code: string, time: number = nextIdTime()): string {
  return `cur-${code.toLowerCase()}-${time}`;
}

/** "rate-<code>-<ms>". */
export function rateHistoryId(code: string, time: number = nextIdTime()): string {
  return `rate-${code}-${time}`;
}

/** A re-sent message: "commlog-resend-<ms>". */
export function resentCommunicationLogId(time: number = nextIdTime()): string {
  return `commlog-resend-${time}`;
}
