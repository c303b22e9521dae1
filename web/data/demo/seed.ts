// The small demonstration data set written when the store starts on an empty
// customers table, so a new installation opens on screens with something in them.
// Dates are whole UTC days before or after the moment the seed runs.
import { errorText } from '../host';
import { DEFAULT_CURRENCIES } from '../rules/money';
import type { StorageAdapter } from '../storage/adapter';
import type {
  AuditLogEntry,
  BillingType,
  CollectionRecords,
  CommunicationLog,
  CompanyPayable,
  ContactChannel,
  Currency,
  CustomFieldDefinition,
  CustomFieldType,
  Customer,
  CustomerService,
  CustomerType,
  DeliveryType,
  DurationUnit,
  FinancialObligation,
  MessageTemplate,
  NotificationInstance,
  NotificationRule,
  ObligationStatus,
  ObligationType,
  PaymentAllocation,
  PaymentMade,
  PaymentMethod,
  PaymentReceived,
  RenewalStatus,
  ServiceCategory,
  ServiceCycle,
  ServiceDefinition,
  ServiceStatus,
  Task,
  TaskPriority,
  TaskStatus,
} from '../types';

/** The collections the seed fills, in the order it writes them. */
export const DEMO_SEED_ORDER = [
  'currencies',
  'serviceCategories',
  'serviceDefinitions',
  'customers',
  'customerServices',
  'serviceCycles',
  'tasks',
  'financialObligations',
  'paymentsReceived',
  'paymentAllocations',
  'companyPayables',
  'paymentsMade',
  'notificationRules',
  'messageTemplates',
  'notificationInstances',
  'communicationLogs',
  'auditLogs',
] as const;

export type DemoSeedCollection = (typeof DEMO_SEED_ORDER)[number];

/** Inside the desktop host the database's own seed rows already fill these. */
export const HOST_SEEDED_COLLECTIONS: readonly DemoSeedCollection[] = ['currencies', 'messageTemplates', 'notificationRules'];

export type DemoSeedData = { [C in DemoSeedCollection]: CollectionRecords[C][] };

export const DEMO_MARKER = ' [DEMO]';
export const SEED_AUDIT_LABEL = 'تثبيت البيانات التجريبية';
export const SEED_AUDIT_NOTE = 'تم شحن وتهيئة قاعدة البيانات بالبيانات التجريبية العربية بنجاح.';
export const SEED_WARNING = 'seedDemoData: تعذر بذر سجل في ';

const DAY_MS = 86_400_000;

const demo = (text: string) => `${text}${DEMO_MARKER}`;

/** A custom field of a service definition; only a select has options. */
function field(id: string, name: string, label: string, type: CustomFieldType, required: boolean, options: string[] = []): CustomFieldDefinition {
  return { id, name, label, type, required, options };
}

/** The customer a record belongs to, its service and, where there is one, the service's cycle. */
type Links = [customerId: string, customerServiceId: string, serviceCycleId?: string];
type Money = [amountMinor: number, currencyCode: string];

const cycleOf = (serviceCycleId: string | undefined) => (serviceCycleId ? { serviceCycleId } : {});

/**
 * Builders of the records that come in numbers, all stamped with the seed moment:
 * the arguments follow the table's column order.
 */
