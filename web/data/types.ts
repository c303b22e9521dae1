// Record types, one per database table, and the enumerated values stored in them.
// A record is one row as the SQL bridge answers it: keys are column names,
// booleans come back as 1/0 (see `isTrue`), money is integer minor units,
// dates are YYYY-MM-DD text and timestamps UTC "YYYY-MM-DDTHH:MM:SS.sssZ".

/** A stored flag: written as true/false (users: 1/0), read back as 1/0. */
export type Flag = boolean | number;

/** Any non-zero value is true; everything else (0, false, null, missing) is false. */
export function isTrue(value: unknown): boolean {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return value !== 0 && !Number.isNaN(value);
  if (typeof value === 'bigint') return value !== 0n;
  if (typeof value === 'string') return value !== '' && value !== '0' && value !== 'false';
  return false;
}

// ---------------------------------------------------------------- enumerations

export const CUSTOMER_STATUSES = ['active', 'archived'] as const;
export type CustomerStatus = (typeof CUSTOMER_STATUSES)[number];

export const CUSTOMER_TYPES = ['individual', 'company'] as const;
export type CustomerType = (typeof CUSTOMER_TYPES)[number];

export const CONTACT_CHANNELS = ['whatsapp', 'email', 'phone', 'other'] as const;
export type ContactChannel = (typeof CONTACT_CHANNELS)[number];

export const SERVICE_STATUSES = ['active', 'in_progress', 'expired', 'suspended'] as const;
export type ServiceStatus = (typeof SERVICE_STATUSES)[number];

export const RENEWAL_STATUSES = ['pending', 'renewed', 'not_renewing'] as const;
export type RenewalStatus = (typeof RENEWAL_STATUSES)[number];

export const CYCLE_STATUSES = ['active', 'completed', 'expired'] as const;
export type CycleStatus = (typeof CYCLE_STATUSES)[number];

export const RENEWAL_DECISIONS = ['pending', 'approved'] as const;
export type RenewalDecision = (typeof RENEWAL_DECISIONS)[number];

export const TASK_STATUSES = ['new', 'in_progress', 'awaiting_customer', 'completed', 'cancelled'] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];

export const TASK_PRIORITIES = ['low', 'medium', 'high', 'urgent', 'normal'] as const;
export type TaskPriority = (typeof TASK_PRIORITIES)[number];

/** Note: "installment" here, "installments" for `BillingType`. */
export const OBLIGATION_TYPES = ['setup', 'recurring', 'installment', 'variable', 'fixed'] as const;
export type ObligationType = (typeof OBLIGATION_TYPES)[number];

export const OBLIGATION_STATUSES = ['pending', 'partially_paid', 'paid', 'overdue', 'cancelled'] as const;
export type ObligationStatus = (typeof OBLIGATION_STATUSES)[number];

export const PAYMENT_METHODS = ['cash', 'bank_transfer', 'hawala', 'other', 'western_union'] as const;
export type PaymentMethod = (typeof PAYMENT_METHODS)[number];

export const PAYABLE_CATEGORIES = ['hosting', 'marketing', 'payroll', 'admin', 'server'] as const;
export type PayableCategory = (typeof PAYABLE_CATEGORIES)[number];

export const PAYABLE_STATUSES = ['pending', 'partially_paid', 'paid'] as const;
export type PayableStatus = (typeof PAYABLE_STATUSES)[number];

export const NOTIFICATION_ENTITY_TYPES = ['customer_service', 'financial_obligation'] as const;
export type NotificationEntityType = (typeof NOTIFICATION_ENTITY_TYPES)[number];

export const NOTIFICATION_EVENT_TYPES = ['expiry', 'due', 'overdue'] as const;
export type NotificationEventType = (typeof NOTIFICATION_EVENT_TYPES)[number];

export const NOTIFICATION_PRIORITIES = ['low', 'normal', 'high', 'urgent'] as const;
export type NotificationPriority = (typeof NOTIFICATION_PRIORITIES)[number];

export const NOTIFICATION_STATUSES = ['new', 'completed', 'cancelled'] as const;
export type NotificationStatus = (typeof NOTIFICATION_STATUSES)[number];

export const COMMUNICATION_CHANNELS = ['whatsapp'] as const;
export type CommunicationChannel = (typeof COMMUNICATION_CHANNELS)[number];

