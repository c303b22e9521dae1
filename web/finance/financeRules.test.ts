import { describe, expect, test } from 'vitest';
import { allocation, customer, obligation, payment } from '../data/testing/records';
import type { PaymentMade } from '../data/types';
import {
  checkPayableForm,
  checkPaymentMade,
  inCurrency,
  obligationStanding,
  majorAmountText,
  notesAfterWaiver,
  payableLeft,
  payableStatusAfterPayment,
  paymentUnallocated,
  planManualAllocation,
  rateToStore,
  readTypedRate,
  waiverReason,
} from './financeRules';

const made = (payableId: string, amountMinor: number): PaymentMade => ({
  id: `pm-${payableId}-${amountMinor}`, payableId, paymentDate: '2026-01-01', amountMinor, currencyCode: 'USD', paymentMethod: 'cash',
});

test('the currency filter keeps the rows of its currency, in order; "all" keeps every row', () => {
  const rows = [{ id: 1, currencyCode: 'USD' }, { id: 2, currencyCode: 'SYP' }, { id: 3, currencyCode: 'USD' }];
  expect(inCurrency(rows, 'USD').map((r) => r.id)).toEqual([1, 3]);
  expect(inCurrency(rows, 'EUR')).toEqual([]);
  expect(inCurrency(rows, 'all')).toBe(rows);
});

describe('paying a payable in parts', () => {
  test.each<[string, number[], number, number, string]>([
    ['60 of 100 leaves it open', [], 6000, 4000, 'partially_paid'],
    ['40 more closes it', [6000], 4000, 0, 'paid'],
    ['150 on a fresh 100 closes it at once', [], 15000, -5000, 'paid'],
    ['a cent short stays open', [5000], 4999, 1, 'partially_paid'],
  ])('%s', (_name, earlier, paying, leftAfter, status) => {
    const payable = { id: 'p1', amountMinor: 10000 };
    const before = [...earlier.map((a) => made('p1', a)), made('p2', 99999)];
    const left = payableLeft(payable, before);
    expect(payableStatusAfterPayment(paying, left)).toBe(status);
    expect(payableLeft(payable, [...before, made('p1', paying)])).toBe(leftAfter);
  });
});

test.each<[number, number, string]>([
  [150000, 0, '150000'],
  [4550, 2, '45.5'],
  [4500, 2, '45'],
  [5, 2, '0.05'],
  [123456, 3, '123.456'],
])('%d minor units at precision %d prefill as %s', (minor, precision, text) => {
  expect(majorAmountText(minor, precision)).toBe(text);
});

test.each<[string, ReturnType<typeof readTypedRate>]>([
  ['', { ok: true, rate: undefined }],
  ['   ', { ok: true, rate: undefined }],
  ['13000', { ok: true, rate: 13000 }],
  [' 0.92 ', { ok: true, rate: 0.92 }],
  ['0', { ok: false }],
  ['-5', { ok: false }],
  ['abc', { ok: false }],
  ['Infinity', { ok: false }],
])('typed rate %j', (text, expected) => {
  expect(readTypedRate(text)).toEqual(expected);
});

test.each<[string, number | undefined, Array<number | null | undefined>, number | undefined]>([
  ['USD', 13000, [], 1],
  ['USD', undefined, [undefined], 1],
  ['SYP', 14000, [13000], 14000],
  ['SYP', undefined, [null, 13000], 13000],
  ['SYP', undefined, [0, -1, 12000], 12000],
  ['EUR', undefined, [undefined, null], undefined],
])('%s rows store the right rate', (code, typed, fallbacks, expected) => {
  expect(rateToStore(code, typed, ...fallbacks)).toBe(expected);
});