function recordBuilders(stamp: string) {
  const stamped = { createdAt: stamp, updatedAt: stamp };

  const definition = (
    id: string,
    code: string,
    name: string,
    categoryId: string,
    description: string,
    [deliveryType, billingType, defaultDurationValue, defaultDurationUnit]: [DeliveryType, BillingType, number, DurationUnit],
    renewable: boolean,
    defaultStatus: ServiceStatus,
    customFields: CustomFieldDefinition[],
  ): ServiceDefinition => ({
    id, code, name: demo(name), categoryId, description, deliveryType, billingType, defaultDurationValue,
    defaultDurationUnit, renewable, defaultStatus, customFields, active: true, ...stamped,
  });

  const customer = (
    id: string,
    customerCode: string,
    customerType: CustomerType,
    name: string,
    company: [companyName: string, contactPerson: string] | null,
    [mobile, email, city, address]: [string, string, string, string],
    customerSource: string,
    preferredContactChannel: ContactChannel,
    notes: string,
  ): Customer => ({
    id, customerCode, customerType, name: demo(name),
    ...(company ? { companyName: company[0], contactPerson: company[1] } : {}),
    mobile, email, city, address, customerSource, preferredContactChannel, notes,
    whatsappNumber: mobile, country: 'سوريا', status: 'active', ...stamped,
  });

  const customerService = (
    id: string,
    customerId: string,
    serviceDefinitionId: string,
    title: string,
    description: string,
    dates: Pick<CustomerService, 'orderDate' | 'startDate' | 'expectedDeliveryDate' | 'endDate'>,
    [status, renewalStatus, renewable]: [ServiceStatus, RenewalStatus, boolean],
    assignedEmployeeName: string,
    details: Pick<CustomerService, 'requirements' | 'agreementTerms' | 'customFieldValues'>,
  ): CustomerService => ({
    id, customerId, serviceDefinitionId, title: demo(title), description, ...dates,
    status, renewalStatus, renewable, assignedEmployeeName, ...details, ...stamped,
  });

  const task = (
    id: string,
    title: string,
    description: string,
    [customerId, customerServiceId, serviceCycleId]: Links,
    [priority, status, progress]: [TaskPriority, TaskStatus, number],
    dates: Pick<Task, 'startDate' | 'dueDate' | 'completedAt'>,
    checklist: Array<[text: string, done: boolean]>,
  ): Task => ({
    id, title: demo(title), description, customerId, customerServiceId, ...cycleOf(serviceCycleId),
    priority, status, progress, ...dates, checklist: checklist.map(([text, done]) => ({ text, done })),
    recurring: false, ...stamped,
  });

  const obligation = (
    id: string,
    [customerId, customerServiceId, serviceCycleId]: Links,
    type: ObligationType,
    description: string,
    [amountMinor, currencyCode]: Money,
    [issueDate, dueDate]: [string, string],
    status: ObligationStatus,
  ): FinancialObligation => ({
    id, customerId, customerServiceId, ...cycleOf(serviceCycleId), type, description,
    amountMinor, currencyCode, issueDate, dueDate, status, ...stamped,
  });

  const payment = (
    id: string,
    customerId: string,
    paymentDate: string,
    [amountMinor, currencyCode]: Money,
    [paymentMethod, referenceNumber]: [PaymentMethod, string],
    notes: string,
  ): PaymentReceived => ({
    id, customerId, paymentDate, amountMinor, currencyCode, paymentMethod, referenceNumber, notes, createdAt: stamp,
  });

  const rule = (
    id: string,
    entityType: string,
    eventType: string,
    daysOffset: number,
    priority: string,
    messageTemplateId: string,
  ): NotificationRule => ({ id, entityType, eventType, daysOffset, priority, active: true, messageTemplateId });

  // The table requires createdAt, so the templates carry the seed moment too.
  const template = (id: string, name: string, ...lines: string[]): MessageTemplate => ({
    id, name, body: lines.join('\n'), createdAt: stamp,
  });

  return { definition, customer, customerService, task, obligation, payment, rule, template };
}

