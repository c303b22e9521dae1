import { describe, expect, test } from 'vitest';
import { freezeDateEachTest } from '../testing/clock';
import {
  DEFAULT_RULES,
  customer,
  definition,
  instance,
  obligation,
  rule,
  service,
  template,
} from '../testing/records';
import type { Currency, CustomerService, FinancialObligation, NotificationInstance, NotificationRule } from '../types';
import { formatAmountInSyp } from './conversion';
import { generateNotifications, pickNotificationRule } from './notifications';

// Late evening UTC on 10 June: east of UTC it is already the 11th locally, but
// today is the UTC date.
const NOW = new Date('2025-06-10T22:00:00.000Z');
const TODAY = '2025-06-10';
const inDays = (days: number) => new Date(Date.UTC(2025, 5, 10 + days)).toISOString().slice(0, 10);

freezeDateEachTest(NOW);

const TEMPLATES = [
  template('tmpl-host-expiry', 'عزيزنا العميل {{customerName}}، خدمة ({{serviceName}}) تنتهي خلال {{daysRemaining}} أيام ({{endDate}}).'),
  template('tmpl-payment-demand', 'السيد {{customerName}}: القيمة {{amountDue}} بتاريخ {{endDate}}.'),
];
const CUSTOMERS = [customer('c1', { name: 'علي' }), customer('c-arch', { status: 'archived' })];
const DEFINITIONS = [definition('def-1', { name: 'استضافة' })];

function scanServices(services: CustomerService[], rules: NotificationRule[] = [], existing: NotificationInstance[] = []) {
  return generateNotifications(CUSTOMERS, services, DEFINITIONS, [], rules, existing, TEMPLATES);
}

function scanObligations(
  obligations: FinancialObligation[],
  rules: NotificationRule[] = [],
  existing: NotificationInstance[] = [],
  currencies: Currency[] = [],
) {
  return generateNotifications(CUSTOMERS, [], DEFINITIONS, obligations, rules, existing, TEMPLATES, currencies);
}

describe('pickNotificationRule', () => {
  const rules = [
    rule('srv-30', { daysOffset: 30 }),
    rule('srv-7a', { daysOffset: 7 }),
    rule('srv-7b', { daysOffset: 7 }),
    rule('srv-3-off', { daysOffset: 3, active: 0 }),
    rule('srv-0', { daysOffset: 0, active: true }),
    rule('srv-minus-5', { daysOffset: -5 }),
    rule('ob-1', { entityType: 'financial_obligation', daysOffset: 1 }),
  ];
  test.each([
    [31, null],
    [30, 'srv-30'],
    [8, 'srv-30'],
    [7, 'srv-7a'],
    [3, 'srv-7a'],
    [1, 'srv-7a'],
    [0, 'srv-0'],
    [-3, 'srv-0'],
    [-5, 'srv-minus-5'],
    [-6, 'srv-minus-5'],
    [Number.NaN, null],
  ])('customer_service, %d days → %s', (days, expected) => {
    expect(pickNotificationRule(rules, 'customer_service', days)?.id ?? null).toBe(expected);
  });

  test.each([
    [1, 'ob-1'],
    [2, null],
    [-10, 'ob-1'],
  ])('financial_obligation, %d days → %s', (days, expected) => {
    expect(pickNotificationRule(rules, 'financial_obligation', days)?.id ?? null).toBe(expected);
  });

  test('no rules, no rule', () => {
    expect(pickNotificationRule([], 'customer_service', 0)).toBeNull();
  });
});