describe('manual allocation', () => {
  const customers = [customer('c1', { name: 'ورشة النور' })];
  const ob = obligation('ob-1', { amountMinor: 10000, currencyCode: 'USD' });

  test('the oldest payment with a free balance settles what it can', () => {
    const payments = [
      payment('pay-new', { paymentDate: '2026-02-01', amountMinor: 5000 }),
      payment('pay-old', { paymentDate: '2026-01-01', amountMinor: 3000 }),
    ];
    const allocations = [allocation('pay-old', 'ob-x', 3000), allocation('pay-z', 'ob-1', 2000)];
    const plan = planManualAllocation(ob, payments, allocations, customers);
    expect(plan).toMatchObject({ kind: 'allocate', payment: { id: 'pay-new' }, amountMinor: 5000, status: 'partially_paid' });
  });

  test('a payment larger than the remainder allocates only the remainder and pays the obligation', () => {
    const plan = planManualAllocation(ob, [payment('pay-1', { amountMinor: 20000 })], [allocation('pay-0', 'ob-1', 2000)], customers);
    expect(plan).toMatchObject({ kind: 'allocate', amountMinor: 8000, status: 'paid' });
  });

  test('equal payment dates keep list order', () => {
    const payments = [payment('pay-b', { paymentDate: '2026-01-01' }), payment('pay-a', { paymentDate: '2026-01-01' })];
    expect(planManualAllocation(ob, payments, [], customers)).toMatchObject({ payment: { id: 'pay-b' } });
  });

  test.each([
    ['another currency', [payment('pay-1', { currencyCode: 'SYP', amountMinor: 99999 })]],
    ['another customer', [payment('pay-1', { customerId: 'c2' })]],
    ['fully allocated', [payment('pay-1', { amountMinor: 1000 })]],
    ['none at all', []],
  ])('no usable payment (%s) names the customer', (_name, payments) => {
    const allocations = [allocation('pay-1', 'ob-9', 1000)];
    expect(planManualAllocation(ob, payments, allocations, customers)).toEqual({ kind: 'no-balance', customerLabel: 'ورشة النور' });
    expect(planManualAllocation(ob, payments, allocations, [])).toEqual({ kind: 'no-balance', customerLabel: 'c1' });
  });

  test('an obligation already settled takes nothing more', () => {
    const plan = planManualAllocation(ob, [payment('pay-1', { amountMinor: 500 })], [allocation('pay-0', 'ob-1', 10000)], customers);
    expect(plan).toEqual({ kind: 'settled' });
  });

  test('what stays free on a payment', () => {
    const p = payment('pay-1', { amountMinor: 20000 });
    expect(paymentUnallocated(p, [allocation('pay-1', 'ob-1', 8000)])).toBe(12000);
    expect(paymentUnallocated(p, [allocation('pay-1', 'ob-1', 25000)])).toBe(0);
  });
});

describe('waivers', () => {
  test.each<[string, string | null]>([
    ['خطأ', null],
    ['  خطأ  ', null],
    ['  خطأ ف  ', 'خطأ ف'],
    ['abcd', null],
    ['abcde', 'abcde'],
    ['  خطأ في  ', 'خطأ في'],
  ])('reason %j', (text, reason) => {
    expect(waiverReason(text)).toBe(reason);
  });

  test.each<[string | null | undefined, string]>([
    [undefined, 'إعفاء/إلغاء: خطأ فوترة'],
    ['', 'إعفاء/إلغاء: خطأ فوترة'],
    ['دفعة أولى', 'دفعة أولى | إعفاء/إلغاء: خطأ فوترة'],
  ])('notes %j after a waiver', (previous, notes) => {
    expect(notesAfterWaiver(previous, 'خطأ فوترة')).toBe(notes);
  });
});

