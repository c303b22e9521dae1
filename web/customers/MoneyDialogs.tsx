// The profile's two money dialogs: receiving a payment and creating an
// obligation. Their fields live with the profile so the chosen currency and
// method outlast the dialog; the buttons are disabled while a write runs.
import { useBusy } from '../shell/helpers/useBusy';
import { formatMoney } from '../data/rules';
import type { Currency } from '../data/types';
import { DatePicker } from '../kit';
import { listedRate, obligationProblems, offeredCurrencies, paymentProblems, sypEquivalent } from './moneyEntry';
import { Dialog, Field, Form, FormButtons, NumberInput, OptionSelect, TextInput, useCheckedForm, type Problems } from '../kit';

export interface PaymentFields {
  amount: string;
  currencyCode: string;
  rate: string;
  method: 'cash' | 'bank_transfer' | 'hawala' | 'other';
  reference: string;
  notes: string;
}

export interface ObligationFields {
  description: string;
  type: 'setup' | 'recurring' | 'installment' | 'variable';
  amount: string;
  currencyCode: string;
  rate: string;
  dueDate: string;
}

export const EMPTY_PAYMENT: PaymentFields = { amount: '', currencyCode: 'USD', rate: '', method: 'cash', reference: '', notes: '' };
export const EMPTY_OBLIGATION: ObligationFields = { description: '', type: 'setup', amount: '', currencyCode: 'USD', rate: '', dueDate: '' };

const METHODS: [PaymentFields['method'], string][] = [
  ['cash', 'نقداً (كاش)'],
  ['bank_transfer', 'حوالة مصرفية'],
  ['hawala', 'حوالة هرم أو فؤاد'],
  ['other', 'أخرى'],
];

const TYPES: [ObligationFields['type'], string][] = [
  ['setup', 'رسوم تأسيس ومجهود لمرة واحدة'],
  ['recurring', 'اشتراك متكرر ودوري'],
  ['installment', 'دفعة تقسيط مجدولة'],
  ['variable', 'كلفة متغيرة وحملات'],
];

/** One submission at a time, after the fields' messages (saving refuses amount and date in its toast). */
function useSubmitting<K extends string>(work: () => Promise<void>, check: () => Problems<K>, checkedOnSave: readonly NoInfer<K>[]) {
  const { busy, run } = useBusy();
  const checks = useCheckedForm(check, checkedOnSave, () => void run(work));
  return { submitting: busy, submit: checks.onSubmit, checks };
}

function CurrencySelect({ value, currencies, onChange }: { value: string; currencies: readonly Currency[]; onChange: (code: string) => void }) {
  return (
    <OptionSelect value={value} options={offeredCurrencies(currencies).map((c) => [c.code, `${c.nameArabic} (${c.code})`] as const)} onChange={onChange} />
  );
}

function RateField(props: {
  label: string;
  hint: string;
  code: string;
  rate: string;
  amount: string;
  currencies: readonly Currency[];
  message?: string | null;
  onChange: (rate: string) => void;
}) {
  const { code, rate, amount, currencies } = props;
  const active = currencies.find((c) => c.active && c.code === code);
  const equivalent = sypEquivalent(amount, code, rate, currencies);
  return (
    <Field label={`${props.label} (1 دولار = ؟ ${active?.symbol ?? ''})`} className="col-span-2" message={props.message}>
      <NumberInput placeholder={`السعر المعتمد: ${listedRate(currencies, code) ?? ''}`} value={rate} onChange={(e) => props.onChange(e.target.value)} />
      {equivalent ? (
        <span className="mt-1 block text-xs font-bold text-emerald-700">
          ≈ {formatMoney(equivalent.syp, 'SYP', currencies)} (سعر الصرف: {equivalent.rate})
        </span>
      ) : (
        <span className="mt-1 block text-xs font-normal text-slate-400">{props.hint}</span>
      )}
    </Field>
  );
}

function Buttons({ submitLabel, submitting, onClose }: { submitLabel: string; submitting: boolean; onClose: () => void }) {
  return <FormButtons className="col-span-2 flex justify-end gap-2 pt-2" submitLabel={submitLabel} busy={submitting} onCancel={onClose} />;
}

