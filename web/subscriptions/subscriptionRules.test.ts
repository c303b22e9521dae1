import { describe, expect, test } from 'vitest';
import { markUnchanging } from '../data/rules/indexes';
import type { Currency, CustomerService, FinancialObligation, ServiceCycle, ServiceDefinition } from '../data/types';
import {
  activationChanges,
  activationError,
  definitionChoice,
  moneyEntry,
  nextCycleNumber,
  renewalChanges,
  renewalDefaults,
  renewalError,
  statusTogglePatch,
  subscriptionStatusLabel,
  subscriptionDeletionRefusal,
  subscriptionRows,
  toggledStatus,
  type ActivationForm,
  type RenewalForm,
} from './subscriptionRules';

const SYP = { id: 'cur-syp', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, exchangeRateUsd: 13000, active: true } as Currency;
const CURRENCIES = [SYP];

const cycle = (id: string, cycleNumber: number, status = 'active'): ServiceCycle =>
  ({ id, customerServiceId: 'cs-1', cycleNumber, startDate: '2026-01-01', endDate: '2026-02-01', status, createdAt: '' }) as ServiceCycle;

const definition = (fields: Partial<ServiceDefinition>): ServiceDefinition =>
  ({ id: 'def-1', code: 'SRV-100', name: 'استضافة [DEMO]', categoryId: 'cat-1', createdAt: '', updatedAt: '', ...fields }) as ServiceDefinition;

describe('choosing a definition', () => {
  test.each([
    [1, 'month', '2024-01-31', '2024-02-29'],
    [1, 'month', '2023-01-31', '2023-02-28'],
    [1, 'year', '2024-02-29', '2025-02-28'],
    [2, 'week', '2026-05-01', '2026-05-15'],
  ])('%d %s from %s proposes %s as end and due date', (value, unit, start, end) => {
    const choice = definitionChoice(definition({ defaultDurationValue: value, defaultDurationUnit: unit }), start);
    expect([choice.endDate, choice.dueDate]).toEqual([end, end]);
  });

  test('the title loses " [DEMO]"; values start empty, check boxes false; an unreadable start proposes no end', () => {
    const choice = definitionChoice(
      definition({ customFields: '[{"name":"domain","type":"url"},{"name":"ssl","type":"checkbox"}]', defaultDurationValue: 1, defaultDurationUnit: 'month' }),
      '',
    );
    expect(choice).toEqual({ definitionId: 'def-1', title: 'استضافة', values: { domain: '', ssl: false } });
  });
});

describe('money entry', () => {
  test.each([
    ['120', 'USD', '', { amountMinor: 12000, exchangeRate: 1 }],
    ['1.005', 'USD', '', { amountMinor: 101, exchangeRate: 1 }],
    ['150000', 'SYP', '', { amountMinor: 150000, exchangeRate: 13000 }],
    ['150000', 'SYP', '14500', { amountMinor: 150000, exchangeRate: 14500 }],
    ['150000', 'SYP', 'abc', { amountMinor: 150000, exchangeRate: 13000 }],
    ['12.5', 'EUR', '', { amountMinor: 13 }],
    ['0', 'USD', '', null],
    ['', 'USD', '', null],
    ['-5', 'USD', '', null],
    ['ten', 'USD', '', null],
  ])('%j %s rate %j → %j', (amount, code, rate, expected) => {
    expect(moneyEntry(amount, code, rate, CURRENCIES)).toEqual(expected);
  });
});

const ACTIVATION: ActivationForm = {
  customerId: 'cust-1',
  definitionId: 'def-1',
  title: 'استضافة المتجر',
  description: '',
  startDate: '2026-01-31',
  endDate: '2026-02-28',
  employee: '',
  values: { domain: 'shop.sy', ssl: true },
  bill: true,
  amountText: '120',
  currencyCode: 'USD',
  rateText: '',
  dueDate: '',
};

