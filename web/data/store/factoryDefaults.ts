// What a factory reset leaves behind: two currencies, five rules, two templates
// and the one audit row that records the reset.
import type { AuditLogEntry, Currency, MessageTemplate, NotificationRule } from '../types';

export const FACTORY_CURRENCIES: readonly Currency[] = [
  { id: 'USD', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: true, isDefault: true, exchangeRateUsd: 1 },
  { id: 'SYP', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: true, isDefault: false, exchangeRateUsd: 130 },
];

export const FACTORY_RULES: readonly NotificationRule[] = [
  { id: 'rule-srv-30', entityType: 'customer_service', eventType: 'expiry', daysOffset: 30, priority: 'normal', active: true, messageTemplateId: 'tmpl-host-expiry' },
  { id: 'rule-srv-7', entityType: 'customer_service', eventType: 'expiry', daysOffset: 7, priority: 'high', active: true, messageTemplateId: 'tmpl-host-expiry' },
  { id: 'rule-srv-0', entityType: 'customer_service', eventType: 'expiry', daysOffset: 0, priority: 'urgent', active: true, messageTemplateId: 'tmpl-host-expiry' },
  { id: 'rule-ob-3', entityType: 'financial_obligation', eventType: 'due', daysOffset: 3, priority: 'normal', active: true, messageTemplateId: 'tmpl-payment-demand' },
  { id: 'rule-ob-0', entityType: 'financial_obligation', eventType: 'due', daysOffset: 0, priority: 'high', active: true, messageTemplateId: 'tmpl-payment-demand' },
];

export const HOST_EXPIRY_BODY = [
  'عزيزنا العميل {{customerName}}،',
  '',
  'نود إعلامك بأن خدمة ({{serviceName}}) ستنتهي خلال {{daysRemaining}} أيام (تاريخ الانتهاء: {{endDate}}).',
  '',
  'يرجى التواصل معنا للتجديد في أسرع وقت لتجنب توقف الخدمة.',
  '',
  'نورفكس لابز',
].join('\n');

export const PAYMENT_DEMAND_BODY = [
  'السيد/الشركة: {{customerName}} المحترم،',
  '',
  'تحية طيبة،',
  '',
  'نذكركم بوجود مستحق مالي على خدمة {{serviceName}}:',
  '- القيمة: {{amountDue}}',
  '- تاريخ الاستحقاق: {{endDate}}',
  '',
  'يرجى تأكيد السداد لتسهيل متابعة العمليات.',
  '',
  'نورفكس لابز',
].join('\n');

export function factoryTemplates(createdAt: string): MessageTemplate[] {
  return [
    { id: 'tmpl-host-expiry', name: 'إنذار اقتراب انتهاء الخدمة السحابية', body: HOST_EXPIRY_BODY, createdAt },
    { id: 'tmpl-payment-demand', name: 'طلب دفعة مستحقة الدفع', body: PAYMENT_DEMAND_BODY, createdAt },
  ];
}

export const WIPE_AUDIT_LABEL = 'تصفير قاعدة البيانات';
export const WIPE_AUDIT_NOTE = 'تم تصفير جميع البيانات التجريبية وتهيئة المصنع بنجاح.';

export function wipeAuditRow(time: number, timestamp: string): AuditLogEntry {
  return {
    id: `audit-wipe-${time}`,
    action: 'delete',
    entityType: 'database',
    entityId: 'wipe',
    entityLabel: WIPE_AUDIT_LABEL,
    previousData: '',
    newData: '',
    timestamp,
    notes: WIPE_AUDIT_NOTE,
  };
}