describe('service reminders', () => {
  test('an active service ending in 10 days, with no rules, gives one reminder made from the fallback text', () => {
    const { newNotifications, logMessage } = scanServices([service('s1', { title: 'استضافة موقع', endDate: inDays(10) })]);
    expect(newNotifications).toHaveLength(1);
    expect(newNotifications[0]).toMatchObject({
      uniqueKey: `srv-s1-end-${inDays(10)}`,
      ruleId: '',
      entityType: 'customer_service',
      entityId: 's1',
      entityLabel: 'استضافة موقع',
      title: 'قرب انتهاء اشتراك: استضافة موقع',
      message: 'تنبيه: الخدمة استضافة موقع للعميل علي قاربت على الانتهاء. متبقي 10 أيام.',
      dueDate: inDays(10),
      priority: 'normal',
      status: 'new',
      createdAt: NOW.toISOString(),
    });
    expect(newNotifications[0]!.id).toMatch(/^notif-\d+-0$/);
    expect(logMessage).toBe('تم فحص التنبيهات بنجاح. العثور على 1 تنبيهات جديدة لم يتم إنشاؤها مسبقاً.');
  });

  test.each(['new', 'completed', 'cancelled'])('running again with that reminder in status %s gives none', (status) => {
    const subscription = service('s1', { endDate: inDays(10) });
    const [made] = scanServices([subscription]).newNotifications;
    const again = scanServices([subscription], [], [{ ...made!, status }]);
    expect(again.newNotifications).toEqual([]);
    expect(again.logMessage).toBe('تم فحص التنبيهات بنجاح. العثور على 0 تنبيهات جديدة لم يتم إنشاؤها مسبقاً.');
  });

  test('an expired service without an end date: key ending in nodate, urgent, due today, empty days', () => {
    const [made] = scanServices([service('s1', { status: 'expired', endDate: null, title: 'بريد' })], DEFAULT_RULES).newNotifications;
    expect(made).toMatchObject({
      uniqueKey: 'srv-s1-end-nodate',
      ruleId: '',
      title: 'انتهاء اشتراك: بريد',
      message: 'تنبيه: الخدمة بريد للعميل علي قاربت على الانتهاء. متبقي  أيام.',
      dueDate: TODAY,
      priority: 'urgent',
    });
  });

  test.each<[string, Partial<CustomerService>, number]>([
    ['ends in 30 days', { endDate: inDays(30) }, 1],
    ['ends in 31 days', { endDate: inDays(31) }, 0],
    ['ends today', { endDate: TODAY }, 1],
    ['active but ended yesterday', { endDate: inDays(-1) }, 1],
    ['in progress', { status: 'in_progress', endDate: inDays(5) }, 1],
    ['suspended', { status: 'suspended', endDate: inDays(5) }, 0],
    ['active without an end date', { endDate: null }, 0],
    ['an end date that cannot be read', { endDate: 'soon' }, 0],
    ['customer archived', { customerId: 'c-arch', endDate: inDays(5) }, 0],
    ['customer missing', { customerId: 'c-gone', endDate: inDays(5) }, 0],
    ['definition missing', { serviceDefinitionId: 'def-gone', endDate: inDays(5) }, 0],
  ])('a service that %s: %i reminder(s)', (_label, extra, count) => {
    expect(scanServices([service('s1', extra)]).newNotifications).toHaveLength(count);
  });

  test.each([
    [30, 'rule-srv-30', 'normal', 'قرب انتهاء اشتراك: '],
    [8, 'rule-srv-30', 'normal', 'قرب انتهاء اشتراك: '],
    [7, 'rule-srv-7', 'high', 'قرب انتهاء اشتراك: '],
    [1, 'rule-srv-7', 'high', 'قرب انتهاء اشتراك: '],
    [0, 'rule-srv-0', 'urgent', 'قرب انتهاء اشتراك: '],
    // Past its end the rule still gives the text; the priority is urgent.
    [-4, 'rule-srv-0', 'urgent', 'انتهاء اشتراك: '],
  ])('with the default rules, ending in %d days takes %s (%s)', (days, ruleId, priority, heading) => {
    const [made] = scanServices([service('s1', { title: 'نطاق', endDate: inDays(days) })], DEFAULT_RULES).newNotifications;
    expect(made).toMatchObject({ ruleId, priority, title: `${heading}نطاق` });
    const shown = Math.max(0, days);
    expect(made!.message).toBe(`عزيزنا العميل علي، خدمة (نطاق) تنتهي خلال ${shown} أيام (${inDays(days).split('-').reverse().join('/')}).`);
  });

  test('a rule whose template is missing falls back to the built-in text but keeps its priority', () => {
    const [made] = scanServices([service('s1', { endDate: inDays(2) })], [rule('r', { daysOffset: 5, priority: 'low', messageTemplateId: 'none' })]).newNotifications;
    expect(made).toMatchObject({ ruleId: 'r', priority: 'low' });
    expect(made!.message).toContain('قاربت على الانتهاء');
  });

  test('an open reminder of the service under another key holds back a new one; a completed one does not', () => {
    const subscription = service('s1', { endDate: inDays(5) });
    const older = { entityType: 'customer_service', entityId: 's1' } as const;
    expect(scanServices([subscription], [], [instance('srv-s1-end-2024-06-05', { ...older, status: 'new' })]).newNotifications).toHaveLength(0);
    expect(scanServices([subscription], [], [instance('srv-s1-end-2024-06-05', { ...older, status: 'completed' })]).newNotifications).toHaveLength(1);
  });

  test('the same service twice in the list gives one reminder; two services give ids differing in the counter', () => {
    const one = service('s1', { endDate: inDays(5) });
    expect(scanServices([one, one]).newNotifications).toHaveLength(1);
    const ids = scanServices([one, service('s2', { endDate: inDays(6) })]).newNotifications.map((n) => n.id);
    expect(ids).toHaveLength(2);
    const [time] = /^notif-(\d+)-0$/.exec(ids[0]!)!.slice(1);
    expect(ids[1]).toBe(`notif-${time}-1`);
  });
});