describe('activation', () => {
  test.each([
    [{ customerId: '' }, 'الرجاء تعبئة الحقول الإجبارية واختيار العميل والخدمة.'],
    [{ title: '  ' }, 'الرجاء تعبئة الحقول الإجبارية واختيار العميل والخدمة.'],
    [{ startDate: '' }, 'الرجاء تحديد تاريخ تفعيل وبداية الدورة الأولى.'],
    [{ endDate: '2026-01-30' }, 'تاريخ الانتهاء لا يمكن أن يسبق تاريخ البداية.'],
    [{ amountText: '0' }, 'الرجاء إدخال مبلغ المطالبة الأولى (رقم أكبر من صفر) أو إلغاء خيار توليد المطالبة.'],
    [{ amountText: 'abc' }, 'الرجاء إدخال مبلغ المطالبة الأولى (رقم أكبر من صفر) أو إلغاء خيار توليد المطالبة.'],
    [{ amountText: '0', bill: false }, ''],
    [{ endDate: '' }, ''],
    [{}, ''],
  ])('%j: %j', (patch, message) => {
    expect(activationError({ ...ACTIVATION, ...patch }, CURRENCIES)).toBe(message);
  });

  test('writes the subscription, its first cycle and the setup obligation, linked to each other', () => {
    const [service, first, bill, ...rest] = activationChanges(ACTIVATION, CURRENCIES, '2026-01-20', '2026-01-20T10:00:00.000Z');
    expect(rest).toEqual([]);
    const s = (service as { record: Record<string, unknown> }).record;
    const c = (first as { record: Record<string, unknown> }).record;
    const o = (bill as { record: Record<string, unknown> }).record;
    expect(s).toMatchObject({ customerId: 'cust-1', orderDate: '2026-01-20', status: 'active', renewalStatus: 'pending', renewable: true, customFieldValues: { domain: 'shop.sy', ssl: true } });
    expect('description' in s || 'assignedEmployeeName' in s).toBe(false);
    expect(c).toMatchObject({ customerServiceId: s.id, cycleNumber: 1, endDate: '2026-02-28', renewalDecision: 'pending' });
    expect(o).toMatchObject({ customerServiceId: s.id, serviceCycleId: c.id, type: 'setup', amountMinor: 12000, exchangeRate: 1, issueDate: '2026-01-31', dueDate: '2026-01-31' });
    expect([service!.notes, first!.notes, bill!.notes]).toEqual([
      'اشتراك العميل في خدمة: استضافة المتجر',
      'تهيئة الدورة الأولى للخدمة',
      'إنشاء المطالبة المالية للدورة الأولى بقيمة 120 USD',
    ]);
  });

  test('without billing only the subscription and its cycle are written', () => {
    expect(activationChanges({ ...ACTIVATION, bill: false }, CURRENCIES, '2026-01-20', '').map((c) => c.collection)).toEqual(['customerServices', 'serviceCycles']);
  });
});

