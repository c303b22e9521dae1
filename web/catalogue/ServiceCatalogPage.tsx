// The service catalogue: categories, and service definitions with the custom
// fields each subscription to them is asked for.
import { Pencil, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { ID_PREFIX, newId, randomServiceCode } from '../data/ids';
import { nowIso } from '../data/rules/dates';
import { useApp } from '../data/store/useApp';
import type { CustomFieldDefinition, ServiceDefinition } from '../data/types';
import { formatErrorMessage } from '../shell/helpers/errorMessage';
import { useToast } from '../data/toast';
import {
  billingCycleLabel,
  BILLING_LABELS,
  customFieldsOf,
  definitionDeletionRefusal,
  definitionFormProblems,
  definitionFormRefusal,
  DELIVERY_LABELS,
  DURATION_UNIT_LABELS,
  TEXT_CATEGORY_NAME,
  type DefinitionChecked,
} from './catalogueRules';
import { CustomFieldBuilder } from './CustomFieldBuilder';
import { BUTTON_PRIMARY, ConfirmDialog, Dialog, Field, Form, FormButtons, useFieldMessages, NumberInput, PageHeading, Select, TabBar, TextArea, TextInput } from '../kit';
import { HelpButton } from '../shell/helpers/HelpButton';
import { useBusy } from '../shell/helpers/useBusy';

interface DefinitionForm {
  code: string;
  name: string;
  categoryId: string;
  description: string;
  deliveryType: string;
  billingType: string;
  defaultDurationValue: number;
  defaultDurationUnit: string;
  renewable: unknown;
  defaultStatus: string;
  notes: string;
  customFields: CustomFieldDefinition[];
}

type InnerTab = 'services' | 'categories';

export function ServiceCatalogPage() {
  const { serviceCategories, serviceDefinitions, customerServices, createEntity, updateEntity, deleteEntityPermanently } = useApp();
  const { showToast } = useToast();
  const [tab, setTab] = useState<InnerTab>('services');
  const [category, setCategory] = useState<{ name: string; description: string } | null>(null);
  const [editing, setEditing] = useState<{ definition: ServiceDefinition | null; form: DefinitionForm } | null>(null);
  const [deleting, setDeleting] = useState<ServiceDefinition | null>(null);
  const saveCategory = useBusy();
  const categoryChecks = useFieldMessages<'name'>();
  const definitionChecks = useFieldMessages<keyof DefinitionChecked & string>();
  const saveDefinition = useBusy();
  const removal = useBusy();

  const categoryName = (id: string) => serviceCategories.find((c) => c.id === id)?.name;

  function openNewDefinition() {
    definitionChecks.show({});
    setEditing({
      definition: null,
      form: {
        code: randomServiceCode(),
        name: '',
        categoryId: serviceCategories[0]?.id ?? '',
        description: '',
        deliveryType: 'recurring',
        billingType: 'recurring',
        defaultDurationValue: 1,
        defaultDurationUnit: 'year',
        renewable: true,
        defaultStatus: 'active',
        notes: '',
        customFields: [],
      },
    });
  }

  function openEdit(definition: ServiceDefinition) {
    definitionChecks.show({});
    setEditing({
      definition,
      form: {
        code: definition.code ?? '',
        name: definition.name ?? '',
        // A category that no longer exists shows the empty entry and must be chosen again.
        categoryId: categoryName(definition.categoryId) !== undefined ? definition.categoryId : '',
        description: definition.description ?? '',
        deliveryType: String(definition.deliveryType ?? 'recurring'),
        billingType: String(definition.billingType ?? 'recurring'),
        defaultDurationValue: Number(definition.defaultDurationValue ?? 1),
        defaultDurationUnit: String(definition.defaultDurationUnit ?? 'year'),
        renewable: definition.renewable ?? true,
        defaultStatus: String(definition.defaultStatus ?? 'active'),
        notes: definition.notes ?? '',
        customFields: customFieldsOf(definition),
      },
    });
  }

  function submitCategory() {
    if (!category) return;
    const name = category.name;
    if (!categoryChecks.show({ name: name.trim() === '' ? TEXT_CATEGORY_NAME : null })) {
      showToast(TEXT_CATEGORY_NAME, 'error');
      return;
    }
    void saveCategory.run(async () => {
      try {
        const record = { id: newId(ID_PREFIX.serviceCategory), name, description: category.description, createdAt: nowIso() };
        await createEntity('serviceCategories', record, `إضافة تصنيف خدمات جديد: ${name}`);
        showToast('تمت إضافة التصنيف بنجاح.', 'success');
        setCategory(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'حدث خطأ أثناء إضافة تصنيف الخدمات'), 'error');
      }
    });
  }

  function submitDefinition() {
    if (!editing) return;
    const { definition, form } = editing;
    const valid = definitionChecks.show(definitionFormProblems(form));
    const refused = definitionFormRefusal(form);
    if (refused) showToast(refused, 'error');
    if (!valid) return;
    const fields = {
      code: form.code,
      name: form.name,
      categoryId: form.categoryId,
      description: form.description,
      deliveryType: form.deliveryType,
      billingType: form.billingType,
      defaultDurationValue: form.defaultDurationValue,
      defaultDurationUnit: form.defaultDurationUnit,
      renewable: form.renewable,
      defaultStatus: form.defaultStatus,
      notes: form.notes,
      customFields: form.customFields.map((field) => ({ ...field, name: field.name.trim() })),
      active: true,
    } as Partial<ServiceDefinition>;
    void saveDefinition.run(async () => {
      try {
        if (definition) {
          await updateEntity('serviceDefinitions', definition.id, fields, `تعديل تعريف الخدمة: ${form.name}`);
          showToast('تم تحديث بيانات تعريف الخدمة والمسح المخصص بنجاح.', 'success');
        } else {
          const now = nowIso();
          await createEntity(
            'serviceDefinitions',
            { id: newId(ID_PREFIX.serviceDefinition), createdAt: now, updatedAt: now, ...fields },
            `إنشاء تعريف الخدمة الجديد: ${form.name}`,
          );
          showToast('تم حفظ الخدمة الجديدة بنجاح في الكتالوج.', 'success');
        }
        setEditing(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'حدث خطأ أثناء حفظ الخدمة'), 'error');
      }
    });
  }

  function askDelete(definition: ServiceDefinition) {
    const refusal = definitionDeletionRefusal(definition, customerServices);
    if (refusal) showToast(refusal, 'error');
    else setDeleting(definition);
  }

  function confirmDelete() {
    const definition = deleting;
    if (!definition) return;
    void removal.run(async () => {
      try {
        await deleteEntityPermanently('serviceDefinitions', definition.id, `حذف تعريف الخدمة نهائياً: ${definition.name}`);
        showToast('تم حذف الخدمة من الكتالوج بنجاح.', 'success');
        setDeleting(null);
      } catch (error) {
        showToast(formatErrorMessage(error, 'فشل حذف الخدمة لارتباطها بسجلات جارية'), 'error');
      }
    });
  }

  const setForm = (patch: Partial<DefinitionForm>) => {
    for (const key of Object.keys(patch)) definitionChecks.clear(key);
    setEditing((open) => (open ? { ...open, form: { ...open.form, ...patch } } : open));
  };
  const openCategory = () => {
    categoryChecks.show({});
    setCategory({ name: '', description: '' });
  };

  return (
    <section data-testid="catalogue-page" className="mx-auto max-w-[1400px]">
      <PageHeading
        className="mb-5"
        title="كتالوج الخدمات والحقول المخصصة"
        subtitle="تعريف وتصميم الخدمات التي تقدمها الشركة للعملاء مع بناء الحقول الديناميكية."
        help={<HelpButton page="04.html" sectionLabel="كتالوج تعريف الخدمات" />}
      >
        {tab === 'categories' ? (
          <button type="button" className={BUTTON_PRIMARY} onClick={openCategory}>
            إضافة تصنيف جديد
          </button>
        ) : (
          <button type="button" className={`${BUTTON_PRIMARY} animate-pulse`} onClick={openNewDefinition}>
            إنشاء تعريف خدمة جديد
          </button>
        )}
      </PageHeading>

      <TabBar
        className="mb-4"
        tabs={[
          ['services', `كتالوج تعريف الخدمات (${serviceDefinitions.length})`],
          ['categories', `تصنيفات الخدمات (${serviceCategories.length})`],
        ]}
        selected={tab}
        onSelect={setTab}
      />

      {tab === 'categories' ? (
        <div className="rounded-2xl border border-slate-200 bg-white p-5" data-testid="category-list">
          <h3 className="mb-3 text-sm font-black text-slate-700">التصنيفات الحالية للخدمات داخل قاعدة البيانات</h3>
          {serviceCategories.length === 0 ? (
            <p className="text-sm text-slate-500">لا توجد تصنيفات معرفة بعد.</p>
          ) : (
            <ul className="grid grid-cols-2 gap-3 xl:grid-cols-3">
              {serviceCategories.map((item) => (
                <li key={item.id} className="rounded-xl border border-slate-200 p-3">
                  <div className="font-bold text-slate-800">{item.name}</div>
                  {item.description && <p className="mt-1 text-xs text-slate-500">{item.description}</p>}
                  <span className="mt-2 inline-block rounded-full bg-slate-100 px-2 py-0.5 font-mono text-[11px] text-slate-500">رقمي: {item.id}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
      ) : serviceDefinitions.length === 0 ? (
        <p className="rounded-2xl border-2 border-dashed border-slate-300 bg-white/60 p-10 text-center text-slate-500">
          كتالوج الخدمات فارغ حالياً. تفضل بإنشاء أول خدمة جديدة.
        </p>
      ) : (
        <div className="grid grid-cols-2 gap-4 xl:grid-cols-3" data-testid="definition-list">
          {serviceDefinitions.map((definition) => {
            const fields = customFieldsOf(definition);
            return (
              <article key={definition.id} data-testid="definition-card" className="flex flex-col rounded-2xl border border-slate-200 bg-white p-4">
                <div className="mb-2 flex items-center justify-between gap-2">
                  <span className="font-mono text-xs text-slate-500" dir="ltr">
                    {definition.code}
                  </span>
                  <span className="rounded-full bg-amber-100 px-2 py-0.5 text-[11px] font-bold text-amber-800">
                    {categoryName(definition.categoryId) ?? 'غير مصنف'}
                  </span>
                </div>
                <h3 className="font-black text-slate-800">{definition.name}</h3>
                {definition.description && <p className="mt-1 line-clamp-2 text-xs text-slate-500">{definition.description}</p>}
                <div className="mt-3 text-xs">
                  <div className="mb-1 font-bold text-slate-600">الحقول المخصصة المصممة ({fields.length})</div>
                  {fields.length === 0 ? (
                    <span className="text-slate-400">لا توجد حقول مخصصة</span>
                  ) : (
                    <div className="flex flex-wrap gap-1">
                      {fields.map((field) => (
                        <span key={field.id || field.name} data-testid="field-chip" className="rounded-full bg-indigo-50 px-2 py-0.5 text-indigo-800">
                          {field.label} ({field.type})
                        </span>
                      ))}
                    </div>
                  )}
                </div>
                <div className="mt-auto flex items-center justify-between border-t border-slate-100 pt-3 text-xs">
                  <span className="text-slate-600">دورة الفوترة: {billingCycleLabel(definition.billingType)}</span>
                  <span className="flex gap-1">
                    <button type="button" title="تعديل" aria-label="تعديل" onClick={() => openEdit(definition)} className="rounded-lg p-1.5 text-blue-700 hover:bg-blue-50">
                      <Pencil className="h-4 w-4" aria-hidden />
                    </button>
                    <button type="button" title="حذف" aria-label="حذف" onClick={() => askDelete(definition)} className="rounded-lg p-1.5 text-red-600 hover:bg-red-50">
                      <Trash2 className="h-4 w-4" aria-hidden />
                    </button>
                  </span>
                </div>
              </article>
            );
          })}
        </div>
      )}

      {category && (
        <Dialog title="إضافة تصنيف مالي جديد للخدمات" testId="category-form" busy={saveCategory.busy} onClose={() => setCategory(null)}>
          <Form formRef={categoryChecks.formRef} onSubmit={submitCategory} className="flex flex-col gap-3">
            <Field label="اسم التصنيف الجديد *" message={categoryChecks.messages.name}>
              <TextInput
                placeholder="مثال: الاستضافة السحابية"
                value={category.name}
                onChange={(e) => {
                  categoryChecks.clear('name');
                  setCategory({ ...category, name: e.target.value });
                }}
              />
            </Field>
            <Field label="شرح ووصف للتصنيف">
              <TextArea rows={2} value={category.description} onChange={(e) => setCategory({ ...category, description: e.target.value })} />
            </Field>
            <FormButtons submitLabel="حفظ التصنيف" busy={saveCategory.busy} onCancel={() => setCategory(null)} />
          </Form>
        </Dialog>
      )}

      {editing && (
        <Dialog
          title={editing.definition ? `تعديل تعريف الخدمة الحالي: ${editing.form.name}` : 'إنشاء تعريف خدمة جديد وتصميم نموذج الحقول'}
          testId="definition-form"
          width="xl"
          busy={saveDefinition.busy} onClose={() => setEditing(null)}
        >
          <Form formRef={definitionChecks.formRef} onSubmit={submitDefinition} className="grid grid-cols-2 gap-4">
            <Field label="كود الخدمة الفريد" message={definitionChecks.messages.code}>
              <TextInput className="font-mono" dir="ltr" value={editing.form.code} onChange={(e) => setForm({ code: e.target.value })} />
            </Field>
            <Field label="اسم الخدمة *" message={definitionChecks.messages.name}>
              <TextInput placeholder="مثال: استضافة سحابية سنوية" value={editing.form.name} onChange={(e) => setForm({ name: e.target.value })} />
            </Field>
            <Field label="تصنيف الخدمة الرئيسي *" message={definitionChecks.messages.categoryId}>
              <Select value={editing.form.categoryId} onChange={(e) => setForm({ categoryId: e.target.value })}>
                <option value="">-- اختر تصنيفاً --</option>
                {serviceCategories.map((item) => (
                  <option key={item.id} value={item.id}>
                    {item.name}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="نمط التنفيذ والتسليم">
              <LabelledSelect options={DELIVERY_LABELS} value={editing.form.deliveryType} onChange={(deliveryType) => setForm({ deliveryType })} />
            </Field>
            <Field label="طريقة الفوترة والتحصيل">
              <LabelledSelect options={BILLING_LABELS} value={editing.form.billingType} onChange={(billingType) => setForm({ billingType })} />
            </Field>
            <div className="grid grid-cols-2 gap-2">
              <Field label="المدة الافتراضية" message={definitionChecks.messages.defaultDurationValue}>
                <NumberInput
                  min={1}
                  step={1}
                  value={Number.isNaN(editing.form.defaultDurationValue) ? '' : editing.form.defaultDurationValue}
                  onChange={(e) => setForm({ defaultDurationValue: e.target.value === '' ? 0 : Number(e.target.value) })}
                />
              </Field>
              <Field label="وحدة القياس الزمنية">
                <LabelledSelect options={DURATION_UNIT_LABELS} value={editing.form.defaultDurationUnit} onChange={(defaultDurationUnit) => setForm({ defaultDurationUnit })} />
              </Field>
            </div>
            <Field label="شرح عام ومميزات تعريف الخدمة" className="col-span-2">
              <TextArea rows={2} value={editing.form.description} onChange={(e) => setForm({ description: e.target.value })} />
            </Field>
            <div className="col-span-2">
              <CustomFieldBuilder fields={editing.form.customFields} onChange={(customFields) => setForm({ customFields })} />
              {definitionChecks.messages.customFields && (
                <p role="alert" className="mt-2 text-xs font-bold text-red-600">
                  {definitionChecks.messages.customFields}
                </p>
              )}
            </div>
            <div className="col-span-2">
              <FormButtons submitLabel="حفظ تعريف الخدمة والنموذج" busy={saveDefinition.busy} onCancel={() => setEditing(null)} />
            </div>
          </Form>
        </Dialog>
      )}

      {deleting && (
        <ConfirmDialog
          title="حذف خدمة من الكتالوج"
          testId="definition-delete-dialog"
          confirmLabel="حذف الخدمة نهائياً"
          runningLabel="جارٍ الحذف..."
          running={removal.busy}
          onCancel={() => setDeleting(null)}
          onConfirm={confirmDelete}
        >
          سيُحذف تعريف الخدمة <strong>{deleting.name}</strong> نهائياً من الكتالوج. تم التحقق: لا توجد أي اشتراكات جارية تعتمد على هذا التعريف حالياً.
        </ConfirmDialog>
      )}
    </section>
  );
}

function LabelledSelect(props: { options: ReadonlyArray<readonly [string, string]>; value: string; onChange: (value: string) => void }) {
  return (
    <Select value={props.value} onChange={(e) => props.onChange(e.target.value)}>
      {props.options.map(([value, label]) => (
        <option key={value} value={value}>
          {label}
        </option>
      ))}
    </Select>
  );
}