describe('obligation reminders', () => {
  test.each<[string, Partial<FinancialObligation>, NotificationRule[], null | { priority: string; title: string; ruleId: string }]>([
    ['due in 5 days with no rule of 5 or more', { dueDate: inDays(5) }, DEFAULT_RULES, null],
    ['due in 3 days with no rules at all', { dueDate: inDays(3) }, [], { priority: 'high', title: 'استحقاق مالي قادم: ', ruleId: '' }],
    ['due in 4 days with no rules at all', { dueDate: inDays(4) }, [], null],
    ['due today with no rules', { dueDate: TODAY }, [], { priority: 'high', title: 'استحقاق مالي مستحق اليوم: ', ruleId: '' }],
    ['2 days overdue with no rules', { dueDate: inDays(-2) }, [], { priority: 'urgent', title: 'استحقاق مالي متأخر: ', ruleId: '' }],
    ['due in 3 days, default rules', { dueDate: inDays(3) }, DEFAULT_RULES, { priority: 'normal', title: 'استحقاق مالي قادم: ', ruleId: 'rule-ob-3' }],
    ['due in 1 day, default rules', { dueDate: inDays(1) }, DEFAULT_RULES, { priority: 'normal', title: 'استحقاق مالي قادم: ', ruleId: 'rule-ob-3' }],
    ['due today, default rules', { dueDate: TODAY }, DEFAULT_RULES, { priority: 'high', title: 'استحقاق مالي مستحق اليوم: ', ruleId: 'rule-ob-0' }],
    // The rule choice follows the algorithm: offset 0 is not below -2, so the 0-day rule applies.
    ['2 days overdue, default rules', { dueDate: inDays(-2) }, DEFAULT_RULES, { priority: 'high', title: 'استحقاق مالي متأخر: ', ruleId: 'rule-ob-0' }],
    ['due in 10 days with a 14-day rule', { dueDate: inDays(10) }, [rule('ob-14', { entityType: 'financial_obligation', daysOffset: 14, priority: 'low' })], { priority: 'low', title: 'استحقاق مالي قادم: ', ruleId: 'ob-14' }],
    ['overdue status is scanned', { status: 'overdue', dueDate: inDays(-40) }, [], { priority: 'urgent', title: 'استحقاق مالي متأخر: ', ruleId: '' }],
    ['partially paid is scanned', { status: 'partially_paid', dueDate: inDays(1) }, [], { priority: 'high', title: 'استحقاق مالي قادم: ', ruleId: '' }],
    ['paid', { status: 'paid', dueDate: inDays(-2) }, [], null],
    ['cancelled', { status: 'cancelled', dueDate: inDays(-2) }, [], null],
    ['of an archived customer', { customerId: 'c-arch', dueDate: inDays(-2) }, [], null],
    ['of an unknown customer', { customerId: 'c-gone', dueDate: inDays(-2) }, [], null],
    ['with a due date that cannot be read', { dueDate: '' }, [], null],
  ])('an obligation %s', (_label, extra, rules, expected) => {
    const made = scanObligations([obligation('o1', { description: 'قسط', ...extra })], rules).newNotifications;
    if (expected === null) {
      expect(made).toEqual([]);
      return;
    }
    expect(made).toHaveLength(1);
    expect(made[0]).toMatchObject({
      priority: expected.priority,
      title: `${expected.title}قسط`,
      ruleId: expected.ruleId,
      uniqueKey: `ob-o1-due-${extra.dueDate}`,
      entityType: 'financial_obligation',
      entityId: 'o1',
      entityLabel: 'قسط',
      dueDate: extra.dueDate,
      status: 'new',
    });
  });

  test('the fallback text carries the amount in SYP with the given currencies', () => {
    const currencies: Currency[] = [
      { id: 'USD', code: 'USD', nameArabic: 'د', nameEnglish: 'USD', symbol: '$', precision: 2, exchangeRateUsd: 1 },
      { id: 'SYP', code: 'SYP', nameArabic: 'ل', nameEnglish: 'SYP', symbol: 'ل.س', precision: 0, exchangeRateUsd: 13000 },
    ];
    const [made] = scanObligations([obligation('o1', { dueDate: inDays(2), amountMinor: 12000 })], [], [], currencies).newNotifications;
    expect(made!.message).toBe(
      `تطالبكم نورفكس بدفع المستحق ${formatAmountInSyp(12000, 'USD', currencies, 1)} في تاريخ ${inDays(2).split('-').reverse().join('/')} للعميل علي.`,
    );
  });

  test('a rule with a template fills that template', () => {
    const [made] = scanObligations([obligation('o1', { dueDate: TODAY, amountMinor: 5000, currencyCode: 'SYP' })], DEFAULT_RULES).newNotifications;
    expect(made!.message).toBe(`السيد علي: القيمة ${formatAmountInSyp(5000, 'SYP', [])} بتاريخ 10/06/2025.`);
  });

  test('an existing key or an open reminder of the obligation holds back a new one', () => {
    const due = obligation('o1', { dueDate: inDays(1) });
    const key = 'ob-o1-due-' + inDays(1);
    expect(scanObligations([due], [], [instance(key, { status: 'cancelled' })]).newNotifications).toEqual([]);
    const open = instance('ob-o1-due-2020-01-01', { entityType: 'financial_obligation', entityId: 'o1' });
    expect(scanObligations([due], [], [open]).newNotifications).toEqual([]);
    // An open reminder of a service with the same id does not count for the obligation.
    const serviceOpen = instance('srv-o1-end-nodate', { entityType: 'customer_service', entityId: 'o1' });
    expect(scanObligations([due], [], [serviceOpen]).newNotifications).toHaveLength(1);
  });
});