export function PaymentDialog(props: {
  fields: PaymentFields;
  currencies: readonly Currency[];
  onChange: (fields: PaymentFields) => void;
  onSubmit: () => Promise<void>;
  onClose: () => void;
}) {
  const { fields, currencies } = props;
  const { submitting, submit, checks } = useSubmitting(props.onSubmit, () => paymentProblems(fields, currencies), ['amount', 'rate']);
  const set = <K extends keyof PaymentFields>(key: K, value: PaymentFields[K]) => {
    checks.clear(key);
    props.onChange({ ...fields, [key]: value });
  };
  return (
    <Dialog title="قبض دفعة مالية جديدة من العميل" testId="payment-dialog" width="lg" closeButton busy={submitting} onClose={props.onClose}>
      <Form formRef={checks.formRef} onSubmit={submit} className="grid grid-cols-2 gap-4">
        <Field label="المبلغ المقبوض الفعلي *" message={checks.messages.amount}>
          <NumberInput placeholder="مثال: 120.00" value={fields.amount} onChange={(e) => set('amount', e.target.value)} />
        </Field>
        <Field label="عملة الدفعة المستلمة">
          <CurrencySelect value={fields.currencyCode} currencies={currencies} onChange={(code) => set('currencyCode', code)} />
        </Field>
        {fields.currencyCode !== 'USD' && (
          <RateField
            label="سعر الصرف عند القبض"
            hint="يُحفظ مع العملية لتقارير التحويل المستقبلية. اتركه فارغاً لاستخدام السعر المعتمد."
            code={fields.currencyCode}
            rate={fields.rate}
            amount={fields.amount}
            currencies={currencies}
            message={checks.messages.rate}
            onChange={(rate) => set('rate', rate)}
          />
        )}
        <Field label="طريقة الاستلام">
          <OptionSelect value={fields.method} options={METHODS} onChange={(method) => set('method', method)} />
        </Field>
        <Field label="رقم الحوالة أو المرجع المستند">
          <TextInput dir="ltr" placeholder="مثال: HW-41142211" value={fields.reference} onChange={(e) => set('reference', e.target.value)} />
        </Field>
        <Field label="ملاحظات التوريد" className="col-span-2">
          <TextInput value={fields.notes} onChange={(e) => set('notes', e.target.value)} />
        </Field>
        <Buttons submitLabel="تسجيل وتوزيع آلي" submitting={submitting} onClose={props.onClose} />
      </Form>
    </Dialog>
  );
}

export function ObligationDialog(props: {
  fields: ObligationFields;
  currencies: readonly Currency[];
  onChange: (fields: ObligationFields) => void;
  onSubmit: () => Promise<void>;
  onClose: () => void;
}) {
  const { fields, currencies } = props;
  const { submitting, submit, checks } = useSubmitting(props.onSubmit, () => obligationProblems(fields, currencies), ['amount', 'dueDate', 'rate']);
  const set = <K extends keyof ObligationFields>(key: K, value: ObligationFields[K]) => {
    checks.clear(key);
    props.onChange({ ...fields, [key]: value });
  };
  return (
    <Dialog title="إنشاء التزام أو فاتورة مستحقة على العميل" testId="obligation-dialog" width="lg" closeButton busy={submitting} onClose={props.onClose}>
      <Form formRef={checks.formRef} onSubmit={submit} className="grid grid-cols-2 gap-4">
        <Field label="الوصف أو البند المالي *" className="col-span-2" message={checks.messages.description}>
          <TextInput placeholder="مثال: رسوم تهيئة السيرفر وحجز الدومين" value={fields.description} onChange={(e) => set('description', e.target.value)} />
        </Field>
        <Field label="نوع المستحق">
          <OptionSelect value={fields.type} options={TYPES} onChange={(type) => set('type', type)} />
        </Field>
        <Field label="القيمة المالية الكلية المطلوبة *" message={checks.messages.amount}>
          <NumberInput placeholder="مثال: 1500000" value={fields.amount} onChange={(e) => set('amount', e.target.value)} />
        </Field>
        <Field label="العملة المطالب بها">
          <CurrencySelect value={fields.currencyCode} currencies={currencies} onChange={(code) => set('currencyCode', code)} />
        </Field>
        {fields.currencyCode !== 'USD' && (
          <RateField
            label="سعر الصرف المعتمد"
            hint="يُحفظ مع المستحق لتقارير التحويل المستقبلية. اتركه فارغاً لاستخدام السعر المعتمد."
            code={fields.currencyCode}
            rate={fields.rate}
            amount={fields.amount}
            currencies={currencies}
            message={checks.messages.rate}
            onChange={(rate) => set('rate', rate)}
          />
        )}
        <Field label="تاريخ استحقاق الدفع والتحصيل *" className="col-span-2" message={checks.messages.dueDate}>
          <DatePicker value={fields.dueDate} onChange={(dueDate) => set('dueDate', dueDate)} />
        </Field>
        <Buttons submitLabel="إنشاء ومطالبة" submitting={submitting} onClose={props.onClose} />
      </Form>
    </Dialog>
  );
}