describe('renewal', () => {
  test.each([
    [[], 1],
    [[cycle('a', 1)], 2],
    [[cycle('a', 1), cycle('b', 2)], 3],
    [[cycle('a', 1), cycle('b', 5)], 3],
    [[cycle('a', 2), cycle('b', 3)], 4],
    [[cycle('a', 1), cycle('b', 3), cycle('c', 4)], 5],
  ])('cycles %# number the next one %d, never an existing number', (cycles, number) => {
    expect(nextCycleNumber(cycles)).toBe(number);
  });

  const form: RenewalForm = { startDate: '2026-03-01', endDate: '', costText: '130', currencyCode: 'USD', rateText: '', dueDate: '2026-03-05', notes: '' };

  test.each([
    [{ startDate: '' }, 'الرجاء تحديد تاريخ بداية الدورة الجديدة.'],
    [{ costText: '0' }, 'الرجاء إدخال كلفة تجديد دورة الخدمة الجديدة.'],
    [{ endDate: '2026-02-01' }, 'تاريخ الانتهاء لا يمكن أن يسبق تاريخ البداية.'],
    [{}, ''],
  ])('%j: %j', (patch, message) => {
    expect(renewalError({ ...form, ...patch }, CURRENCIES)).toBe(message);
  });

  test('completes every running cycle, opens and bills the next, renews the subscription', () => {
    const service = { id: 'cs-1', customerId: 'cust-1', title: 'استضافة المتجر', status: 'suspended' } as CustomerService;
    const cycles = [cycle('a', 1, 'active'), cycle('b', 5, 'active'), cycle('c', 1, 'completed'), { ...cycle('x', 9), customerServiceId: 'cs-2' }];
    const { number, changes } = renewalChanges(service, cycles, form, CURRENCIES, 'now');
    expect(number).toBe(4);
    expect(changes.map((c) => [c.kind, c.collection, c.kind === 'update' ? c.id : ''])).toEqual([
      ['update', 'serviceCycles', 'a'],
      ['update', 'serviceCycles', 'b'],
      ['create', 'serviceCycles', ''],
      ['create', 'financialObligations', ''],
      ['update', 'customerServices', 'cs-1'],
    ]);
    const created = changes[2] as { record: Record<string, unknown> };
    expect(created.record).toMatchObject({ cycleNumber: 4, endDate: '', renewalDecision: 'approved', previousCycleId: 'c' });
    expect((changes[3] as { record: Record<string, unknown> }).record).toMatchObject({
      type: 'recurring',
      description: 'تكلفة التجديد الدوري - الدورة رقم 4 لخدمة: استضافة المتجر',
      serviceCycleId: created.record.id,
      dueDate: '2026-03-05',
      amountMinor: 13000,
    });
    expect((changes[4] as { patch: Record<string, unknown> }).patch).toMatchObject({ status: 'active', startDate: '2026-03-01', endDate: '', renewalStatus: 'renewed' });
  });
});

test.each([
  ['active', 'suspended'],
  ['suspended', 'active'],
  ['expired', 'active'],
  ['in_progress', 'active'],
])('the toggle turns %s into %s', (from, to) => {
  expect(toggledStatus(from)).toBe(to);
});

test.each([
  [2, 1, 'لا يمكن حذف الاشتراك نهائياً — مرتبط بـ 2 فاتورة/مستحق مالي، 1 دورة تنفيذ. يمكنك تعليق الاشتراك بدلاً من حذفه للحفاظ على السجل المالي.'],
  [0, 3, 'لا يمكن حذف الاشتراك نهائياً — مرتبط بـ 3 دورة تنفيذ. يمكنك تعليق الاشتراك بدلاً من حذفه للحفاظ على السجل المالي.'],
  [0, 0, ''],
])('%d obligations and %d cycles: %j', (bills, runs, message) => {
  const service = { id: 'cs-1' } as CustomerService;
  const obligations = Array.from({ length: bills }, (_, i) => ({ id: `ob-${i}`, customerServiceId: 'cs-1' }) as FinancialObligation);
  const cycles = [...Array.from({ length: runs }, (_, i) => cycle(`c-${i}`, i + 1)), { ...cycle('other', 1), customerServiceId: 'cs-9' }];
  expect(subscriptionDeletionRefusal(service, obligations, cycles)).toBe(message);
});

