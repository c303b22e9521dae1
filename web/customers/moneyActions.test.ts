import { describe, expect, it } from 'vitest';
import { allocation, obligation } from '../data/testing/records';
import { storeHarness } from '../data/testing/storeHarness';
import { createObligation, receivePayment, TEXT_PAYMENT_FAILED } from './moneyActions';
import { EMPTY_OBLIGATION, EMPTY_PAYMENT } from './MoneyDialogs';

const SYP = { id: 'SYP', code: 'SYP', nameArabic: 'ليرة سورية', symbol: 'ل.س', precision: 0, active: 1, exchangeRateUsd: 13000 };
const USD = { id: 'USD', code: 'USD', nameArabic: 'دولار أمريكي', symbol: '$', precision: 2, active: 1, exchangeRateUsd: 1 };

async function harnessWithDebts() {
  const h = storeHarness({
    currencies: [USD, SYP],
    financialObligations: [
      obligation('ob-late', { dueDate: '2025-05-01', amountMinor: 5000 }),
      obligation('ob-early', { dueDate: '2025-02-01', amountMinor: 3000 }),
      obligation('ob-other', { customerId: 'c2', amountMinor: 9000 }),
      obligation('ob-syp', { currencyCode: 'SYP', amountMinor: 100 }),
    ],
    paymentAllocations: [allocation('pay-old', 'ob-early', 1000)],
  });
  await h.ops.refreshAllData();
  return h;
}

describe('receivePayment', () => {
  it('allocates oldest due date first across two obligations and marks each', async () => {
    const h = await harnessWithDebts();
    const outcome = await receivePayment(h.ops, h.store.getState(), 'c1', { ...EMPTY_PAYMENT, amount: '45.5' });
    expect(outcome).toEqual({ message: 'تم قبض الدفعة وتوزيعها تلقائياً على 2 مستحقات بنجاح!', type: 'success', written: true });
    const state = h.store.getState();
    const payment = state.paymentsReceived.find((p) => p.customerId === 'c1')!;
    expect(payment).toMatchObject({ amountMinor: 4550, currencyCode: 'USD', exchangeRate: 1, paymentMethod: 'cash' });
    expect(payment).not.toHaveProperty('referenceNumber');
    const fresh = state.paymentAllocations.filter((a) => a.paymentId === payment.id).map((a) => [a.obligationId, a.allocatedAmountMinor]);
    expect(fresh).toEqual([
      ['ob-early', 2000],
      ['ob-late', 2550],
    ]);
    const status = (id: string) => state.financialObligations.find((o) => o.id === id)!.status;
    expect([status('ob-early'), status('ob-late'), status('ob-other'), status('ob-syp')]).toEqual(['paid', 'partially_paid', 'pending', 'pending']);
    expect(state.auditLogs.map((a) => a.notes)).toEqual(
      expect.arrayContaining(['تسجيل دفعة مقبوضة بقيمة 45.5 USD', 'توزيع تلقائي للدفعة على المستحق ob-early', 'تحديث حالة المستحق المالي آلياً لـ paid']),
    );
  });

  it('a payment in a currency owed nothing stays unallocated, at the typed or listed rate', async () => {
    const h = await harnessWithDebts();
    const outcome = await receivePayment(h.ops, h.store.getState(), 'c2', { ...EMPTY_PAYMENT, amount: '1500.5', currencyCode: 'SYP', rate: '0' });
    expect(outcome.type).toBe('info');
    const payment = h.store.getState().paymentsReceived.find((p) => p.customerId === 'c2')!;
    expect(payment).toMatchObject({ amountMinor: 1501, exchangeRate: 13000 });
  });

  it.each(['', '0', '-5', 'abc', '1e400', '99999999999999999999'])('refuses the amount %j and writes nothing', async (amount) => {
    const h = await harnessWithDebts();
    const outcome = await receivePayment(h.ops, h.store.getState(), 'c1', { ...EMPTY_PAYMENT, amount });
    expect(outcome).toMatchObject({ type: 'error', written: false });
    expect(h.store.getState().paymentsReceived).toEqual([]);
  });

  it('a failing write saves nothing at all, so the same payment can be tried again once', async () => {
    const h = await harnessWithDebts();
    h.adapter.failWhen({ op: 'writeAll' }, new Error('disk full'));
    const fields = { ...EMPTY_PAYMENT, amount: '20' };
    expect(await receivePayment(h.ops, h.store.getState(), 'c1', fields)).toMatchObject({ message: TEXT_PAYMENT_FAILED, written: false });
    expect(h.store.getState().paymentsReceived).toEqual([]);
    expect(h.store.getState().paymentAllocations).toHaveLength(1);
  });
});

describe('createObligation', () => {
  it('needs a due date and stores a pending obligation with the row rate', async () => {
    const h = await harnessWithDebts();
    const fields = { ...EMPTY_OBLIGATION, description: 'استضافة', amount: '250000', currencyCode: 'SYP', rate: '12500' };
    expect((await createObligation(h.ops, h.store.getState().currencies, 'c2', fields)).message).toBe('الرجاء إدخال تاريخ استحقاق الدفع.');
    const outcome = await createObligation(h.ops, h.store.getState().currencies, 'c2', { ...fields, dueDate: '2026-03-01' });
    expect(outcome.written).toBe(true);
    const stored = h.store.getState().financialObligations.find((o) => o.description === 'استضافة')!;
    expect(stored).toMatchObject({ customerId: 'c2', type: 'setup', amountMinor: 250000, exchangeRate: 12500, status: 'pending', dueDate: '2026-03-01' });
    expect(stored).not.toHaveProperty('customerServiceId');
  });
});

describe('a currency without a rate, neither typed nor listed', () => {
  const unlisted = { ...SYP, exchangeRateUsd: null };
  const refusal = 'لا يوجد سعر صرف معتمد لعملة ليرة سورية (SYP). اكتب سعر الصرف في حقل سعر الصرف، أو حدّده من الإعدادات ← إدارة العملات وأسعار الصرف ← تحديث السعر.';

  it('refuses the payment and the obligation, saying where to set the rate, and writes nothing', async () => {
    const h = storeHarness({ currencies: [USD, unlisted] });
    await h.ops.refreshAllData();
    const paid = await receivePayment(h.ops, h.store.getState(), 'c1', { ...EMPTY_PAYMENT, amount: '150000', currencyCode: 'SYP' });
    expect(paid).toEqual({ message: refusal, type: 'error', written: false });
    const billed = await createObligation(h.ops, h.store.getState().currencies, 'c1', { ...EMPTY_OBLIGATION, description: 'استضافة', amount: '150000', currencyCode: 'SYP', dueDate: '2026-03-01' });
    expect(billed).toEqual({ message: refusal, type: 'error', written: false });
    expect(h.store.getState().paymentsReceived).toEqual([]);
    expect(h.store.getState().financialObligations).toEqual([]);
  });

  it('a typed rate is what the row stores', async () => {
    const h = storeHarness({ currencies: [USD, unlisted] });
    await h.ops.refreshAllData();
    await receivePayment(h.ops, h.store.getState(), 'c1', { ...EMPTY_PAYMENT, amount: '150000', currencyCode: 'SYP', rate: '14800' });
    expect(h.store.getState().paymentsReceived[0]).toMatchObject({ amountMinor: 150000, exchangeRate: 14800 });
  });
});
