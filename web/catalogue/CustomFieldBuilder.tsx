// The small form a service definition carries: each row one field the
// customer's subscription will be asked for.
import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { CustomFieldDefinition } from '../data/types';
import { FIELD_TYPE_LABELS, newCustomField, parseOptions, withFieldType } from './catalogueRules';
import { Field, LABEL, Select, TextInput } from '../kit';

export function CustomFieldBuilder(props: { fields: CustomFieldDefinition[]; onChange: (fields: CustomFieldDefinition[]) => void }) {
  const { fields, onChange } = props;
  const change = (index: number, field: CustomFieldDefinition) => onChange(fields.map((old, i) => (i === index ? field : old)));

  return (
    <div className="rounded-2xl border border-indigo-200 bg-indigo-50/50 p-4" data-testid="custom-field-builder">
      <div className="mb-3 flex items-center justify-between gap-2">
        <h3 className="text-sm font-black text-indigo-900">مصمم الحقول المخصصة (Custom Fields Builder)</h3>
        <button
          type="button"
          className="rounded-xl bg-indigo-600 px-3 py-1.5 text-xs font-bold text-white hover:bg-indigo-700"
          onClick={() => onChange([...fields, newCustomField(fields)])}
        >
          + إضافة حقل مخصص جديد
        </button>
      </div>
      {fields.length === 0 ? (
        <p className="text-xs leading-6 text-slate-500">
          لم تقم بإضافة أي حقول مخصصة تخصص للعملاء عند الاشتراك بعد. اضغط "+ إضافة حقل" لتصميم نموذج الإدخال (مثل اسم النطاق المستضاف، أو كرت
          المنصة المسوقة).
        </p>
      ) : (
        <div className="flex flex-col gap-2">
          {fields.map((field, index) => (
            <FieldRow key={field.id} field={field} onChange={(next) => change(index, next)} onRemove={() => onChange(fields.filter((_, i) => i !== index))} />
          ))}
        </div>
      )}
    </div>
  );
}

function FieldRow(props: { field: CustomFieldDefinition; onChange: (field: CustomFieldDefinition) => void; onRemove: () => void }) {
  const { field, onChange } = props;
  // The options text as typed; the field keeps the parsed list.
  const [optionsText, setOptionsText] = useState(field.options.join(', '));
  return (
    <div data-testid="custom-field-row" className="grid grid-cols-12 items-end gap-2 rounded-xl border border-slate-200 bg-white p-3">
      <Field label="اسم الحقل البرمجي (دون مسافات)" className="col-span-3">
        <TextInput className="font-mono" dir="ltr" value={field.name} onChange={(event) => onChange({ ...field, name: event.target.value })} />
      </Field>
      <Field label="اسم الحقل الظاهر للعميل (Label)" className="col-span-4">
        <TextInput value={field.label} onChange={(event) => onChange({ ...field, label: event.target.value })} />
      </Field>
      <Field label="نوع البيانات" className="col-span-3">
        <Select
          value={field.type}
          onChange={(event) => {
            const next = withFieldType(field, event.target.value);
            if (next.options !== field.options) setOptionsText(next.options.join(', '));
            onChange(next);
          }}
        >
          {FIELD_TYPE_LABELS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </Select>
      </Field>
      <label className="col-span-1 flex flex-col items-center">
        <span className={LABEL}>إجباري</span>
        <input type="checkbox" className="h-5 w-5 accent-amber-500" checked={field.required} onChange={(event) => onChange({ ...field, required: event.target.checked })} />
      </label>
      <button type="button" title="حذف الحقل" aria-label="حذف الحقل" onClick={props.onRemove} className="col-span-1 mb-1 justify-self-center rounded-lg p-2 text-red-600 hover:bg-red-50">
        <Trash2 className="h-4 w-4" aria-hidden />
      </button>
      {field.type === 'select' && (
        <Field label="الخيارات المتاحة (افصل بفاصلة ,)" className="col-span-12">
          <TextInput
            placeholder="باقة أساسية, باقة متقدمة, باقة شاملة"
            value={optionsText}
            onChange={(event) => {
              setOptionsText(event.target.value);
              onChange({ ...field, options: parseOptions(event.target.value) });
            }}
            onBlur={() => setOptionsText(field.options.join(', '))}
          />
        </Field>
      )}
    </div>
  );
}