export const COMMUNICATION_DIRECTIONS = ['outbound'] as const;
export type CommunicationDirection = (typeof COMMUNICATION_DIRECTIONS)[number];

export const COMMUNICATION_RESULTS = ['sent'] as const;
export type CommunicationResult = (typeof COMMUNICATION_RESULTS)[number];

export const AUDIT_ACTIONS = [
  'create',
  'update',
  'archive',
  'restore',
  'delete',
  'backup_exported',
  'backup_restored',
] as const;
export type AuditAction = (typeof AUDIT_ACTIONS)[number];

export const DELIVERY_TYPES = ['recurring', 'project', 'campaign', 'one_time'] as const;
export type DeliveryType = (typeof DELIVERY_TYPES)[number];

export const BILLING_TYPES = ['fixed', 'recurring', 'installments', 'variable'] as const;
export type BillingType = (typeof BILLING_TYPES)[number];

export const DURATION_UNITS = ['day', 'week', 'month', 'year'] as const;
export type DurationUnit = (typeof DURATION_UNITS)[number];

export const CUSTOM_FIELD_TYPES = ['text', 'number', 'date', 'textarea', 'select', 'checkbox', 'url'] as const;
export type CustomFieldType = (typeof CUSTOM_FIELD_TYPES)[number];

/** A user without a role counts as reception. */
export const USER_ROLES = ['owner', 'manager', 'reception'] as const;
export type UserRole = (typeof USER_ROLES)[number];

export const RATE_SOURCES = ['manual'] as const;
export type RateSource = (typeof RATE_SOURCES)[number];

export const AGING_BUCKETS = ['current', '1_30', '31_60', '61_90', '90_plus'] as const;
export type AgingBucket = (typeof AGING_BUCKETS)[number];

export const TOAST_TYPES = ['success', 'warning', 'error', 'info'] as const;
export type ToastType = (typeof TOAST_TYPES)[number];

/** Any other tag is read as news. */
export const NEWS_TAGS = ['update', 'offer', 'product', 'news'] as const;
export type NewsTag = (typeof NEWS_TAGS)[number];

// Values written by the page come from the lists above; values read back may be
// anything an import or the seed rows carried, so readers take plain text too.
type Stored<T extends string> = T | (string & {});

// ------------------------------------------------------------------- records

export interface Customer {
  id: string;
  customerCode: string;
  customerType?: Stored<CustomerType>;
  name: string;
  companyName?: string | null;
  contactPerson?: string | null;
  mobile: string;
  whatsappNumber?: string | null;
  email?: string | null;
  secondaryPhone?: string | null;
  country?: string | null;
  city?: string | null;
  address?: string | null;
  website?: string | null;
  facebook?: string | null;
  instagram?: string | null;
  preferredContactChannel?: Stored<ContactChannel>;
  customerSource?: string | null;
  status?: Stored<CustomerStatus>;
  notes?: string | null;
  additionalDescription?: string | null;
  createdAt: string;
  updatedAt: string;
  archivedAt?: string | null;
}

export interface ServiceCategory {
  id: string;
  name: string;
  description?: string | null;
  createdAt: string;
}

export interface CustomFieldDefinition {
  id: string;
  name: string;
  label: string;
  type: Stored<CustomFieldType>;
  required: boolean;
  options: string[];
}

export interface ServiceDefinition {
  id: string;
  code: string;
  name: string;
  categoryId: string;
  description?: string | null;
  deliveryType?: Stored<DeliveryType>;
  billingType?: Stored<BillingType>;
  defaultDurationValue?: number;
  defaultDurationUnit?: Stored<DurationUnit>;
  renewable?: Flag | null;
  defaultStatus?: Stored<ServiceStatus>;
  notes?: string | null;
  active?: Flag | null;
  customFields?: CustomFieldDefinition[] | string | null;
  createdAt: string;
  updatedAt: string;
}

