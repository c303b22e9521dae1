// The finance page's forms and dialogs. Each holds only its texts; the page
// validates and writes, and keeps a dialog open when its write failed.
import type { ReactNode } from 'react';
import { formatAmountInSyp } from '../data/rules/conversion';
import { findCurrency, parseAmountMinor, precisionOf } from '../data/rules/money';
import type { CompanyPayable, Currency, FinancialObligation } from '../data/types';
import { DatePicker } from '../kit/DatePicker';
import { readTypedRate, waiverReason } from './financeRules';
import { PAYABLE_CATEGORY_OPTIONS, PAYMENT_METHOD_OPTIONS, T, payRateLabel, payableRateLabel } from './financeTexts';

const INPUT =
  'w-full rounded-xl border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200';
const LABEL = 'mb-1 block text-xs font-bold text-slate-600';
const PRIMARY = 'rounded-xl bg-slate-900 px-4 py-2 text-sm font-bold text-white hover:bg-slate-700 disabled:cursor-not-allowed disabled:opacity-50';
const SECONDARY = 'rounded-xl border border-slate-300 px-4 py-2 text-sm font-bold text-slate-600 hover:bg-slate-50 disabled:opacity-50';
const DANGER = 'rounded-xl bg-rose-600 px-4 py-2 text-sm font-bold text-white hover:bg-rose-700 disabled:cursor-not-allowed disabled:opacity-50';

function Modal({ title, testId, children }: { title: string; testId: string; children: ReactNode }) {
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-slate-950/60 p-4" dir="rtl">
      <div role="dialog" aria-label={title} data-testid={testId} className="max-h-[90vh] w-full max-w-lg overflow-y-auto rounded-2xl bg-white p-6 shadow-2xl">
        <h2 className="mb-4 text-lg font-black text-slate-900">{title}</h2>
        {children}
      </div>
    </div>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block">
      <span className={LABEL}>{label}</span>
      {children}
    </label>
  );
}

function currencyLabel(currency: Currency): string {
  return `${currency.nameArabic} (${currency.code})`;
}

export interface PayableFormTexts {
  description: string;
  category: string;
  amount: string;
  currencyCode: string;
  rate: string;
  dueDate: string;
}

export const EMPTY_PAYABLE_FORM: PayableFormTexts = { description: '', category: 'hosting', amount: '', currencyCode: 'USD', rate: '', dueDate: '' };

