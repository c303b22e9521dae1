import { describe, expect, test } from 'vitest';
import type { CustomerService, CustomFieldDefinition, ServiceDefinition } from '../data/types';
import {
  billingCycleLabel,
  customFieldsError,
  customFieldsOf,
  customFieldValuesOf,
  definitionDeletionRefusal,
  durationValueError,
  newCustomField,
  parseOptions,
  withFieldType,
  definitionFormProblems,
  definitionFormRefusal,
} from './catalogueRules';

const field = (name: string, extra: Partial<CustomFieldDefinition> = {}): CustomFieldDefinition => ({
  id: `field-${name}`,
  name,
  label: name,
  type: 'text',
  required: false,
  options: [],
  ...extra,
});

describe('stored custom fields', () => {
  test.each([
    ['a list', [{ id: 'f1', name: 'domain', label: 'النطاق', type: 'url', required: true, options: [] }], 1],
    ['JSON text', '[{"id":"f1","name":"domain","label":"النطاق","type":"url","required":1}]', 1],
    ['null', null, 0],
    ['absent', undefined, 0],
    ['broken JSON', '[{"id":', 0],
    ['an object instead of a list', '{"name":"domain"}', 0],
    ['a list with junk entries', '[null, 3, "x", {"name":"domain"}]', 1],
  ])('%s', (_, customFields, count) => {
    const fields = customFieldsOf({ customFields } as Pick<ServiceDefinition, 'customFields'>);
    expect(fields).toHaveLength(count);
    if (count) expect(fields[0]).toMatchObject({ name: 'domain', options: [] });
  });

  test('required stored as 1 reads as true', () => {
    expect(customFieldsOf({ customFields: '[{"name":"a","required":1}]' })[0]!.required).toBe(true);
  });

  test.each([
    ['{"domain":"x.sy","ssl":true}', { domain: 'x.sy', ssl: true }],
    [{ domain: 'x.sy' }, { domain: 'x.sy' }],
    [null, {}],
    ['', {}],
    ['[1,2]', {}],
    ['not json', {}],
  ])('values %j read as %j', (customFieldValues, expected) => {
    expect(customFieldValuesOf({ customFieldValues } as Pick<CustomerService, 'customFieldValues'>)).toEqual(expected);
  });
});

describe('the builder', () => {
  test('a new field is named after its position and starts as optional text', () => {
    const added = newCustomField([field('a'), field('b')]);
    expect(added).toMatchObject({ name: 'custom_field_3', label: 'عنوان الحقل المخصص الجديد', type: 'text', required: false, options: [] });
    expect(added.id).toMatch(/^field-\d+-[0-9a-z]{5}$/);
  });

  test('select gets two starting options once; switching away and back keeps typed options', () => {
    const select = withFieldType(field('a'), 'select');
    expect(select.options).toEqual(['خيار أولي 1', 'خيار أولي 2']);
    const typed = { ...select, options: ['ذهبي', 'فضي'] };
    expect(withFieldType(withFieldType(typed, 'text'), 'select').options).toEqual(['ذهبي', 'فضي']);
  });

  test.each([
    ['ذهبي, فضي ,برونزي', ['ذهبي', 'فضي', 'برونزي']],
    ['ذهبي,', ['ذهبي']],
    ['ذهبي, ,  ,فضي', ['ذهبي', 'فضي']],
    ['', []],
    // As an Arabic keyboard types the comma, alone or mixed with the Latin one.
    ['ذهبي، فضي ،برونزي', ['ذهبي', 'فضي', 'برونزي']],
    ['ذهبي، فضي, برونزي،', ['ذهبي', 'فضي', 'برونزي']],
    ['ذهبي،،  ،فضي', ['ذهبي', 'فضي']],
  ])('options %j → %j', (text, options) => {
    expect(parseOptions(text)).toEqual(options);
  });

  test.each([
    [[field('domain'), field('plan')], ''],
    [[], ''],
    [[field('domain'), field('  ')], 'لكل حقل مخصص اسم برمجي؛ الرجاء تعبئة الأسماء الفارغة.'],
    [[field('custom_field_2'), field('custom_field_2')], 'اسم الحقل البرمجي "custom_field_2" مكرر؛ يجب أن يكون لكل حقل اسم مختلف.'],
    [[field('plan'), field(' plan ')], 'اسم الحقل البرمجي "plan" مكرر؛ يجب أن يكون لكل حقل اسم مختلف.'],
  ])('fields %# are refused with %j', (fields, message) => {
    expect(customFieldsError(fields)).toBe(message);
  });
});

test.each([
  [1, ''],
  [12, ''],
  [0, 'المدة الافتراضية يجب أن تكون عدداً صحيحاً لا يقل عن 1.'],
  [-1, 'المدة الافتراضية يجب أن تكون عدداً صحيحاً لا يقل عن 1.'],
  [1.5, 'المدة الافتراضية يجب أن تكون عدداً صحيحاً لا يقل عن 1.'],
  [Number.NaN, 'المدة الافتراضية يجب أن تكون عدداً صحيحاً لا يقل عن 1.'],
])('default duration %d: %j', (value, message) => {
  expect(durationValueError(value)).toBe(message);
});

test.each([
  ['recurring', 'متكررة دورية'],
  ['installments', 'أقساط'],
  ['variable', 'قيمة متغيرة حسب الميزانية'],
  ['fixed', 'قيمة ثابتة'],
  [undefined, 'قيمة ثابتة'],
])('billing %s is shown as %s', (billing, label) => {
  expect(billingCycleLabel(billing)).toBe(label);
});

test('a definition sold once, even suspended, cannot be deleted', () => {
  const definition = { id: 'def-1', name: 'استضافة' } as ServiceDefinition;
  const services = [
    { id: 'cs-1', serviceDefinitionId: 'def-1', status: 'suspended' },
    { id: 'cs-2', serviceDefinitionId: 'def-2', status: 'active' },
  ] as CustomerService[];
  expect(definitionDeletionRefusal(definition, services)).toBe(
    'لا يمكن حذف خدمة "استضافة" من الكتالوج — مرتبطة بـ 1 اشتراك جارٍ. عطّل التعريف أو احذف الاشتراكات أولاً.',
  );
  expect(definitionDeletionRefusal(definition, services.slice(1))).toBe('');
});

describe('the definition form', () => {
  const form = { code: 'SRV-1', name: 'استضافة', categoryId: 'cat-1', defaultDurationValue: 1, customFields: [field('domain')] };
  test('each problem stands beside its field; the toast names the first in the form\'s order', () => {
    expect(definitionFormRefusal(form)).toBe('');
    const broken = { code: ' ', name: '', categoryId: '', defaultDurationValue: 0, customFields: [field('')] };
    const problems = definitionFormProblems(broken);
    expect(Object.keys(problems).filter((key) => problems[key as keyof typeof problems])).toEqual(['code', 'name', 'categoryId', 'defaultDurationValue', 'customFields']);
    expect(definitionFormRefusal(broken)).toBe(problems.name);
    expect(definitionFormRefusal({ ...form, defaultDurationValue: 1.5 })).toBe('المدة الافتراضية يجب أن تكون عدداً صحيحاً لا يقل عن 1.');
  });
});