/** The demonstration records as of `now` (dates are UTC calendar days around it). */
export function buildDemoSeedData(now: Date = new Date()): DemoSeedData {
  const stamp = now.toISOString();
  const day = (offset: number) => new Date(now.getTime() + offset * DAY_MS).toISOString().slice(0, 10);
  const created = { createdAt: stamp, updatedAt: stamp };

  const { definition, customer, customerService, task, obligation, payment, rule, template } = recordBuilders(stamp);

  const currencies: Currency[] = DEFAULT_CURRENCIES.map(({ exchangeRateUsd: _rate, ...currency }) => ({ ...currency }));

  const serviceCategories: ServiceCategory[] = [
    { id: 'cat-hosting', name: demo('الاستضافة السحابية'), description: 'استضافة المواقع والتطبيقات على خوادم سريعة وآمنة.' },
    { id: 'cat-domains', name: demo('تسجيل النطاقات'), description: 'حجز أسماء النطاقات وتجديدها وإدارة سجلاتها.' },
    { id: 'cat-dev', name: demo('تطوير الويب والتطبيقات'), description: 'بناء المواقع وتطبيقات الجوال حسب الطلب.' },
    { id: 'cat-marketing', name: demo('التسويق الإلكتروني'), description: 'إدارة الحملات الإعلانية المدفوعة على المنصات الرقمية.' },
    { id: 'cat-design', name: demo('التصميم والهوية البصرية'), description: 'تصميم الشعارات والهويات البصرية للعلامات التجارية.' },
  ].map((category) => ({ ...category, createdAt: stamp }));

  const serviceDefinitions: ServiceDefinition[] = [
    definition('def-cloud-hosting', 'SRV-HOST', 'استضافة سحابية سنوية', 'cat-hosting',
      'استضافة موقع على خادم سحابي مع نسخ احتياطي يومي وشهادة أمان.',
      ['recurring', 'recurring', 1, 'year'], true, 'active', [
        field('field-host-domain', 'domain_name', 'اسم النطاق', 'text', true),
        field('field-host-storage', 'storage_gb', 'المساحة التخزينية (غيغابايت)', 'number', true),
      ]),
    definition('def-domain-reg', 'SRV-DOM', 'تسجيل نطاق سنوي', 'cat-domains',
      'حجز نطاق وتجديده سنوياً مع حماية من النقل غير المصرح به.',
      ['recurring', 'fixed', 1, 'year'], true, 'active', [
        field('field-dom-name', 'domain_locked', 'النطاق المحجوز', 'text', true),
        field('field-dom-registrar', 'registrar', 'جهة التسجيل', 'select', true, ['Registrar One', 'NameHub', 'DomainPoint', 'نورفكس لابز']),
      ]),
    definition('def-web-dev', 'SRV-WEBDEV', 'تطوير موقع إلكتروني', 'cat-dev',
      'تصميم وبرمجة موقع متجاوب مع لوحة تحكم لإدارة المحتوى.',
      ['project', 'installments', 45, 'day'], false, 'in_progress', [
        field('field-dev-stack', 'tech_stack', 'التقنيات المستخدمة', 'text', false),
        field('field-dev-design', 'design_link', 'رابط التصميم', 'url', false),
      ]),
    definition('def-ad-campaign', 'SRV-CAMP', 'حملة إعلانية ممولة', 'cat-marketing',
      'إعداد حملة إعلانية شهرية ومتابعة نتائجها وتقرير أدائها.',
      ['campaign', 'variable', 1, 'month'], true, 'active', [
        field('field-camp-platform', 'platform', 'المنصة الإعلانية', 'select', true, ['Facebook', 'Instagram', 'Google Ads', 'TikTok']),
        field('field-camp-budget', 'ad_budget', 'ميزانية الإعلان (دولار)', 'number', true),
      ]),
    definition('def-logo-design', 'SRV-DSG', 'تصميم شعار وهوية', 'cat-design',
      'تصميم شعار مع دليل ألوان وخطوط للعلامة التجارية.',
      ['one_time', 'fixed', 10, 'day'], false, 'in_progress', [
        field('field-dsg-colors', 'brand_colors', 'ألوان العلامة التجارية', 'text', false),
      ]),
  ];

  const customers: Customer[] = [
    customer('cust-1', 'CUST-101', 'company', 'شركة الياسمين للتجارة', ['شركة الياسمين للتجارة العامة', 'سامر الخطيب'],
      ['+963944123456', 'info@yasmin-trade.sy', 'دمشق', 'دمشق، المزة، شارع الجلاء، بناء 12'],
      'توصية من عميل', 'whatsapp', 'عميل دائم يفضل التواصل صباحاً.'),
    customer('cust-2', 'CUST-102', 'company', 'مؤسسة الشهباء للإلكترونيات', ['مؤسسة الشهباء للإلكترونيات', 'رنا حداد'],
      ['+963933654321', 'contact@shahba-electronics.sy', 'حلب', 'حلب، العزيزية، شارع القوتلي، مكتب 4'],
      'إعلان على فيسبوك', 'whatsapp', 'يحتاج تذكيراً قبل موعد تجديد النطاق.'),
    customer('cust-3', 'CUST-103', 'individual', 'محمد العلي', null,
      ['+963955778899', 'm.alali@example.com', 'حمص', 'حمص، الإنشاءات، شارع الحضارة'],
      'زيارة المكتب', 'phone', 'يدفع على أقساط حسب مراحل المشروع.'),
    customer('cust-4', 'CUST-104', 'individual', 'لينا يوسف', null,
      ['+963988112233', 'lina.yousef@example.com', 'اللاذقية', 'اللاذقية، الزراعة، قرب دوار الأزهري'],
      'موقع الشركة', 'whatsapp', 'مهتمة بخدمات التصميم.'),
  ];

  const customerServices: CustomerService[] = [
    customerService('cs-hosting-1', 'cust-1', 'def-cloud-hosting', 'استضافة موقع الياسمين',
      'استضافة سحابية للموقع الرسمي مع بريد إلكتروني للشركة.',
      { orderDate: day(-340), startDate: day(-340), expectedDeliveryDate: day(-338), endDate: day(25) },
      ['active', 'pending', true], 'أحمد السيد', {
        requirements: 'عشرون غيغابايت تخزين، خمسة حسابات بريد، شهادة SSL.',
        agreementTerms: 'يُدفع الاشتراك سنوياً مقدماً ويُجدد تلقائياً ما لم يُبلغ العميل قبل شهر.',
        customFieldValues: { domain_name: 'yasmin-trade.sy', storage_gb: 20 },
      }),
    customerService('cs-domain-1', 'cust-2', 'def-domain-reg', 'نطاق الشهباء للإلكترونيات',
      'تسجيل نطاق الموقع التجاري للمؤسسة.',
      { orderDate: day(-361), startDate: day(-361), endDate: day(-1) },
      ['expired', 'pending', true], 'رامي حسن',
      { customFieldValues: { domain_locked: 'shahba-electronics.sy', registrar: 'NameHub' } }),
    customerService('cs-webdev-1', 'cust-3', 'def-web-dev', 'موقع شخصي لمحمد العلي',
      'موقع تعريفي بأعمال العميل مع معرض صور ونموذج تواصل.',
      { orderDate: day(-15), startDate: day(-15), expectedDeliveryDate: day(30) },
      ['in_progress', 'not_renewing', false], 'سارة منصور',
      { customFieldValues: { tech_stack: 'React, Node.js', design_link: 'https://design.example.com/alali-site' } }),
    customerService('cs-campaign-1', 'cust-1', 'def-ad-campaign', 'حملة إطلاق منتجات الياسمين',
      'حملة إعلانية لشهر واحد للترويج للمنتجات الجديدة.',
      { orderDate: day(0), startDate: day(0), expectedDeliveryDate: day(30), endDate: day(30) },
      ['active', 'pending', true], 'أحمد السيد',
      { customFieldValues: { platform: 'Instagram', ad_budget: 450 } }),
  ];

  const serviceCycles: ServiceCycle[] = [
    { id: 'cycle-host-1', customerServiceId: 'cs-hosting-1', cycleNumber: 1, startDate: day(-340), endDate: day(25), status: 'active' },
    { id: 'cycle-dom-1', customerServiceId: 'cs-domain-1', cycleNumber: 1, startDate: day(-361), endDate: day(-1), status: 'expired' },
  ].map((cycle) => ({ ...cycle, renewalDecision: 'pending', createdAt: stamp }));

  const tasks: Task[] = [
    task('task-1', 'تجهيز خادم استضافة الياسمين', 'إعداد حساب الاستضافة ونقل الموقع وتفعيل البريد.',
      ['cust-1', 'cs-hosting-1', 'cycle-host-1'], ['high', 'completed', 100],
      { startDate: day(-339), dueDate: day(-335), completedAt: day(-336) },
      [['إنشاء حساب الاستضافة', true], ['ربط النطاق بالخادم', true], ['تفعيل شهادة SSL', true]]),
    task('task-2', 'برمجة صفحات موقع محمد العلي', 'تنفيذ الصفحات حسب التصميم المعتمد وربط نموذج التواصل.',
      ['cust-3', 'cs-webdev-1'], ['normal', 'in_progress', 60],
      { startDate: day(-10), dueDate: day(5) },
      [['الصفحة الرئيسية', true], ['معرض الأعمال', true], ['نموذج التواصل', false]]),
    task('task-3', 'متابعة تجديد نطاق الشهباء', 'التواصل مع العميل لتجديد النطاق قبل حذفه من جهة التسجيل.',
      ['cust-2', 'cs-domain-1', 'cycle-dom-1'], ['urgent', 'new', 0],
      { startDate: day(-3), dueDate: day(-1) },
      [['الاتصال بالعميل', false], ['إرسال فاتورة التجديد', false], ['تجديد النطاق لدى جهة التسجيل', false]]),
  ];

  const financialObligations: FinancialObligation[] = [
    obligation('ob-host-1', ['cust-1', 'cs-hosting-1', 'cycle-host-1'], 'recurring', 'رسوم الاستضافة السحابية للسنة الأولى',
      [12000, 'USD'], [day(-340), day(-310)], 'paid'),
    obligation('ob-dom-1', ['cust-2', 'cs-domain-1', 'cycle-dom-1'], 'fixed', 'رسوم تسجيل النطاق السنوية',
      [1500, 'USD'], [day(-361), day(-331)], 'overdue'),
    obligation('ob-webdev-setup', ['cust-3', 'cs-webdev-1'], 'installment', 'الدفعة الأولى لتطوير الموقع (بدء العمل)',
      [1500000, 'SYP'], [day(-15), day(-12)], 'partially_paid'),
    obligation('ob-webdev-delivery', ['cust-3', 'cs-webdev-1'], 'installment', 'الدفعة الثانية لتطوير الموقع (التسليم)',
      [2000000, 'SYP'], [day(-15), day(30)], 'pending'),
  ];

  const paymentsReceived: PaymentReceived[] = [
    payment('pay-host-1', 'cust-1', day(-335), [12000, 'USD'], ['western_union', 'WU-4821-7730'], 'تسديد كامل رسوم الاستضافة.'),
    payment('pay-webdev-1', 'cust-3', day(-12), [1000000, 'SYP'], ['hawala', 'HW-2024-0193'], 'دفعة جزئية من القسط الأول.'),
  ];

  const paymentAllocations: PaymentAllocation[] = [
    { id: 'alloc-1', paymentId: 'pay-host-1', obligationId: 'ob-host-1', allocatedAmountMinor: 12000, createdAt: stamp },
    { id: 'alloc-2', paymentId: 'pay-webdev-1', obligationId: 'ob-webdev-setup', allocatedAmountMinor: 1000000, createdAt: stamp },
  ];

  const companyPayables: CompanyPayable[] = [
    {
      id: 'cp-server-1',
      payeeName: 'شركة السحابة الأولى لمزودي الخوادم',
      category: 'server',
      description: 'اشتراك الخادم المخصص لاستضافة مواقع العملاء',
      amountMinor: 8500,
      currencyCode: 'USD',
      issueDate: day(-10),
      dueDate: day(5),
      status: 'pending',
      ...created,
    },
  ];

  const notificationRules: NotificationRule[] = [
    rule('rule-srv-30', 'customer_service', 'expiry', 30, 'normal', 'tmpl-host-expiry'),
    rule('rule-srv-15', 'customer_service', 'expiry', 15, 'high', 'tmpl-host-expiry'),
    rule('rule-srv-7', 'customer_service', 'expiry', 7, 'high', 'tmpl-host-expiry'),
    rule('rule-srv-1', 'customer_service', 'expiry', 1, 'urgent', 'tmpl-host-expiry'),
    rule('rule-srv-0', 'customer_service', 'expiry', 0, 'urgent', 'tmpl-host-expiry'),
    rule('rule-ob-3', 'financial_obligation', 'due', 3, 'normal', 'tmpl-payment-demand'),
    rule('rule-ob-0', 'financial_obligation', 'due', 0, 'high', 'tmpl-payment-demand'),
    rule('rule-ob-neg1', 'financial_obligation', 'overdue', -1, 'high', 'tmpl-payment-demand'),
    rule('rule-ob-neg7', 'financial_obligation', 'overdue', -7, 'urgent', 'tmpl-payment-demand'),
  ];

  const messageTemplates: MessageTemplate[] = [
    template('tmpl-host-expiry', 'إنذار اقتراب انتهاء الاستضافة [DEMO]',
      'عزيزنا العميل {{customerName}}،',
      '',
      'نود إعلامك بأن خدمة الاستضافة الخاصة بك ({{serviceName}}) ستنتهي خلال {{daysRemaining}} أيام (تاريخ الانتهاء: {{endDate}}).',
      '',
      'يرجى التنسيق معنا لتجديد الخدمة قبل توقف الموقع ونطاق العمل الخاص بك.',
      '',
      'فريق العمليات - نورفكس لابز'),
    template('tmpl-payment-demand', 'مطالبة بدفعة مستحقة [DEMO]',
      'السيد/الشركة: {{customerName}} المحترمين،',
      '',
      'تحية طيبة وبعد،',
      '',
      'نذكركم بوجود مستحق مالي مستحق الدفع بموجب الاتفاق المشترك:',
      '- التفاصيل: {{serviceName}}',
      '- المبلغ المستحق: {{amountDue}}',
      '- تاريخ الاستحقاق: {{endDate}}',
      '',
      'يرجى تسديد المبلغ المذكور عبر الحوالات البنكية أو نقداً لتجنب تعليق الخدمات.',
      '',
      'شاكرين تعاونكم المستمر معنا.',
      'نورفكس لابز'),
    template('tmpl-payment-confirm', 'تأكيد استلام دفعة [DEMO]',
      'المحترم {{customerName}}،',
      '',
      'نشكركم على ثقتكم الغالية. تم استلام وتوثيق الدفعة المالية بنجاح بقيمة {{amountDue}}.',
      '',
      'تم تخصيص المبلغ للحساب الخاص بكم.',
      '',
      'نورفكس لابز'),
  ];

  return {
    currencies,
    serviceCategories,
    serviceDefinitions,
    customers,
    customerServices,
    serviceCycles,
    tasks,
    financialObligations,
    paymentsReceived,
    paymentAllocations,
    companyPayables,
    paymentsMade: [] as PaymentMade[],
    notificationRules,
    messageTemplates,
    notificationInstances: [] as NotificationInstance[],
    communicationLogs: [] as CommunicationLog[],
    auditLogs: [] as AuditLogEntry[],
  };
}