describe('renewal and what is already billed', () => {
  const form: RenewalForm = { startDate: '2026-07-15', endDate: '', costText: '130', currencyCode: 'USD', rateText: '', dueDate: '', notes: '' };

  test.each<[string, string, string]>([
    ['starting on the billed-until date', '2026-07-15', ''],
    ['starting after it', '2026-08-01', ''],
    ['starting a day before it', '2026-07-14', 'هذا الاشتراك مفوتر حتى 15/07/2026. اختر تاريخ بداية للدورة الجديدة لا يسبق 15/07/2026 حتى لا تُفوتر الفترة نفسها مرتين.'],
  ])('%s', (_name, startDate, message) => {
    expect(renewalError({ ...form, startDate }, CURRENCIES, '2026-07-15')).toBe(message);
  });

  test('nothing billed yet, any start is accepted', () => {
    expect(renewalError({ ...form, startDate: '2020-01-01' }, CURRENCIES, '')).toBe('');
  });

  const template = (extra: Partial<FinancialObligation>) =>
    ({ id: 'ob-1', customerId: 'c', type: 'setup', description: '', amountMinor: 150000, currencyCode: 'SYP', exchangeRate: 14500, issueDate: '', dueDate: '', createdAt: '', updatedAt: '', ...extra }) as FinancialObligation;

  test.each<[string, Parameters<typeof renewalDefaults>[0], ReturnType<typeof renewalDefaults>]>([
    ['billed beyond today: opens on the billed-until date, in the last bill\'s currency and rate', { billedUntil: '2026-08-15', template: template({}) }, { startDate: '2026-08-15', currencyCode: 'SYP', rateText: '14500' }],
    ['billed until before today: opens on today', { billedUntil: '2026-07-01', template: template({}) }, { startDate: '2026-07-20', currencyCode: 'SYP', rateText: '14500' }],
    ['a last bill without a rate', { billedUntil: '', template: template({ exchangeRate: null }) }, { startDate: '2026-07-20', currencyCode: 'SYP', rateText: '' }],
    ['a last bill in dollars', { billedUntil: '', template: template({ currencyCode: 'USD', exchangeRate: 1 }) }, { startDate: '2026-07-20', currencyCode: 'USD', rateText: '' }],
    ['nothing billed', undefined, { startDate: '2026-07-20', currencyCode: 'USD', rateText: '' }],
  ])('%s', (_name, billing, expected) => {
    expect(renewalDefaults(billing, '2026-07-20')).toEqual(expected);
  });

  test('a currency switched off since the last bill is not offered: the dialog opens on dollars', () => {
    const off = [{ ...SYP, active: false }, { ...SYP, id: 'cur-usd', code: 'USD', active: true }];
    expect(renewalDefaults({ billedUntil: '', template: template({}) }, '2026-07-20', off)).toEqual({ startDate: '2026-07-20', currencyCode: 'USD', rateText: '' });
    expect(renewalDefaults({ billedUntil: '', template: template({}) }, '2026-07-20', CURRENCIES)).toMatchObject({ currencyCode: 'SYP' });
  });

  test('an SYP subscription renewed as the dialog opens is billed in SYP at its rate', () => {
    const opened = renewalDefaults({ billedUntil: '', template: template({}) }, '2026-07-20');
    const service = { id: 'cs-1', customerId: 'cust-1', title: 'استضافة', status: 'active' } as CustomerService;
    const { changes } = renewalChanges(service, [], { ...form, ...opened, costText: '150000' }, CURRENCIES, '2026-07-20T08:00:00.000Z');
    expect((changes[1] as { record: Record<string, unknown> }).record).toMatchObject({ amountMinor: 150000, currencyCode: 'SYP', exchangeRate: 14500 });
  });
});

describe('suspending and reactivating', () => {
  test.each<[string, Record<string, unknown>]>([
    ['active', { status: 'suspended' }],
    ['suspended', { status: 'active', reactivationDate: '2026-06-15' }],
    ['expired', { status: 'active', reactivationDate: '2026-06-15' }],
    // Work under way is billed already; making it active does not skip anything.
    ['in_progress', { status: 'active' }],
  ])('%s', (status, patch) => {
    expect(statusTogglePatch({ status } as CustomerService, '2026-06-15')).toEqual(patch);
  });

  test('renewing a suspended subscription records the day it became active again; renewing an active one does not', () => {
    const form: RenewalForm = { startDate: '2026-06-15', endDate: '', costText: '10', currencyCode: 'USD', rateText: '', dueDate: '', notes: '' };
    const patchOf = (status: string) =>
      (renewalChanges({ id: 'cs-1', customerId: 'c', title: 't', status } as CustomerService, [], form, CURRENCIES, '2026-06-20T08:00:00.000Z', '2026-06-20').changes.at(-1) as { patch: Record<string, unknown> }).patch;
    expect(patchOf('suspended')).toMatchObject({ status: 'active', reactivationDate: '2026-06-20' });
    expect('reactivationDate' in patchOf('active')).toBe(false);
  });
});

