// Receiving a payment (with its automatic allocation) and creating an
// obligation, as the profile's dialogs run them through the store.
import { newId, nextIdTime } from '../data/ids';
import { autoAllocatePayment, nowIso, obligationRemaining, todayUtc } from '../data/rules';
import { indexBy } from '../data/rules/indexes';
import { missingRateMessage } from '../data/rules/rates';
import type { AppOperations, EntityChange } from '../data/store/appContext';
import type { Currency, FinancialObligation, PaymentAllocation, PaymentReceived, ToastType } from '../data/types';
import type { ObligationFields, PaymentFields } from './MoneyDialogs';
import { TEXT_OBLIGATION_AMOUNT, TEXT_OBLIGATION_DUE, TEXT_PAYMENT_AMOUNT, readAmountMinor, rowRate } from './moneyEntry';

export interface Outcome {
  message: string;
  type: ToastType;
  /** True when the rows were written: the dialog then closes and empties its amount. */
  written: boolean;
}

export interface MoneyLists {
  currencies: readonly Currency[];
  financialObligations: readonly FinancialObligation[];
  paymentAllocations: readonly PaymentAllocation[];
}

/** Nothing of the payment is saved when this shows. */
export const TEXT_PAYMENT_FAILED = 'حدث خطأ أثناء تسجيل الدفعة — لم يُحفظ شيء من الدفعة، ويمكنك المحاولة مجدداً.';

/**
 * Writes the payment, its planned allocations and the status each gives its
 * obligation, with their audit rows, in one transaction: a failure saves
 * nothing, so trying again never records the payment twice. The plan comes from
 * the lists as they stood before the payment.
 */
export async function receivePayment(
  ops: Pick<AppOperations, 'applyChanges'>,
  lists: MoneyLists,
  customerId: string,
  fields: PaymentFields,
): Promise<Outcome> {
  const amountMinor = readAmountMinor(fields.amount, lists.currencies, fields.currencyCode);
  if (amountMinor === null) return { message: TEXT_PAYMENT_AMOUNT, type: 'error', written: false };
  const exchangeRate = rowRate(fields.currencyCode, fields.rate, lists.currencies);
  if (exchangeRate === undefined) return { message: missingRateMessage(fields.currencyCode, lists.currencies), type: 'error', written: false };

  const payment: PaymentReceived = {
    id: newId('pay', nextIdTime()),
    customerId,
    paymentDate: todayUtc(),
    amountMinor,
    currencyCode: fields.currencyCode,
    exchangeRate,
    paymentMethod: fields.method,
    createdAt: nowIso(),
  } as PaymentReceived;
  if (fields.reference) payment.referenceNumber = fields.reference;
  if (fields.notes) payment.notes = fields.notes;

  const before = lists.paymentAllocations;
  const plan = autoAllocatePayment(payment, lists.financialObligations, before).allocations;
  const changes: EntityChange[] = [
    { kind: 'create', collection: 'paymentsReceived', record: { ...payment }, notes: `تسجيل دفعة مقبوضة بقيمة ${fields.amount} ${fields.currencyCode}` },
  ];
  const obligations = indexBy(lists.financialObligations, 'id');
  for (const allocation of plan) {
    changes.push({ kind: 'create', collection: 'paymentAllocations', record: { ...allocation }, notes: `توزيع تلقائي للدفعة على المستحق ${allocation.obligationId}` });
    const obligation = obligations.get(allocation.obligationId);
    if (obligation) {
      // A plan allocates to each obligation once, so what it leaves is what was open less this allocation.
      const left = obligationRemaining(obligation, before) - allocation.allocatedAmountMinor;
      const status = left <= 0 ? 'paid' : 'partially_paid';
      changes.push({ kind: 'update', collection: 'financialObligations', id: obligation.id, patch: { status }, notes: `تحديث حالة المستحق المالي آلياً لـ ${status}` });
    }
  }
  try {
    await ops.applyChanges(changes);
  } catch {
    return { message: TEXT_PAYMENT_FAILED, type: 'error', written: false };
  }
  return plan.length > 0
    ? { message: `تم قبض الدفعة وتوزيعها تلقائياً على ${plan.length} مستحقات بنجاح!`, type: 'success', written: true }
    : { message: 'تم قبض الدفعة بنجاح. بقيت كأرصدة غير موزعة لعدم وجود مستحقات مستوجبة بالعملة نفسها.', type: 'info', written: true };
}

export async function createObligation(
  ops: Pick<AppOperations, 'createEntity'>,
  currencies: readonly Currency[],
  customerId: string,
  fields: ObligationFields,
): Promise<Outcome> {
  const amountMinor = readAmountMinor(fields.amount, currencies, fields.currencyCode);
  if (amountMinor === null) return { message: TEXT_OBLIGATION_AMOUNT, type: 'error', written: false };
  if (!fields.dueDate) return { message: TEXT_OBLIGATION_DUE, type: 'error', written: false };
  const exchangeRate = rowRate(fields.currencyCode, fields.rate, currencies);
  if (exchangeRate === undefined) return { message: missingRateMessage(fields.currencyCode, currencies), type: 'error', written: false };
  const now = nowIso();
  const obligation = {
    id: newId('ob', nextIdTime()),
    customerId,
    type: fields.type,
    description: fields.description,
    amountMinor,
    currencyCode: fields.currencyCode,
    exchangeRate,
    issueDate: todayUtc(),
    dueDate: fields.dueDate,
    status: 'pending',
    createdAt: now,
    updatedAt: now,
  } as FinancialObligation;
  try {
    await ops.createEntity('financialObligations', obligation, `إنشاء مستحق مالي جديد بقيمة ${fields.amount} ${fields.currencyCode}`);
  } catch {
    return { message: 'حدث خطأ أثناء إنشاء المستحق المالي.', type: 'error', written: false };
  }
  return { message: 'تم إنشاء المستحق المالي على العميل بنجاح.', type: 'success', written: true };
}