/** The demonstration records as of when the page loaded; `seedDemoData` builds its own at the time it runs. */
export const DEMO_SEED_DATA: DemoSeedData = buildDemoSeedData();

export interface SeedOptions {
  /** Inside the desktop host currencies, rules and templates are left to the database's own seed rows. */
  inDesktopHost: boolean;
  /** The seed's moment; now when left out. */
  now?: Date;
}

/**
 * Writes the demonstration data into every collection that is empty, then one
 * audit row. A collection that already holds a row, or that cannot be read, is
 * left alone: fixed seed ids would otherwise overwrite the user's rows. A record
 * that cannot be written is logged and skipped. Fails only when the audit row
 * cannot be written.
 */
export async function seedDemoData(adapter: StorageAdapter, options: SeedOptions): Promise<void> {
  const now = options.now ?? new Date();
  const data = buildDemoSeedData(now);

  for (const collection of DEMO_SEED_ORDER) {
    const records = data[collection] as unknown as Array<Record<string, unknown>>;
    if (records.length === 0) continue;
    if (options.inDesktopHost && HOST_SEEDED_COLLECTIONS.includes(collection)) continue;

    let existing: unknown[];
    try {
      existing = await adapter.getAll(collection);
    } catch (error) {
      console.warn(`${SEED_WARNING}${collection}`, 'read failed, collection left alone:', errorText(error));
      continue;
    }
    if (existing.length > 0) continue;

    for (const record of records) {
      try {
        await adapter.create(collection, record);
      } catch (error) {
        console.warn(`${SEED_WARNING}${collection}`, record.id, errorText(error));
      }
    }
  }

  const stamp = now.toISOString();
  await adapter.create('auditLogs', {
    id: `audit-seed-${now.getTime()}`,
    action: 'restore',
    entityType: 'database',
    entityId: 'seed',
    entityLabel: SEED_AUDIT_LABEL,
    newData: JSON.stringify({ seededAt: stamp }),
    timestamp: stamp,
    notes: SEED_AUDIT_NOTE,
  });
}