describe('what an obligation still owes on the receivables list', () => {
  test.each<[string, Partial<Parameters<typeof obligationStanding>[0]>, number, { paid: number; owed: number; waived: boolean }]>([
    ['open', { status: 'pending' }, 0, { paid: 0, owed: 10000, waived: false }],
    ['partly paid', { status: 'partially_paid' }, 3000, { paid: 3000, owed: 7000, waived: false }],
    ['over-allocated', { status: 'paid' }, 12000, { paid: 10000, owed: 0, waived: false }],
    ['waived: owes nothing, paid nothing', { status: 'cancelled' }, 0, { paid: 0, owed: 0, waived: true }],
  ])('%s', (_name, extra, allocated, expected) => {
    const ob = obligation('ob-1', { amountMinor: 10000, ...extra });
    expect(obligationStanding(ob, [allocation('p1', 'ob-1', allocated)])).toEqual(expected);
  });
});

describe('money a finance form stores', () => {
  const USD = { id: 'cur-usd', code: 'USD', nameArabic: 'دولار أمريكي', nameEnglish: 'US Dollar', symbol: '$', precision: 2, active: 1, exchangeRateUsd: 1 };
  const SYP = { id: 'cur-syp', code: 'SYP', nameArabic: 'ليرة سورية', nameEnglish: 'Syrian Pound', symbol: 'ل.س', precision: 0, active: 1, exchangeRateUsd: null };
  const noRate = 'لا يوجد سعر صرف معتمد لعملة ليرة سورية (SYP). اكتب سعر الصرف في حقل سعر الصرف، أو حدّده من الإعدادات ← إدارة العملات وأسعار الصرف ← تحديث السعر.';
  const form = { description: 'تجديد سيرفر', amount: '45.5', currencyCode: 'USD', rate: '', dueDate: '2026-07-01' };

  test.each<[string, Partial<typeof form>, ReturnType<typeof checkPayableForm>]>([
    ['a dollar payable', {}, { ok: true, value: { amountMinor: 4550, exchangeRate: 1 } }],
    ['an empty description', { description: '' }, { ok: false, message: 'الرجاء كتابة وصف البند المالي المصروف.' }],
    ['a description of blanks', { description: '   ' }, { ok: false, message: 'الرجاء كتابة وصف البند المالي المصروف.' }],
    ['no amount', { amount: '' }, { ok: false, message: 'الرجاء إدخال قيمة صحيحة وموجبة لمستحق المصاريف.' }],
    ['no due date', { dueDate: '' }, { ok: false, message: 'الرجاء إدخال تاريخ استحقاق المصروف.' }],
    ['pounds with a typed rate', { currencyCode: 'SYP', amount: '150000', rate: '14500' }, { ok: true, value: { amountMinor: 150000, exchangeRate: 14500 } }],
    ['pounds with no rate anywhere', { currencyCode: 'SYP', amount: '150000' }, { ok: false, message: noRate }],
    ['a rate that is no number', { currencyCode: 'SYP', amount: '150000', rate: 'abc' }, { ok: false, message: 'سعر الصرف يجب أن يكون رقماً أكبر من صفر، أو اتركه فارغاً لاستخدام السعر الافتراضي.' }],
  ])('%s', (_name, patch, expected) => {
    expect(checkPayableForm({ ...form, ...patch }, [USD, SYP])).toEqual(expected);
  });

  test('a listed rate is the rate in force; a payment takes today\'s, not the payable\'s', () => {
    const listed = [USD, { ...SYP, exchangeRateUsd: 15000 }];
    expect(checkPayableForm({ ...form, currencyCode: 'SYP', amount: '150000' }, listed)).toEqual({ ok: true, value: { amountMinor: 150000, exchangeRate: 15000 } });
    expect(checkPaymentMade({ currencyCode: 'SYP' }, { amount: '1000', rate: '' }, listed)).toEqual({ ok: true, value: { amountMinor: 1000, exchangeRate: 15000 } });
    expect(checkPaymentMade({ currencyCode: 'SYP' }, { amount: '1000', rate: '' }, [USD, SYP])).toEqual({ ok: false, message: noRate });
    expect(checkPaymentMade({ currencyCode: 'SYP' }, { amount: '0', rate: '' }, listed)).toEqual({ ok: false, message: 'الرجاء تحديد كلفة وقيمة تسديد المصروف الفعلي.' });
  });
});