describe('a currency without a rate', () => {
  const NO_RATE = [{ ...SYP, exchangeRateUsd: null }];
  const refusal = 'لا يوجد سعر صرف معتمد لعملة ليرة سورية (SYP). اكتب سعر الصرف في حقل سعر الصرف، أو حدّده من الإعدادات ← إدارة العملات وأسعار الصرف ← تحديث السعر.';

  test('activation and renewal are refused and say where to set the rate', () => {
    expect(activationError({ ...ACTIVATION, currencyCode: 'SYP', amountText: '150000' }, NO_RATE)).toBe(refusal);
    const form: RenewalForm = { startDate: '2026-03-01', endDate: '', costText: '150000', currencyCode: 'SYP', rateText: '', dueDate: '', notes: '' };
    expect(renewalError(form, NO_RATE)).toBe(refusal);
  });

  test('a typed rate is stored; without billing nothing needs a rate', () => {
    expect(activationError({ ...ACTIVATION, currencyCode: 'SYP', amountText: '150000', rateText: '14000' }, NO_RATE)).toBe('');
    expect(activationError({ ...ACTIVATION, currencyCode: 'SYP', bill: false }, NO_RATE)).toBe('');
    const [, , bill] = activationChanges({ ...ACTIVATION, currencyCode: 'SYP', amountText: '150000', rateText: '14000' }, NO_RATE, '2026-01-20', '');
    expect((bill as { record: Record<string, unknown> }).record).toMatchObject({ currencyCode: 'SYP', exchangeRate: 14000 });
  });
});

test.each([
  ['active', 'نشط'],
  ['expired', 'منتهي الصلاحية'],
  ['suspended', 'معلق'],
  ['in_progress', 'قيد التنفيذ'],
  [undefined, ''],
])('the list names status %s in Arabic', (status, label) => {
  expect(subscriptionStatusLabel(status)).toBe(label);
});

describe('subscriptionRows', () => {
  const row = (id: string, customerId: string, title: string, employee?: string) =>
    ({ id, customerId, serviceDefinitionId: 'd', title, orderDate: '', startDate: '', assignedEmployeeName: employee, createdAt: '', updatedAt: '' }) as CustomerService;
  const services = markUnchanging([row('s1', 'c1', 'Hosting'), row('s2', 'c2', 'بريد', 'Nour'), row('s3', 'c-gone', 'Domain')]);

  test.each([
    ['', ['s1', 's2', 's3']],
    ['host', ['s1']],
    ['samer', ['s1']],
    ['nour', ['s2']],
    ['ريم', ['s2']],
    ['nobody', []],
  ])('search %j: title, customer name or employee, in list order', (search, ids) => {
    const customers = markUnchanging([{ id: 'c1', name: 'Samer' }, { id: 'c2', name: 'ريم' }]);
    expect(subscriptionRows(services, customers, search).map((s) => s.id)).toEqual(ids);
  });

  test('a customer renamed in a reload is found by the new name, the same subscriptions kept', () => {
    expect(subscriptionRows(services, markUnchanging([{ id: 'c1', name: 'Samer' }]), 'samer').map((s) => s.id)).toEqual(['s1']);
    const renamed = markUnchanging([{ id: 'c1', name: 'Rami' }]);
    expect(subscriptionRows(services, renamed, 'samer')).toEqual([]);
    expect(subscriptionRows(services, renamed, 'rami').map((s) => s.id)).toEqual(['s1']);
  });
});
