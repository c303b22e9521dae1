import { describe, expect, test } from 'vitest';
import { DEFAULT_CURRENCIES, formatAmountInSyp, formatMoney } from '../data/rules';
import { allocation, customer, instance, obligation, service } from '../data/testing/records';
import { fillWhatsAppTemplate, toWhatsAppPhone, whatsAppSendLink, WHATSAPP_TEMPLATES, type MessageContext, reminderOwesNothing } from './whatsapp';

describe('toWhatsAppPhone', () => {
  test.each([
    ['national mobile', '0944 123 456', '963944123456'],
    ['international with plus', '+963 944-123-456', '963944123456'],
    ['international with 00', '00963944123456', '963944123456'],
    ['bare nine digits (a Syrian mobile, not another country)', '944123456', '963944123456'],
    ['0963 prefix', '0963944123456', '963944123456'],
    ['landline keeps its digits', '011 2234567', '0112234567'],
    ['foreign number with 00', '0049 170 1234567', '491701234567'],
    ['foreign number with plus', '+90 532 123 45 67', '905321234567'],
    ['Arabic-Indic digits', '٠٩٤٤ ١٢٣ ٤٥٦', '963944123456'],
    ['Eastern Arabic-Indic digits, foreign', '+۹۰ ۵۳۲ ۱۲۳ ۴۵ ۶۷', '905321234567'],
    ['no digits', 'بدون رقم', ''],
    ['empty', '', ''],
  ])('%s', (_name, typed, expected) => {
    expect(toWhatsAppPhone(typed)).toBe(expected);
  });
});

test('the send link carries only the fixed address, the digits and the encoded text', () => {
  expect(whatsAppSendLink('963944123456', 'مرحباً\nسطر&ثانٍ?')).toBe(
    `https://api.whatsapp.com/send?phone=963944123456&text=${encodeURIComponent('مرحباً\nسطر&ثانٍ?')}`,
  );
  expect(whatsAppSendLink('1', 'a\nb')).toContain('text=a%0Ab');
  expect(() => whatsAppSendLink('', 'x')).toThrow();
  expect(() => whatsAppSendLink('963&text=x', 'x')).toThrow();
});

describe('fillWhatsAppTemplate', () => {
  const context: MessageContext = {
    customers: [customer('c1', { name: 'سامر [Amount]', whatsappNumber: '0944123456' })],
    customerServices: [service('s1', { customerId: 'c1' })],
    financialObligations: [
      obligation('o-usd', { customerId: 'c1', amountMinor: 10000, currencyCode: 'USD', exchangeRate: 1 }),
      obligation('o-syp', { customerId: 'c1', amountMinor: 650000, currencyCode: 'SYP', exchangeRate: 13000 }),
      obligation('o-gone-customer', { customerId: 'c-missing', amountMinor: 100, currencyCode: 'SYP' }),
    ],
    paymentAllocations: [allocation('p1', 'o-usd', 2500)],
    currencies: DEFAULT_CURRENCIES,
  };

  test('every placeholder of the invoice reminder, with what is still owed', () => {
    const text = fillWhatsAppTemplate(
      'invoice_reminder',
      instance('k1', { entityType: 'financial_obligation', entityId: 'o-usd', entityLabel: 'استضافة موقع', dueDate: '2026-04-01' }),
      context,
    );
    const owed = formatAmountInSyp(7500, 'USD', DEFAULT_CURRENCIES, 1);
    expect(text.split('\n')).toEqual([
      'مرحباً سيد/ة سامر [Amount]،',
      '',
      `نأمل أنك بخير. نود تذكيرك بلطف بالفاتورة المستحقة لمشروع استضافة موقع بقيمة ${owed}.`,
      'يرجى تسديد المبلغ قبل تاريخ الاستحقاق في 01/04/2026 لضمان استمرار عمل الخدمة.',
      '',
      'شاكرين تعاونك الدائم.',
      'شركة نورفكس لابز – Norvix Labs',
    ]);
    // 75.00 USD still owed of 100.00, not the original amount.
    expect(owed).toContain(formatMoney(7500, 'USD', DEFAULT_CURRENCIES));
    expect(text).not.toContain(formatMoney(10000, 'USD', DEFAULT_CURRENCIES));
  });

  test.each([
    ['a service reminder: unknown amount, label as service name', instance('k2', { entityType: 'customer_service', entityId: 's1', entityLabel: 'باقة', title: 'انتهاء' }), 'service_expiry', ['سامر [Amount]', 'خدمة باقة', 'القيمة المالية المستحقة']],
    ['an empty label falls back to the title', instance('k3', { entityType: 'customer_service', entityId: 's1', entityLabel: '', title: 'تجديد الاستضافة' }), 'service_expiry', ['خدمة تجديد الاستضافة']],
    ['a missing customer is the dear customer', instance('k4', { entityType: 'financial_obligation', entityId: 'o-gone-customer' }), 'invoice_reminder', ['سيد/ة العميل الكريم،']],
    ['a missing record: dear customer and unknown amount', instance('k5', { entityType: 'financial_obligation', entityId: 'o-none' }), 'payment_receipt', ['العميل الكريم', 'بقيمة القيمة المالية المستحقة بنجاح']],
  ] as const)('%s', (_name, notification, templateId, parts) => {
    const text = fillWhatsAppTemplate(templateId, notification, context);
    for (const part of parts) expect(text).toContain(part);
    expect(text).not.toMatch(/\[(ClientName|ServiceName|DueDate)\]/);
  });

  test('an SYP obligation shows the SYP amount alone', () => {
    const text = fillWhatsAppTemplate('invoice_reminder', instance('k6', { entityType: 'financial_obligation', entityId: 'o-syp' }), context);
    const amount = text.match(/بقيمة (.*)\.\n/)![1]!;
    expect(amount).not.toContain('(');
  });

  test('the three templates, in order', () => {
    expect(WHATSAPP_TEMPLATES.map((t) => t.id)).toEqual(['invoice_reminder', 'service_expiry', 'payment_receipt']);
  });
});

describe('a reminder whose debt asks for nothing any more', () => {
  const context: MessageContext = {
    customers: [customer('c1')],
    customerServices: [service('s1', { customerId: 'c1' })],
    financialObligations: [
      obligation('o-open', { amountMinor: 10000 }),
      obligation('o-paid-up', { amountMinor: 10000, status: 'partially_paid' }),
      obligation('o-waived', { amountMinor: 10000, status: 'cancelled' }),
    ],
    paymentAllocations: [allocation('p1', 'o-open', 2500), allocation('p2', 'o-paid-up', 10000)],
    currencies: DEFAULT_CURRENCIES,
  };
  test.each([
    ['still owed in part', 'financial_obligation', 'o-open', false],
    ['paid in full since', 'financial_obligation', 'o-paid-up', true],
    ['waived since', 'financial_obligation', 'o-waived', true],
    ['of a record that is gone', 'financial_obligation', 'o-gone', false],
    ['about a subscription', 'customer_service', 's1', false],
  ] as const)('%s', (_name, entityType, entityId, nothing) => {
    expect(reminderOwesNothing(instance('k', { entityType, entityId }), context)).toBe(nothing);
  });
});