export function PayableForm({
  texts,
  currencies,
  saving,
  onChange,
  onCancel,
  onSave,
}: {
  texts: PayableFormTexts;
  currencies: readonly Currency[];
  saving: boolean;
  onChange: (texts: PayableFormTexts) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const set = (patch: Partial<PayableFormTexts>) => onChange({ ...texts, ...patch });
  const currency = findCurrency(currencies, texts.currencyCode);
  const listRate = currency?.exchangeRateUsd ?? 130;
  const minor = parseAmountMinor(texts.amount, precisionOf(currencies, texts.currencyCode));
  const typed = readTypedRate(texts.rate);
  const equivalent =
    texts.currencyCode !== 'SYP' && minor !== null
      ? formatAmountInSyp(minor, texts.currencyCode, currencies, typed.ok && typed.rate !== undefined ? typed.rate : listRate)
      : null;
  return (
    <Modal title={T.payableFormTitle} testId="payable-form">
      <div className="space-y-3">
        <Field label={T.payableDescription}>
          <input className={INPUT} name="description" value={texts.description} placeholder={T.payableDescriptionExample} onChange={(e) => set({ description: e.target.value })} />
        </Field>
        <Field label={T.payableCategory}>
          <select className={INPUT} name="category" value={texts.category} onChange={(e) => set({ category: e.target.value })}>
            {PAYABLE_CATEGORY_OPTIONS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </Field>
        <Field label={T.payableAmount}>
          <input className={INPUT} name="amount" type="number" step="any" value={texts.amount} placeholder={T.payableAmountExample} onChange={(e) => set({ amount: e.target.value })} />
        </Field>
        {equivalent && (
          <p className="text-xs font-bold text-emerald-700" data-testid="payable-equivalent">
            {T.equalsNow}
            {equivalent}
          </p>
        )}
        <Field label={T.payableCurrency}>
          <select className={INPUT} name="currency" value={texts.currencyCode} onChange={(e) => set({ currencyCode: e.target.value })}>
            {currencies.filter((c) => c.active).map((c) => (
              <option key={c.code} value={c.code}>
                {currencyLabel(c)}
              </option>
            ))}
          </select>
        </Field>
        {texts.currencyCode !== 'USD' && (
          <Field label={payableRateLabel(currency?.symbol ?? texts.currencyCode)}>
            <input className={INPUT} name="rate" type="number" step="any" value={texts.rate} placeholder={`مثال: ${listRate}`} onChange={(e) => set({ rate: e.target.value })} />
            <span className="mt-1 block text-xs text-slate-500">{T.payableRateHint}</span>
          </Field>
        )}
        <div>
          <span className={LABEL}>{T.payableDueDate}</span>
          <DatePicker value={texts.dueDate} onChange={(dueDate) => set({ dueDate })} yearsBack={2} yearsAhead={5} />
        </div>
      </div>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={SECONDARY} onClick={onCancel} disabled={saving}>
          {T.cancel}
        </button>
        <button type="button" className={PRIMARY} onClick={onSave} disabled={saving}>
          {T.savePayable}
        </button>
      </div>
    </Modal>
  );
}

export interface PaymentTexts {
  amount: string;
  rate: string;
  method: string;
  reference: string;
  notes: string;
}

export function PayPayableDialog({
  payable,
  texts,
  currencies,
  saving,
  onChange,
  onCancel,
  onConfirm,
}: {
  payable: CompanyPayable;
  texts: PaymentTexts;
  currencies: readonly Currency[];
  saving: boolean;
  onChange: (texts: PaymentTexts) => void;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const set = (patch: Partial<PaymentTexts>) => onChange({ ...texts, ...patch });
  const currency = findCurrency(currencies, payable.currencyCode);
  const defaultRate = payable.exchangeRate ?? currency?.exchangeRateUsd ?? 130;
  return (
    <Modal title={T.payDialogTitle} testId="pay-dialog">
      <p className="mb-3 text-sm text-slate-600">{payable.description}</p>
      <div className="space-y-3">
        <Field label={T.payAmount}>
          <input className={INPUT} name="amount" type="number" step="any" value={texts.amount} onChange={(e) => set({ amount: e.target.value })} />
        </Field>
        {payable.currencyCode !== 'USD' && (
          <Field label={payRateLabel(currency?.symbol ?? payable.currencyCode)}>
            <input className={INPUT} name="rate" type="number" step="any" value={texts.rate} placeholder={`${T.payRateExample}${defaultRate}`} onChange={(e) => set({ rate: e.target.value })} />
            <span className="mt-1 block text-xs text-slate-500">{T.payRateHint}</span>
          </Field>
        )}
        <Field label={T.payMethod}>
          <select className={INPUT} name="method" value={texts.method} onChange={(e) => set({ method: e.target.value })}>
            {PAYMENT_METHOD_OPTIONS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </Field>
        <Field label={T.payReference}>
          <input className={INPUT} name="reference" value={texts.reference} placeholder={T.payReferenceExample} onChange={(e) => set({ reference: e.target.value })} />
        </Field>
        <Field label={T.payNotes}>
          <input className={INPUT} name="notes" value={texts.notes} onChange={(e) => set({ notes: e.target.value })} />
        </Field>
      </div>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={SECONDARY} onClick={onCancel} disabled={saving}>
          {T.cancel}
        </button>
        <button type="button" className={PRIMARY} onClick={onConfirm} disabled={saving}>
          {T.confirmPay}
        </button>
      </div>
    </Modal>
  );
}

export function WaiverDialog({
  obligation,
  customerName,
  remaining,
  reason,
  saving,
  onReason,
  onBack,
  onConfirm,
}: {
  obligation: FinancialObligation;
  customerName: string;
  remaining: string;
  reason: string;
  saving: boolean;
  onReason: (reason: string) => void;
  onBack: () => void;
  onConfirm: () => void;
}) {
  return (
    <Modal title={T.waiverTitle} testId="waiver-dialog">
      <dl className="mb-3 space-y-1 text-sm">
        <div className="flex gap-2">
          <dt className="font-bold text-slate-500">{T.customer}</dt>
          <dd>{customerName}</dd>
        </div>
        <div className="flex gap-2">
          <dt className="font-bold text-slate-500">{T.description}</dt>
          <dd>{obligation.description}</dd>
        </div>
        <div className="flex gap-2">
          <dt className="font-bold text-slate-500">{T.waivedRemaining}</dt>
          <dd className="font-bold text-rose-700">{remaining}</dd>
        </div>
      </dl>
      <p className="mb-3 rounded-xl bg-amber-50 p-3 text-xs leading-6 text-amber-900">{T.waiverNote}</p>
      <Field label={T.waiverReason}>
        <textarea className={INPUT} name="reason" rows={3} value={reason} placeholder={T.waiverReasonExample} onChange={(e) => onReason(e.target.value)} />
      </Field>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={SECONDARY} onClick={onBack} disabled={saving}>
          {T.waiverBack}
        </button>
        <button type="button" className={DANGER} onClick={onConfirm} disabled={saving || waiverReason(reason) === null}>
          {T.waiverConfirm}
        </button>
      </div>
    </Modal>
  );
}

export function DeletePayableDialog({
  payable,
  amount,
  deleting,
  onCancel,
  onConfirm,
}: {
  payable: CompanyPayable;
  amount: string;
  deleting: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  return (
    <Modal title={T.deleteTitle} testId="delete-payable-dialog">
      <dl className="mb-3 space-y-1 text-sm">
        <div className="flex gap-2">
          <dt className="font-bold text-slate-500">{T.deletePayee}</dt>
          <dd>{payable.payeeName}</dd>
        </div>
        <div className="flex gap-2">
          <dt className="font-bold text-slate-500">{T.description}</dt>
          <dd>{payable.description}</dd>
        </div>
        <div className="flex gap-2">
          <dt className="font-bold text-slate-500">{T.amount}</dt>
          <dd>{amount}</dd>
        </div>
      </dl>
      <p className="rounded-xl bg-rose-50 p-3 text-xs leading-6 text-rose-800">{T.deleteWarning}</p>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={SECONDARY} onClick={onCancel} disabled={deleting}>
          {T.cancel}
        </button>
        <button type="button" className={DANGER} onClick={onConfirm} disabled={deleting}>
          {deleting ? T.deleting : T.deleteConfirm}
        </button>
      </div>
    </Modal>
  );
}
