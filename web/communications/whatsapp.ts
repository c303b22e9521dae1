// WhatsApp messages from the built-in templates: who a reminder is about, the
// text filled in for it, the recipient's digits and the click-to-chat link.
import { formatAmountInSyp, formatDate, obligationRemaining, type CurrencyList } from '../data/rules';
import type { Customer, CustomerService, FinancialObligation, NotificationInstance, PaymentAllocation } from '../data/types';
import { indexBy } from '../data/rules/indexes';
import { normalizePhoneKey, phoneDigits } from '../data/rules/phoneKey';
import { obligationOwes } from '../data/rules/reminderUpkeep';

export type WhatsAppTemplateId = 'invoice_reminder' | 'service_expiry' | 'payment_receipt';

export interface WhatsAppTemplate {
  id: WhatsAppTemplateId;
  name: string;
  text: string;
}

export const WHATSAPP_TEMPLATES: readonly WhatsAppTemplate[] = [
  {
    id: 'invoice_reminder',
    name: 'تذكير بالفاتورة المستحقة للتحصيل',
    text: [
      'مرحباً سيد/ة [ClientName]،',
      '',
      'نأمل أنك بخير. نود تذكيرك بلطف بالفاتورة المستحقة لمشروع [ServiceName] بقيمة [Amount].',
      'يرجى تسديد المبلغ قبل تاريخ الاستحقاق في [DueDate] لضمان استمرار عمل الخدمة.',
      '',
      'شاكرين تعاونك الدائم.',
      'شركة نورفكس لابز – Norvix Labs',
    ].join('\n'),
  },
  {
    id: 'service_expiry',
    name: 'تنبيه قرب انتهاء صلاحية الخدمة',
    text: [
      'مرحباً سيد/ة [ClientName]،',
      '',
      'نود إعلامك بأن اشتراكك الجاري في خدمة [ServiceName] سينتهي قريباً بتاريخ [DueDate].',
      'لضمان عدم توقف الخدمة أو حذف البيانات، نرجو منك إعلامنا برغبتك في التجديد وإتمام تسوية كلفة الاشتراك بقيمة [Amount].',
      '',
      'دمت بخير،',
      'فريق عمليات نورفكس لابز – Norvix Labs',
    ].join('\n'),
  },
  {
    id: 'payment_receipt',
    name: 'سند قبض وتأكيد استلام دفعة',
    text: [
      'مرحباً سيد/ة [ClientName]،',
      '',
      'تم استلام دفعتك المالية الكريمة بقيمة [Amount] بنجاح وتوثيقها بسجل حسابكم لخدمة [ServiceName] بتاريخ اليوم.',
      'سعداء بتقديم الدعم لكم دائماً.',
      '',
      'تحياتنا،',
      'القسم المالي – نورفكس لابز',
    ].join('\n'),
  },
];

export const WHATSAPP_SEND_URL = 'https://api.whatsapp.com/send';
export const TEXT_AMOUNT_UNKNOWN = 'القيمة المالية المستحقة';
export const TEXT_DEAR_CUSTOMER = 'العميل الكريم';

/** What filling a template needs to know beside the notification. */
export interface MessageContext {
  customers: readonly Pick<Customer, 'id' | 'name' | 'whatsappNumber' | 'mobile'>[];
  customerServices: readonly Pick<CustomerService, 'id' | 'customerId'>[];
  financialObligations: readonly FinancialObligation[];
  paymentAllocations: readonly Pick<PaymentAllocation, 'paymentId' | 'obligationId' | 'allocatedAmountMinor'>[];
  currencies: CurrencyList;
}

type Notification = Pick<NotificationInstance, 'entityType' | 'entityId' | 'entityLabel' | 'title' | 'dueDate'>;

/** The customer id a reminder is about; empty when its record is gone. */
export function notificationCustomerId(notification: Notification, context: MessageContext): string {
  const source =
    notification.entityType === 'customer_service'
      ? indexBy(context.customerServices, 'id').get(notification.entityId)
      : indexBy(context.financialObligations, 'id').get(notification.entityId);
  return source?.customerId ?? '';
}

export function notificationCustomer(notification: Notification, context: MessageContext) {
  const id = notificationCustomerId(notification, context);
  return id === '' ? undefined : indexBy(context.customers, 'id').get(id);
}

/** What a payment reminder asks for: what is still owed, in SYP and in its own currency. */
export function notificationAmountText(notification: Notification, context: MessageContext): string {
  if (notification.entityType === 'customer_service') return TEXT_AMOUNT_UNKNOWN;
  const obligation = indexBy(context.financialObligations, 'id').get(notification.entityId);
  if (!obligation) return TEXT_AMOUNT_UNKNOWN;
  const owed = obligationRemaining(obligation, context.paymentAllocations);
  return formatAmountInSyp(owed, obligation.currencyCode, context.currencies, obligation.exchangeRate);
}

/**
 * Whether the reminder is about a debt that asks for nothing any more (paid in
 * full or waived since): no payment reminder is composed for it.
 */
export function reminderOwesNothing(notification: Notification, context: MessageContext): boolean {
  if (notification.entityType !== 'financial_obligation') return false;
  const obligation = indexBy(context.financialObligations, 'id').get(notification.entityId);
  return !!obligation && !obligationOwes(obligation, context.paymentAllocations);
}

export function fillWhatsAppTemplate(templateId: WhatsAppTemplateId, notification: Notification, context: MessageContext): string {
  const template = WHATSAPP_TEMPLATES.find((t) => t.id === templateId) ?? WHATSAPP_TEMPLATES[0]!;
  const values: Record<string, string> = {
    '[ClientName]': nonEmpty(notificationCustomer(notification, context)?.name) ?? TEXT_DEAR_CUSTOMER,
    '[ServiceName]': nonEmpty(notification.entityLabel) ?? notification.title,
    '[DueDate]': formatDate(notification.dueDate),
    '[Amount]': notificationAmountText(notification, context),
  };
  // One pass, so a customer's name that looks like a placeholder stays as typed.
  return template.text.replace(/\[(ClientName|ServiceName|DueDate|Amount)\]/g, (placeholder) => values[placeholder] ?? placeholder);
}

function nonEmpty(text: string | null | undefined): string | undefined {
  return typeof text === 'string' && text.trim() !== '' ? text : undefined;
}

/**
 * The recipient's digits for a send link, or the empty text when the number has
 * no digits. A Syrian mobile in any written form becomes 963 and its nine digits;
 * anything else loses a leading 00 and is kept as written.
 */
export function toWhatsAppPhone(typed: string): string {
  const digits = phoneDigits(typed);
  // "0963…" is the country code written after a trunk zero.
  const key = normalizePhoneKey(digits) || (digits.startsWith('0963') ? normalizePhoneKey(digits.slice(1)) : '');
  if (key !== '') return `963${key}`;
  return digits.startsWith('00') ? digits.slice(2) : digits;
}

/** The click-to-chat link: only the fixed address, the digits and the encoded text. */
export function whatsAppSendLink(phoneDigits: string, text: string): string {
  if (!/^\d+$/.test(phoneDigits)) throw new Error('A WhatsApp link needs the recipient digits.');
  return `${WHATSAPP_SEND_URL}?phone=${phoneDigits}&text=${encodeURIComponent(text)}`;
}

/** The number a message to this customer goes to: WhatsApp, else mobile, else none. */
export function recipientNumber(customer: Pick<Customer, 'whatsappNumber' | 'mobile'> | undefined): string {
  return nonEmpty(customer?.whatsappNumber) ?? nonEmpty(customer?.mobile) ?? '';
}