test('one scan over services and obligations: services first, one counter, unique keys', () => {
  const result = generateNotifications(
    CUSTOMERS,
    [service('s1', { endDate: inDays(3) }), service('s2', { status: 'expired' })],
    DEFINITIONS,
    [obligation('o1', { dueDate: inDays(-1) }), obligation('o2', { dueDate: inDays(2) })],
    DEFAULT_RULES,
    [],
    TEMPLATES,
  );
  const made = result.newNotifications;
  expect(made.map((n) => n.uniqueKey)).toEqual([
    `srv-s1-end-${inDays(3)}`,
    'srv-s2-end-nodate',
    `ob-o1-due-${inDays(-1)}`,
    `ob-o2-due-${inDays(2)}`,
  ]);
  expect(made.map((n) => n.id.split('-')[2])).toEqual(['0', '1', '2', '3']);
  expect(new Set(made.map((n) => n.id.split('-')[1])).size).toBe(1);
  expect(result.logMessage).toBe('تم فحص التنبيهات بنجاح. العثور على 4 تنبيهات جديدة لم يتم إنشاؤها مسبقاً.');
});

describe('a subscription billed beyond its end date', () => {
  const monthly = definition('def-m', { name: 'استضافة', defaultDurationValue: 1, defaultDurationUnit: 'month' });
  const scan = (services: CustomerService[], obligations: FinancialObligation[], existing: NotificationInstance[] = []) =>
    generateNotifications(CUSTOMERS, services, [monthly], obligations, DEFAULT_RULES, existing, TEMPLATES, [], []);
  // Ended 5 days ago on paper, but the periodic run billed the month from 20 days ago on.
  const subscription = service('s1', { serviceDefinitionId: 'def-m', title: 'نطاق', endDate: inDays(-5) });
  const billedOn = obligation('o1', { customerId: 'c1', customerServiceId: 's1', type: 'recurring', status: 'paid', issueDate: inDays(-20), dueDate: inDays(-20) });

  test('is not expired: it nears its end on the billed-until date (21 June), and is reminded of that date', () => {
    const [made, ...rest] = scan([subscription], [billedOn]).newNotifications;
    expect(rest).toEqual([]);
    expect(made).toMatchObject({
      uniqueKey: 'srv-s1-end-2025-06-21',
      title: 'قرب انتهاء اشتراك: نطاق',
      dueDate: '2025-06-21',
      priority: 'normal',
      message: 'عزيزنا العميل علي، خدمة (نطاق) تنتهي خلال 11 أيام (21/06/2025).',
    });
  });

  test('without that bill it is expired, urgently', () => {
    expect(scan([subscription], []).newNotifications[0]).toMatchObject({ title: 'انتهاء اشتراك: نطاق', priority: 'urgent', dueDate: inDays(-5) });
  });
});

describe('placeholders of the message templates', () => {
  test('a template the renderer does not fully know leaves the unknown ones out and reports them once', () => {
    const templates = [template('tmpl-host-expiry', '{{serviceName}} due for renewal on {{renewalDate}}{{mystery}} {{mystery}}')];
    const services = [service('s1', { title: 'نطاق', endDate: inDays(3) }), service('s2', { title: 'بريد', endDate: inDays(4) })];
    const result = generateNotifications(CUSTOMERS, services, DEFINITIONS, [], DEFAULT_RULES, [], templates);
    expect(result.newNotifications.map((n) => n.message)).toEqual([`نطاق due for renewal on ${inDays(3).split('-').reverse().join('/')} `, `بريد due for renewal on ${inDays(4).split('-').reverse().join('/')} `]);
    expect(result.unknownPlaceholders).toEqual(['mystery']);
  });
});
