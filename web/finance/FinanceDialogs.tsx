// The finance page's forms and dialogs. Each holds only its texts; the page
// validates and writes, and keeps a dialog open when its write failed.
import { formatAmountInSyp } from '../data/rules/conversion';
import { findCurrency, parseAmountMinor, precisionOf } from '../data/rules/money';
import type { CompanyPayable, Currency, FinancialObligation } from '../data/types';
import { BUTTON_DANGER, BUTTON_DARK, BUTTON_PLAIN, DatePicker, Dialog, Field, Form, FormButtons, NumberInput, Select, TextArea, TextInput, useCheckedForm } from '../kit';
import { payableProblems, payProblems } from './formProblems';
import { readTypedRate, waiverReason } from './financeRules';
import { PAYABLE_CATEGORY_OPTIONS, PAYMENT_METHOD_OPTIONS, T, payRateLabel, payableRateLabel } from './financeTexts';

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
  const checks = useCheckedForm(() => payableProblems(texts, currencies), ['amount', 'rate', 'dueDate'], onSave);
  const set = (patch: Partial<PayableFormTexts>) => {
    for (const key of Object.keys(patch)) checks.clear(key);
    onChange({ ...texts, ...patch });
  };
  const currency = findCurrency(currencies, texts.currencyCode);
  const listRate = currency?.exchangeRateUsd ?? 130;
  const minor = parseAmountMinor(texts.amount, precisionOf(currencies, texts.currencyCode));
  const typed = readTypedRate(texts.rate);
  const equivalent =
    texts.currencyCode !== 'SYP' && minor !== null
      ? formatAmountInSyp(minor, texts.currencyCode, currencies, typed.ok && typed.rate !== undefined ? typed.rate : listRate)
      : null;
  return (
    <Dialog title={T.payableFormTitle} testId="payable-form" busy={saving} onClose={onCancel}>
      <Form formRef={checks.formRef} onSubmit={checks.onSubmit}>
        <div className="space-y-3">
          <Field label={T.payableDescription} message={checks.messages.description}>
            <TextInput name="description" value={texts.description} placeholder={T.payableDescriptionExample} onChange={(e) => set({ description: e.target.value })} />
          </Field>
          <Field label={T.payableCategory}>
            <Select name="category" value={texts.category} onChange={(e) => set({ category: e.target.value })}>
              {PAYABLE_CATEGORY_OPTIONS.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </Select>
          </Field>
          <Field label={T.payableAmount} message={checks.messages.amount}>
            <NumberInput name="amount" value={texts.amount} placeholder={T.payableAmountExample} onChange={(e) => set({ amount: e.target.value })} />
          </Field>
          {equivalent && (
            <p className="text-xs font-bold text-emerald-700" data-testid="payable-equivalent">
              {T.equalsNow}
              {equivalent}
            </p>
          )}
          <Field label={T.payableCurrency}>
            <Select name="currency" value={texts.currencyCode} onChange={(e) => set({ currencyCode: e.target.value })}>
              {currencies.filter((c) => c.active).map((c) => (
                <option key={c.code} value={c.code}>
                  {currencyLabel(c)}
                </option>
              ))}
            </Select>
          </Field>
          {texts.currencyCode !== 'USD' && (
            <Field label={payableRateLabel(currency?.symbol ?? texts.currencyCode)} message={checks.messages.rate}>
              <NumberInput name="rate" value={texts.rate} placeholder={`مثال: ${listRate}`} onChange={(e) => set({ rate: e.target.value })} />
              <span className="mt-1 block text-xs text-slate-500">{T.payableRateHint}</span>
            </Field>
          )}
          <Field label={T.payableDueDate} message={checks.messages.dueDate}>
            <DatePicker value={texts.dueDate} onChange={(dueDate) => set({ dueDate })} yearsBack={2} yearsAhead={5} />
          </Field>
        </div>
        <FormButtons className="mt-6 flex justify-end gap-2" cancelLabel={T.cancel} submitLabel={T.savePayable} submitClass={BUTTON_DARK} busy={saving} onCancel={onCancel} />
      </Form>
    </Dialog>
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
  const checks = useCheckedForm(() => payProblems(texts, payable.currencyCode, currencies), ['amount', 'rate'], onConfirm);
  const set = (patch: Partial<PaymentTexts>) => {
    for (const key of Object.keys(patch)) checks.clear(key);
    onChange({ ...texts, ...patch });
  };
  const currency = findCurrency(currencies, payable.currencyCode);
  const defaultRate = payable.exchangeRate ?? currency?.exchangeRateUsd ?? 130;
  return (
    <Dialog title={T.payDialogTitle} testId="pay-dialog" busy={saving} onClose={onCancel}>
      <p className="mb-3 text-sm text-slate-600">{payable.description}</p>
      <Form formRef={checks.formRef} onSubmit={checks.onSubmit}>
        <div className="space-y-3">
          <Field label={T.payAmount} message={checks.messages.amount}>
            <NumberInput name="amount" value={texts.amount} onChange={(e) => set({ amount: e.target.value })} />
          </Field>
          {payable.currencyCode !== 'USD' && (
            <Field label={payRateLabel(currency?.symbol ?? payable.currencyCode)} message={checks.messages.rate}>
              <NumberInput name="rate" value={texts.rate} placeholder={`${T.payRateExample}${defaultRate}`} onChange={(e) => set({ rate: e.target.value })} />
              <span className="mt-1 block text-xs text-slate-500">{T.payRateHint}</span>
            </Field>
          )}
          <Field label={T.payMethod}>
            <Select name="method" value={texts.method} onChange={(e) => set({ method: e.target.value })}>
              {PAYMENT_METHOD_OPTIONS.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </Select>
          </Field>
          <Field label={T.payReference}>
            <TextInput name="reference" value={texts.reference} placeholder={T.payReferenceExample} onChange={(e) => set({ reference: e.target.value })} />
          </Field>
          <Field label={T.payNotes}>
            <TextInput name="notes" value={texts.notes} onChange={(e) => set({ notes: e.target.value })} />
          </Field>
        </div>
        <FormButtons className="mt-6 flex justify-end gap-2" cancelLabel={T.cancel} submitLabel={T.confirmPay} submitClass={BUTTON_DARK} busy={saving} onCancel={onCancel} />
      </Form>
    </Dialog>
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
    <Dialog title={T.waiverTitle} testId="waiver-dialog" busy={saving} onClose={onBack}>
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
        <TextArea name="reason" rows={3} value={reason} placeholder={T.waiverReasonExample} onChange={(e) => onReason(e.target.value)} />
      </Field>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={BUTTON_PLAIN} onClick={onBack} disabled={saving}>
          {T.waiverBack}
        </button>
        <button type="button" className={BUTTON_DANGER} onClick={onConfirm} disabled={saving || waiverReason(reason) === null}>
          {T.waiverConfirm}
        </button>
      </div>
    </Dialog>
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
    <Dialog title={T.deleteTitle} testId="delete-payable-dialog" tone="danger" busy={deleting} onClose={onCancel}>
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
        <button type="button" className={BUTTON_PLAIN} onClick={onCancel} disabled={deleting}>
          {T.cancel}
        </button>
        <button type="button" className={BUTTON_DANGER} onClick={onConfirm} disabled={deleting}>
          {deleting ? T.deleting : T.deleteConfirm}
        </button>
      </div>
    </Dialog>
  );
}
