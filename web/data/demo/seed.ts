// The small demonstration data set written when the store starts on an empty
// customers table, so a new installation opens on screens with something in them.
// Dates are whole UTC days before or after the moment the seed runs.
import { errorText } from '../host';
import { DEFAULT_CURRENCIES } from '../rules/money';
import type { StorageAdapter } from '../storage/adapter';
import type {
  AuditLogEntry,
  CollectionRecords,
  CommunicationLog,
  CompanyPayable,
  Currency,
  Customer,
  CustomerService,
  FinancialObligation,
  MessageTemplate,
  NotificationInstance,
  NotificationRule,
  PaymentAllocation,
  PaymentMade,
  PaymentReceived,
  ServiceCategory,
  ServiceCycle,
  ServiceDefinition,
  Task,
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

/** The demonstration records as of `now` (dates are UTC calendar days around it). */
export function buildDemoSeedData(now: Date = new Date()): DemoSeedData {
  const stamp = now.toISOString();
  const day = (offset: number) => new Date(now.getTime() + offset * DAY_MS).toISOString().slice(0, 10);
  const created = { createdAt: stamp, updatedAt: stamp };

  const currencies: Currency[] = DEFAULT_CURRENCIES.map(({ exchangeRateUsd: _rate, ...currency }) => ({ ...currency }));

  const serviceCategories: ServiceCategory[] = [
    { id: 'cat-hosting', name: demo('الاستضافة السحابية'), description: 'استضافة المواقع والتطبيقات على خوادم سريعة وآمنة.' },
    { id: 'cat-domains', name: demo('تسجيل النطاقات'), description: 'حجز أسماء النطاقات وتجديدها وإدارة سجلاتها.' },
    { id: 'cat-dev', name: demo('تطوير الويب والتطبيقات'), description: 'بناء المواقع وتطبيقات الجوال حسب الطلب.' },
    { id: 'cat-marketing', name: demo('التسويق الإلكتروني'), description: 'إدارة الحملات الإعلانية المدفوعة على المنصات الرقمية.' },
    { id: 'cat-design', name: demo('التصميم والهوية البصرية'), description: 'تصميم الشعارات والهويات البصرية للعلامات التجارية.' },
  ].map((category) => ({ ...category, createdAt: stamp }));

  const serviceDefinitions: ServiceDefinition[] = [
    {
      id: 'def-cloud-hosting',
      code: 'SRV-HOST',
      name: demo('استضافة سحابية سنوية'),
      categoryId: 'cat-hosting',
      description: 'استضافة موقع على خادم سحابي مع نسخ احتياطي يومي وشهادة أمان.',
      deliveryType: 'recurring',
      billingType: 'recurring',
      defaultDurationValue: 1,
      defaultDurationUnit: 'year',
      renewable: true,
      defaultStatus: 'active',
      customFields: [
        { id: 'field-host-domain', name: 'domain_name', label: 'اسم النطاق', type: 'text', required: true, options: [] },
        { id: 'field-host-storage', name: 'storage_gb', label: 'المساحة التخزينية (غيغابايت)', type: 'number', required: true, options: [] },
      ],
    },
    {
      id: 'def-domain-reg',
      code: 'SRV-DOM',
      name: demo('تسجيل نطاق سنوي'),
      categoryId: 'cat-domains',
      description: 'حجز نطاق وتجديده سنوياً مع حماية من النقل غير المصرح به.',
      deliveryType: 'recurring',
      billingType: 'fixed',
      defaultDurationValue: 1,
      defaultDurationUnit: 'year',
      renewable: true,
      defaultStatus: 'active',
      customFields: [
        { id: 'field-dom-name', name: 'domain_locked', label: 'النطاق المحجوز', type: 'text', required: true, options: [] },
        {
          id: 'field-dom-registrar',
          name: 'registrar',
          label: 'جهة التسجيل',
          type: 'select',
          required: true,
          options: ['Registrar One', 'NameHub', 'DomainPoint', 'نورفكس لابز'],
        },
      ],
    },
    {
      id: 'def-web-dev',
      code: 'SRV-WEBDEV',
      name: demo('تطوير موقع إلكتروني'),
      categoryId: 'cat-dev',
      description: 'تصميم وبرمجة موقع متجاوب مع لوحة تحكم لإدارة المحتوى.',
      deliveryType: 'project',
      billingType: 'installments',
      defaultDurationValue: 45,
      defaultDurationUnit: 'day',
      renewable: false,
      defaultStatus: 'in_progress',
      customFields: [
        { id: 'field-dev-stack', name: 'tech_stack', label: 'التقنيات المستخدمة', type: 'text', required: false, options: [] },
        { id: 'field-dev-design', name: 'design_link', label: 'رابط التصميم', type: 'url', required: false, options: [] },
      ],
    },
    {
      id: 'def-ad-campaign',
      code: 'SRV-CAMP',
      name: demo('حملة إعلانية ممولة'),
      categoryId: 'cat-marketing',
      description: 'إعداد حملة إعلانية شهرية ومتابعة نتائجها وتقرير أدائها.',
      deliveryType: 'campaign',
      billingType: 'variable',
      defaultDurationValue: 1,
      defaultDurationUnit: 'month',
      renewable: true,
      defaultStatus: 'active',
      customFields: [
        {
          id: 'field-camp-platform',
          name: 'platform',
          label: 'المنصة الإعلانية',
          type: 'select',
          required: true,
          options: ['Facebook', 'Instagram', 'Google Ads', 'TikTok'],
        },
        { id: 'field-camp-budget', name: 'ad_budget', label: 'ميزانية الإعلان (دولار)', type: 'number', required: true, options: [] },
      ],
    },
    {
      id: 'def-logo-design',
      code: 'SRV-DSG',
      name: demo('تصميم شعار وهوية'),
      categoryId: 'cat-design',
      description: 'تصميم شعار مع دليل ألوان وخطوط للعلامة التجارية.',
      deliveryType: 'one_time',
      billingType: 'fixed',
      defaultDurationValue: 10,
      defaultDurationUnit: 'day',
      renewable: false,
      defaultStatus: 'in_progress',
      customFields: [
        { id: 'field-dsg-colors', name: 'brand_colors', label: 'ألوان العلامة التجارية', type: 'text', required: false, options: [] },
      ],
    },
  ].map((definition) => ({ ...definition, active: true, ...created }));

  const customers: Customer[] = [
    {
      id: 'cust-1',
      customerCode: 'CUST-101',
      customerType: 'company',
      name: demo('شركة الياسمين للتجارة'),
      companyName: 'شركة الياسمين للتجارة العامة',
      contactPerson: 'سامر الخطيب',
      mobile: '+963944123456',
      email: 'info@yasmin-trade.sy',
      city: 'دمشق',
      address: 'دمشق، المزة، شارع الجلاء، بناء 12',
      customerSource: 'توصية من عميل',
      preferredContactChannel: 'whatsapp',
      notes: 'عميل دائم يفضل التواصل صباحاً.',
    },
    {
      id: 'cust-2',
      customerCode: 'CUST-102',
      customerType: 'company',
      name: demo('مؤسسة الشهباء للإلكترونيات'),
      companyName: 'مؤسسة الشهباء للإلكترونيات',
      contactPerson: 'رنا حداد',
      mobile: '+963933654321',
      email: 'contact@shahba-electronics.sy',
      city: 'حلب',
      address: 'حلب، العزيزية، شارع القوتلي، مكتب 4',
      customerSource: 'إعلان على فيسبوك',
      preferredContactChannel: 'whatsapp',
      notes: 'يحتاج تذكيراً قبل موعد تجديد النطاق.',
    },
    {
      id: 'cust-3',
      customerCode: 'CUST-103',
      customerType: 'individual',
      name: demo('محمد العلي'),
      mobile: '+963955778899',
      email: 'm.alali@example.com',
      city: 'حمص',
      address: 'حمص، الإنشاءات، شارع الحضارة',
      customerSource: 'زيارة المكتب',
      preferredContactChannel: 'phone',
      notes: 'يدفع على أقساط حسب مراحل المشروع.',
    },
    {
      id: 'cust-4',
      customerCode: 'CUST-104',
      customerType: 'individual',
      name: demo('لينا يوسف'),
      mobile: '+963988112233',
      email: 'lina.yousef@example.com',
      city: 'اللاذقية',
      address: 'اللاذقية، الزراعة، قرب دوار الأزهري',
      customerSource: 'موقع الشركة',
      preferredContactChannel: 'whatsapp',
      notes: 'مهتمة بخدمات التصميم.',
    },
  ].map((customer) => ({ ...customer, whatsappNumber: customer.mobile, country: 'سوريا', status: 'active', ...created }));

  const customerServices: CustomerService[] = [
    {
      id: 'cs-hosting-1',
      customerId: 'cust-1',
      serviceDefinitionId: 'def-cloud-hosting',
      title: demo('استضافة موقع الياسمين'),
      description: 'استضافة سحابية للموقع الرسمي مع بريد إلكتروني للشركة.',
      orderDate: day(-340),
      startDate: day(-340),
      expectedDeliveryDate: day(-338),
      endDate: day(25),
      status: 'active',
      renewalStatus: 'pending',
      renewable: true,
      assignedEmployeeName: 'أحمد السيد',
      requirements: 'عشرون غيغابايت تخزين، خمسة حسابات بريد، شهادة SSL.',
      agreementTerms: 'يُدفع الاشتراك سنوياً مقدماً ويُجدد تلقائياً ما لم يُبلغ العميل قبل شهر.',
      customFieldValues: { domain_name: 'yasmin-trade.sy', storage_gb: 20 },
    },
    {
      id: 'cs-domain-1',
      customerId: 'cust-2',
      serviceDefinitionId: 'def-domain-reg',
      title: demo('نطاق الشهباء للإلكترونيات'),
      description: 'تسجيل نطاق الموقع التجاري للمؤسسة.',
      orderDate: day(-361),
      startDate: day(-361),
      endDate: day(-1),
      status: 'expired',
      renewalStatus: 'pending',
      renewable: true,
      assignedEmployeeName: 'رامي حسن',
      customFieldValues: { domain_locked: 'shahba-electronics.sy', registrar: 'NameHub' },
    },
    {
      id: 'cs-webdev-1',
      customerId: 'cust-3',
      serviceDefinitionId: 'def-web-dev',
      title: demo('موقع شخصي لمحمد العلي'),
      description: 'موقع تعريفي بأعمال العميل مع معرض صور ونموذج تواصل.',
      orderDate: day(-15),
      startDate: day(-15),
      expectedDeliveryDate: day(30),
      status: 'in_progress',
      renewalStatus: 'not_renewing',
      renewable: false,
      assignedEmployeeName: 'سارة منصور',
      customFieldValues: { tech_stack: 'React, Node.js', design_link: 'https://design.example.com/alali-site' },
    },
    {
      id: 'cs-campaign-1',
      customerId: 'cust-1',
      serviceDefinitionId: 'def-ad-campaign',
      title: demo('حملة إطلاق منتجات الياسمين'),
      description: 'حملة إعلانية لشهر واحد للترويج للمنتجات الجديدة.',
      orderDate: day(0),
      startDate: day(0),
      expectedDeliveryDate: day(30),
      endDate: day(30),
      status: 'active',
      renewalStatus: 'pending',
      renewable: true,
      assignedEmployeeName: 'أحمد السيد',
      customFieldValues: { platform: 'Instagram', ad_budget: 450 },
    },
  ].map((service) => ({ ...service, ...created }));

  const serviceCycles: ServiceCycle[] = [
    { id: 'cycle-host-1', customerServiceId: 'cs-hosting-1', cycleNumber: 1, startDate: day(-340), endDate: day(25), status: 'active' },
    { id: 'cycle-dom-1', customerServiceId: 'cs-domain-1', cycleNumber: 1, startDate: day(-361), endDate: day(-1), status: 'expired' },
  ].map((cycle) => ({ ...cycle, renewalDecision: 'pending', createdAt: stamp }));

  const tasks: Task[] = [
    {
      id: 'task-1',
      title: demo('تجهيز خادم استضافة الياسمين'),
      description: 'إعداد حساب الاستضافة ونقل الموقع وتفعيل البريد.',
      customerId: 'cust-1',
      customerServiceId: 'cs-hosting-1',
      serviceCycleId: 'cycle-host-1',
      priority: 'high',
      status: 'completed',
      progress: 100,
      startDate: day(-339),
      dueDate: day(-335),
      completedAt: day(-336),
      checklist: [
        { text: 'إنشاء حساب الاستضافة', done: true },
        { text: 'ربط النطاق بالخادم', done: true },
        { text: 'تفعيل شهادة SSL', done: true },
      ],
    },
    {
      id: 'task-2',
      title: demo('برمجة صفحات موقع محمد العلي'),
      description: 'تنفيذ الصفحات حسب التصميم المعتمد وربط نموذج التواصل.',
      customerId: 'cust-3',
      customerServiceId: 'cs-webdev-1',
      priority: 'normal',
      status: 'in_progress',
      progress: 60,
      startDate: day(-10),
      dueDate: day(5),
      checklist: [
        { text: 'الصفحة الرئيسية', done: true },
        { text: 'معرض الأعمال', done: true },
        { text: 'نموذج التواصل', done: false },
      ],
    },
    {
      id: 'task-3',
      title: demo('متابعة تجديد نطاق الشهباء'),
      description: 'التواصل مع العميل لتجديد النطاق قبل حذفه من جهة التسجيل.',
      customerId: 'cust-2',
      customerServiceId: 'cs-domain-1',
      serviceCycleId: 'cycle-dom-1',
      priority: 'urgent',
      status: 'new',
      progress: 0,
      startDate: day(-3),
      dueDate: day(-1),
      checklist: [
        { text: 'الاتصال بالعميل', done: false },
        { text: 'إرسال فاتورة التجديد', done: false },
        { text: 'تجديد النطاق لدى جهة التسجيل', done: false },
      ],
    },
  ].map((task) => ({ ...task, recurring: false, ...created }));

  const financialObligations: FinancialObligation[] = [
    {
      id: 'ob-host-1',
      customerId: 'cust-1',
      customerServiceId: 'cs-hosting-1',
      serviceCycleId: 'cycle-host-1',
      type: 'recurring',
      description: 'رسوم الاستضافة السحابية للسنة الأولى',
      amountMinor: 12000,
      currencyCode: 'USD',
      issueDate: day(-340),
      dueDate: day(-310),
      status: 'paid',
    },
    {
      id: 'ob-dom-1',
      customerId: 'cust-2',
      customerServiceId: 'cs-domain-1',
      serviceCycleId: 'cycle-dom-1',
      type: 'fixed',
      description: 'رسوم تسجيل النطاق السنوية',
      amountMinor: 1500,
      currencyCode: 'USD',
      issueDate: day(-361),
      dueDate: day(-331),
      status: 'overdue',
    },
    {
      id: 'ob-webdev-setup',
      customerId: 'cust-3',
      customerServiceId: 'cs-webdev-1',
      type: 'installment',
      description: 'الدفعة الأولى لتطوير الموقع (بدء العمل)',
      amountMinor: 1500000,
      currencyCode: 'SYP',
      issueDate: day(-15),
      dueDate: day(-12),
      status: 'partially_paid',
    },
    {
      id: 'ob-webdev-delivery',
      customerId: 'cust-3',
      customerServiceId: 'cs-webdev-1',
      type: 'installment',
      description: 'الدفعة الثانية لتطوير الموقع (التسليم)',
      amountMinor: 2000000,
      currencyCode: 'SYP',
      issueDate: day(-15),
      dueDate: day(30),
      status: 'pending',
    },
  ].map((obligation) => ({ ...obligation, ...created }));

  const paymentsReceived: PaymentReceived[] = [
    {
      id: 'pay-host-1',
      customerId: 'cust-1',
      paymentDate: day(-335),
      amountMinor: 12000,
      currencyCode: 'USD',
      paymentMethod: 'western_union',
      referenceNumber: 'WU-4821-7730',
      notes: 'تسديد كامل رسوم الاستضافة.',
      createdAt: stamp,
    },
    {
      id: 'pay-webdev-1',
      customerId: 'cust-3',
      paymentDate: day(-12),
      amountMinor: 1000000,
      currencyCode: 'SYP',
      paymentMethod: 'hawala',
      referenceNumber: 'HW-2024-0193',
      notes: 'دفعة جزئية من القسط الأول.',
      createdAt: stamp,
    },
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

  const rule = (
    id: string,
    entityType: string,
    eventType: string,
    daysOffset: number,
    priority: string,
    messageTemplateId: string,
  ): NotificationRule => ({ id, entityType, eventType, daysOffset, priority, active: true, messageTemplateId });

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

  // The table requires createdAt, so the templates carry the seed moment too.
  const messageTemplates: MessageTemplate[] = [
    {
      id: 'tmpl-host-expiry',
      name: 'إنذار اقتراب انتهاء الاستضافة [DEMO]',
      body: [
        'عزيزنا العميل {{customerName}}،',
        '',
        'نود إعلامك بأن خدمة الاستضافة الخاصة بك ({{serviceName}}) ستنتهي خلال {{daysRemaining}} أيام (تاريخ الانتهاء: {{endDate}}).',
        '',
        'يرجى التنسيق معنا لتجديد الخدمة قبل توقف الموقع ونطاق العمل الخاص بك.',
        '',
        'فريق العمليات - نورفكس لابز',
      ].join('\n'),
    },
    {
      id: 'tmpl-payment-demand',
      name: 'مطالبة بدفعة مستحقة [DEMO]',
      body: [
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
        'نورفكس لابز',
      ].join('\n'),
    },
    {
      id: 'tmpl-payment-confirm',
      name: 'تأكيد استلام دفعة [DEMO]',
      body: [
        'المحترم {{customerName}}،',
        '',
        'نشكركم على ثقتكم الغالية. تم استلام وتوثيق الدفعة المالية بنجاح بقيمة {{amountDue}}.',
        '',
        'تم تخصيص المبلغ للحساب الخاص بكم.',
        '',
        'نورفكس لابز',
      ].join('\n'),
    },
  ].map((template) => ({ ...template, createdAt: stamp }));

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
