// The service catalogue's rules: custom fields as stored and as designed, the
// definition form's checks, labels and the refusal to delete a sold service.
import { customFieldId, customFieldName } from '../data/ids';
import type { CustomFieldDefinition, CustomerService, ServiceDefinition } from '../data/types';
import { MSG_REQUIRED, type Problems } from '../kit/fieldRules';

export const FIELD_TYPE_LABELS: ReadonlyArray<readonly [string, string]> = [
  ['text', 'نص (text)'],
  ['number', 'رقم (number)'],
  ['date', 'تاريخ (date)'],
  ['textarea', 'فقرة نصية (textarea)'],
  ['select', 'خيارات منسدلة (select)'],
  ['checkbox', 'مربع خيار (checkbox)'],
  ['url', 'رابط ويب (url)'],
];

export const DELIVERY_LABELS: ReadonlyArray<readonly [string, string]> = [
  ['recurring', 'اشتراك دوري متكرر'],
  ['project', 'مشروع بمرحلتين وأقساط'],
  ['campaign', 'حملة تسويقية محددة'],
  ['one_time', 'مجهود لمرة واحدة'],
];

export const BILLING_LABELS: ReadonlyArray<readonly [string, string]> = [
  ['fixed', 'قيمة ثابتة كاش'],
  ['recurring', 'دفعات دورية متكررة'],
  ['installments', 'أقساط مجدولة للمشروع'],
  ['variable', 'قيمة متغيرة حسب الميزانية'],
];

export const DURATION_UNIT_LABELS: ReadonlyArray<readonly [string, string]> = [
  ['day', 'يوم'],
  ['week', 'أسبوع'],
  ['month', 'شهر'],
  ['year', 'سنة'],
];

/** The billing cycle as a definition card names it. */
export function billingCycleLabel(billingType: unknown): string {
  switch (billingType) {
    case 'recurring':
      return 'متكررة دورية';
    case 'installments':
      return 'أقساط';
    case 'variable':
      return 'قيمة متغيرة حسب الميزانية';
    default:
      return 'قيمة ثابتة';
  }
}

function parsedJson(value: unknown): unknown {
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value);
  } catch {
    return null;
  }
}

/**
 * A definition's custom fields as a list, whether stored as a list, as JSON
 * text or not at all; entries that are not objects are left out and missing
 * members take their defaults.
 */
export function customFieldsOf(definition: Pick<ServiceDefinition, 'customFields'> | undefined): CustomFieldDefinition[] {
  const value = parsedJson(definition?.customFields);
  if (!Array.isArray(value)) return [];
  return value
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null)
    .map((entry) => ({
      id: String(entry.id ?? ''),
      name: String(entry.name ?? ''),
      label: String(entry.label ?? ''),
      type: String(entry.type ?? 'text'),
      required: entry.required === true || entry.required === 1,
      options: Array.isArray(entry.options) ? entry.options.map(String) : [],
    }));
}

/** A subscription's custom-field values as an object, whether stored as one, as JSON text or not at all. */
export function customFieldValuesOf(service: Pick<CustomerService, 'customFieldValues'>): Record<string, unknown> {
  const value = parsedJson(service.customFieldValues);
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** The field the builder appends: named after its position in the list. */
export function newCustomField(fields: readonly CustomFieldDefinition[]): CustomFieldDefinition {
  return {
    id: customFieldId(),
    name: customFieldName(fields.length + 1),
    label: 'عنوان الحقل المخصص الجديد',
    type: 'text',
    required: false,
    options: [],
  };
}

/** A field given a new type: a select without options gets two to start from; other options are kept. */
export function withFieldType(field: CustomFieldDefinition, type: string): CustomFieldDefinition {
  const options = type === 'select' && field.options.length === 0 ? ['خيار أولي 1', 'خيار أولي 2'] : field.options;
  return { ...field, type, options };
}

/** The options typed as one text, separated by Latin or Arabic commas; blanks are dropped. */
export function parseOptions(text: string): string[] {
  return text
    .split(/[,،]/)
    .map((option) => option.trim())
    .filter((option) => option !== '');
}

/**
 * "" when the custom fields can be saved. Their names are the keys of each
 * subscription's values, so a blank name or two fields of one name would lose
 * what the customer's form holds.
 */
export function customFieldsError(fields: readonly CustomFieldDefinition[]): string {
  const seen = new Set<string>();
  for (const field of fields) {
    const name = field.name.trim();
    if (name === '') return 'لكل حقل مخصص اسم برمجي؛ الرجاء تعبئة الأسماء الفارغة.';
    if (seen.has(name)) return `اسم الحقل البرمجي "${name}" مكرر؛ يجب أن يكون لكل حقل اسم مختلف.`;
    seen.add(name);
  }
  return '';
}

/** "" for a whole number of at least 1, else why the default duration is refused. */
export function durationValueError(value: number): string {
  return Number.isInteger(value) && value >= 1 ? '' : 'المدة الافتراضية يجب أن تكون عدداً صحيحاً لا يقل عن 1.';
}

/** Why a definition cannot be deleted, or "" when no subscription refers to it. */
export function definitionDeletionRefusal(definition: ServiceDefinition, services: readonly CustomerService[]): string {
  const count = services.filter((service) => service.serviceDefinitionId === definition.id).length;
  if (count === 0) return '';
  return `لا يمكن حذف خدمة "${definition.name}" من الكتالوج — مرتبطة بـ ${count} اشتراك جارٍ. عطّل التعريف أو احذف الاشتراكات أولاً.`;
}

export const TEXT_CATEGORY_NAME = 'الرجاء إدخال اسم التصنيف المالي الجديد.';
export const TEXT_DEFINITION_NAME = 'الرجاء إدخال اسم تعريف الخدمة الجديد.';
export const TEXT_DEFINITION_CATEGORY = 'الرجاء تحديد تصنيف ملائم للخدمة أولاً.';

/** The definition form's fields that are checked before saving. */
export interface DefinitionChecked {
  code: string;
  name: string;
  categoryId: string;
  defaultDurationValue: number;
  customFields: readonly CustomFieldDefinition[];
}

/** What is wrong beside each checked field of the definition form. */
export function definitionFormProblems(form: DefinitionChecked): Problems<keyof DefinitionChecked> {
  return {
    code: form.code.trim() === '' ? MSG_REQUIRED : null,
    name: form.name.trim() === '' ? TEXT_DEFINITION_NAME : null,
    categoryId: form.categoryId === '' ? TEXT_DEFINITION_CATEGORY : null,
    defaultDurationValue: durationValueError(form.defaultDurationValue) || null,
    customFields: customFieldsError(form.customFields) || null,
  };
}

/** The one toast refusing the definition form, in the order the fields are checked; "" when none. */
export function definitionFormRefusal(form: DefinitionChecked): string {
  const problems = definitionFormProblems(form);
  return problems.name || problems.categoryId || problems.defaultDurationValue || problems.customFields || '';
}
