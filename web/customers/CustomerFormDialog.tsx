// The add and edit form of a customer. Edits start from the stored row; the
// save button is disabled while the write runs so a double click writes once.
import { useState } from 'react';
import { useBusy } from '../shell/helpers/useBusy';
import type { Customer } from '../data/types';
import { EMPTY_CUSTOMER_FORM, customerFormProblems, formFromCustomer, type CustomerForm } from './customerForm';
import { Dialog, Field, Form, FormButtons, LABEL, useFieldMessages, OptionSelect, TextArea, TextInput } from '../kit';

export interface CustomerFormDialogProps {
  /** The stored row being edited, or none for a new customer. */
  editing: Customer | null;
  /** Resolves true when saved (the dialog then closes), false to stay open. */
  onSubmit: (form: CustomerForm) => Promise<boolean>;
  onClose: () => void;
}

const CHANNELS: [CustomerForm['preferredContactChannel'], string][] = [
  ['whatsapp', 'واتساب'],
  ['email', 'البريد الإلكتروني'],
  ['phone', 'مكالمة هاتفية'],
  ['other', 'أخرى'],
];

export function CustomerFormDialog({ editing, onSubmit, onClose }: CustomerFormDialogProps) {
  const [form, setForm] = useState<CustomerForm>(() => (editing ? formFromCustomer(editing) : { ...EMPTY_CUSTOMER_FORM }));
  const { busy: saving, run } = useBusy();
  const checks = useFieldMessages<keyof CustomerForm>();
  const set = <K extends keyof CustomerForm>(key: K, value: CustomerForm[K]) => {
    checks.clear(key);
    setForm((old) => ({ ...old, [key]: value }));
  };
  const input = (key: keyof CustomerForm, placeholder = '', type = 'text') => (
    <TextInput
      type={type}
      placeholder={placeholder}
      value={form[key]}
      dir={type === 'email' || type === 'tel' ? 'ltr' : undefined}
      onChange={(e) => set(key, e.target.value as never)}
    />
  );

  // The page checks the form again and says in its toast what is wrong.
  const submit = () => {
    checks.show(customerFormProblems(form));
    void run(async () => {
      if (await onSubmit(form)) onClose();
    });
  };

  return (
    <Dialog title={editing ? 'تعديل بيانات العميل الحالي' : 'إضافة تسجيل عميل جديد'} testId="customer-form" width="lg" closeButton busy={saving} onClose={onClose}>
      <Form formRef={checks.formRef} onSubmit={submit} className="grid grid-cols-2 gap-4">
        <div className="col-span-2">
          <span className={LABEL}>نوع العميل</span>
          <div className="flex gap-2">
            {(
              [
                ['company', 'شركة / جهة تجارية'],
                ['individual', 'فرد / مستخدم مستقل'],
              ] as const
            ).map(([type, label]) => (
              <button
                key={type}
                type="button"
                aria-pressed={form.customerType === type}
                className={`flex-1 rounded-xl border px-3 py-2 text-sm font-bold ${form.customerType === type ? 'border-amber-500 bg-amber-50 text-amber-800' : 'border-slate-300 bg-white text-slate-600'}`}
                onClick={() => set('customerType', type)}
              >
                {label}
              </button>
            ))}
          </div>
        </div>
        <Field label="الاسم الكامل للعميل *" className="col-span-2" message={checks.messages.name}>
          {input('name', 'مثال: شركة الياسمين للتجارة')}
        </Field>
        {form.customerType === 'company' && (
          <>
            <Field label="الاسم الرسمي للشركة">{input('companyName', 'مثال: شركة الياسمين للتجارة والتوزيع المحدودة')}</Field>
            <Field label="الشخص المسؤول (Contact Person)">{input('contactPerson', 'مثال: م. سامر الحلبي - المدير التنفيذي')}</Field>
          </>
        )}
        <Field label="رقم الموبايل الأساسي *" message={checks.messages.mobile}>
          {input('mobile', 'مثال: 0944123456', 'tel')}
        </Field>
        <Field label="رقم الواتساب (إن كان مختلفاً)">{input('whatsappNumber', 'مثال: 0944123456', 'tel')}</Field>
        <Field label="البريد الإلكتروني" message={checks.messages.email}>
          {input('email', 'مثال: info@yasmin.sy', 'email')}
        </Field>
        <Field label="هاتف بديل أو أرضي">{input('secondaryPhone', 'مثال: 0112233445', 'tel')}</Field>
        <Field label="البلد">{input('country')}</Field>
        <Field label="المدينة">{input('city')}</Field>
        <Field label="العنوان بالتفصيل" className="col-span-2">
          {input('address', 'مثال: دمشق، المزة، شارع الفيلات الغربية، بناء 12')}
        </Field>
        <Field label="قناة التواصل المفضلة">
          <OptionSelect value={form.preferredContactChannel} options={CHANNELS} onChange={(channel) => set('preferredContactChannel', channel)} />
        </Field>
        <Field label="مصدر العميل للشركة">{input('customerSource', 'مثال: إعلان فيسبوك، توصية عميل')}</Field>
        <Field label="ملاحظات سرية أو داخلية" className="col-span-2">
          <TextArea rows={3} value={form.notes} onChange={(e) => set('notes', e.target.value)} />
        </Field>
        <FormButtons className="col-span-2 flex justify-end gap-2 pt-2" submitLabel="حفظ البيانات" busy={saving} onCancel={onClose} />
      </Form>
    </Dialog>
  );
}