export interface CustomerService {
  id: string;
  customerId: string;
  serviceDefinitionId: string;
  title: string;
  description?: string | null;
  orderDate: string;
  startDate: string;
  expectedDeliveryDate?: string | null;
  endDate?: string | null;
  status?: Stored<ServiceStatus>;
  renewalStatus?: Stored<RenewalStatus>;
  renewable?: Flag | null;
  assignedEmployeeName?: string | null;
  requirements?: string | null;
  agreementTerms?: string | null;
  internalNotes?: string | null;
  customFieldValues?: Record<string, unknown> | string | null;
  createdAt: string;
  updatedAt: string;
  archivedAt?: string | null;
  /** The day a suspended (or expired) subscription was last made active again; billing resumes from it. */
  reactivationDate?: string | null;
}

export interface ServiceCycle {
  id: string;
  customerServiceId: string;
  cycleNumber: number;
  startDate: string;
  endDate: string;
  status?: Stored<CycleStatus>;
  renewalDecision?: Stored<RenewalDecision>;
  previousCycleId?: string | null;
  notes?: string | null;
  createdAt: string;
}

export interface ChecklistItem {
  text: string;
  done: boolean;
}

export interface Task {
  id: string;
  title: string;
  description?: string | null;
  customerId?: string | null;
  customerServiceId?: string | null;
  serviceCycleId?: string | null;
  priority?: Stored<TaskPriority>;
  status?: Stored<TaskStatus>;
  progress?: number;
  startDate?: string | null;
  dueDate: string;
  completedAt?: string | null;
  checklist?: ChecklistItem[] | string | null;
  recurring?: Flag | null;
  recurrenceRule?: string | null;
  reminderDate?: string | null;
  notes?: string | null;
  assignedEmployeeName?: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface Currency {
  id: string;
  code: string;
  nameArabic: string;
  nameEnglish: string;
  symbol: string;
  precision?: number;
  active?: Flag | null;
  isDefault?: Flag | null;
  exchangeRateUsd?: number | null;
}

export interface FinancialObligation {
  id: string;
  customerId: string;
  customerServiceId?: string | null;
  serviceCycleId?: string | null;
  type: Stored<ObligationType>;
  description: string;
  amountMinor: number;
  currencyCode: string;
  exchangeRate?: number | null;
  issueDate: string;
  dueDate: string;
  status?: Stored<ObligationStatus>;
  notes?: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface PaymentReceived {
  id: string;
  customerId: string;
  paymentDate: string;
  amountMinor: number;
  currencyCode: string;
  exchangeRate?: number | null;
  paymentMethod: Stored<PaymentMethod>;
  referenceNumber?: string | null;
  notes?: string | null;
  createdAt: string;
}

export interface PaymentAllocation {
  id: string;
  paymentId: string;
  obligationId: string;
  allocatedAmountMinor: number;
  allocationDate?: string | null;
  createdAt?: string | null;
}

export interface CompanyPayable {
  id: string;
  payeeName: string;
  category: Stored<PayableCategory>;
  customerId?: string | null;
  customerServiceId?: string | null;
  description: string;
  amountMinor: number;
  currencyCode: string;
  exchangeRate?: number | null;
  issueDate: string;
  dueDate: string;
  status?: Stored<PayableStatus>;
  notes?: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface PaymentMade {
  id: string;
  payableId: string;
  paymentDate: string;
  amountMinor: number;
  currencyCode: string;
  exchangeRate?: number | null;
  paymentMethod: Stored<PaymentMethod>;
  referenceNumber?: string | null;
  notes?: string | null;
  createdAt?: string | null;
}

export interface NotificationRule {
  id: string;
  entityType: Stored<NotificationEntityType>;
  eventType: Stored<NotificationEventType>;
  /** Days before the end or due date; negative values mean days after it. */
  daysOffset: number;
  priority?: Stored<NotificationPriority>;
  active?: Flag | null;
  messageTemplateId: string;
}

export interface NotificationInstance {
  id: string;
  uniqueKey: string;
  ruleId?: string | null;
  entityType: Stored<NotificationEntityType>;
  entityId: string;
  entityLabel: string;
  title: string;
  message: string;
  dueDate: string;
  priority?: Stored<NotificationPriority>;
  status?: Stored<NotificationStatus>;
  createdAt: string;
}

export interface MessageTemplate {
  id: string;
  name: string;
  subject?: string | null;
  body: string;
  createdAt: string;
}

export interface CommunicationLog {
  id: string;
  customerId: string;
  customerServiceId?: string | null;
  notificationId?: string | null;
  channel: Stored<CommunicationChannel>;
  direction?: Stored<CommunicationDirection>;
  subject?: string | null;
  message: string;
  communicationDate: string;
  result: Stored<CommunicationResult>;
  nextFollowUpDate?: string | null;
  notes?: string | null;
  createdAt: string;
}

export interface AuditLogEntry {
  id: string;
  action: Stored<AuditAction>;
  /** The collection name, or "database" for whole-database events. */
  entityType: string;
  entityId: string;
  entityLabel: string;
  previousData?: unknown;
  newData?: unknown;
  timestamp: string;
  notes?: string | null;
}

/** Writes one audit row; never fails. */
export type LogAudit = (
  action: AuditAction,
  entityType: string,
  entityId: string,
  entityLabel: string,
  notes?: string,
  previous?: unknown,
  next?: unknown,
) => Promise<void>;

export interface ExchangeRateHistoryEntry {
  id: string;
  baseCurrency?: string;
  targetCurrency: string;
  rate: number;
  effectiveDate: string;
  source?: Stored<RateSource> | null;
  notes?: string | null;
  createdAt: string;
}

export interface User {
  id: string;
  name: string;
  pin_hash: string;
  role?: Stored<UserRole> | null;
  /** Written as 1 or 0. */
  active?: number | boolean | null;
  createdAt: string;
  updatedAt: string;
}

export interface ApplicationSetting {
  key: string;
  /** Always text. */
  value: string;
  /** "YYYY-MM-DD HH:MM:SS" in UTC, set by the database. */
  updated_at: string;
}

// --------------------------------------------------------------- collections

/** Collection name → record type. Every collection is named like its table,
 *  except `applicationSettings` for the table `application_settings`. */
export interface CollectionRecords {
  customers: Customer;
  serviceCategories: ServiceCategory;
  serviceDefinitions: ServiceDefinition;
  customerServices: CustomerService;
  serviceCycles: ServiceCycle;
  tasks: Task;
  currencies: Currency;
  financialObligations: FinancialObligation;
  paymentsReceived: PaymentReceived;
  paymentAllocations: PaymentAllocation;
  companyPayables: CompanyPayable;
  paymentsMade: PaymentMade;
  notificationRules: NotificationRule;
  notificationInstances: NotificationInstance;
  messageTemplates: MessageTemplate;
  communicationLogs: CommunicationLog;
  auditLogs: AuditLogEntry;
  exchangeRateHistory: ExchangeRateHistoryEntry;
  users: User;
  applicationSettings: ApplicationSetting;
}

export type CollectionName = keyof CollectionRecords;

/** The eighteen collections the store holds (all but users and settings). */
export type BusinessCollection = Exclude<CollectionName, 'users' | 'applicationSettings'>;

/** The eighteen business collections, in the order they are loaded, reset and exported. */
export const BUSINESS_COLLECTIONS = [
  'customers',
  'serviceCategories',
  'serviceDefinitions',
  'customerServices',
  'serviceCycles',
  'tasks',
  'currencies',
  'financialObligations',
  'paymentsReceived',
  'paymentAllocations',
  'companyPayables',
  'paymentsMade',
  'notificationRules',
  'notificationInstances',
  'messageTemplates',
  'communicationLogs',
  'auditLogs',
  'exchangeRateHistory',
] as const satisfies readonly BusinessCollection[];

/** The business lists every backup file must carry; older files have no rate history. */
export type BackupList = Exclude<BusinessCollection, 'exchangeRateHistory'>;
export const BACKUP_REQUIRED_LISTS: readonly BackupList[] = BUSINESS_COLLECTIONS.filter(
  (name): name is BackupList => name !== 'exchangeRateHistory',
);

/** Columns holding JSON values: objects and lists are written as their JSON text. */
export const JSON_COLUMNS = ['customFields', 'customFieldValues', 'checklist', 'previousData', 'newData'] as const;
export type JsonColumn = (typeof JSON_COLUMNS)[number];

/** A row as it travels: column name → JSON value. */
export type DbRow = Record<string, unknown>;

/** The whole-database document of the JSON backup file. */
export interface BackupDocument {
  appName: string;
  appVersion: string;
  schemaVersion: string;
  exportedAt: string;
  recordCounts: Record<string, number>;
  checksum: string;
  data: Record<string, DbRow[]>;
}
