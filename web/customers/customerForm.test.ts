import { describe, expect, it } from 'vitest';
import { EMPTY_CUSTOMER_FORM, customerFormProblems, formFromCustomer, newCustomerCode, validateCustomerForm } from './customerForm';

const valid = { ...EMPTY_CUSTOMER_FORM, name: 'شركة الياسمين', mobile: '0944123456' };

describe('validateCustomerForm', () => {
  it.each([
    ['valid', {}, ''],
    ['a name of three spaces passes', { name: '   ' }, ''],
    ['a two-letter name', { name: 'سا' }, 'الاسم يجب أن يكون 3 حروف على الأقل'],
    ['name and mobile both short, name first', { name: 'ab', mobile: '123' }, 'الاسم يجب أن يكون 3 حروف على الأقل، رقم الموبايل إجباري وصحيح'],
    ['the empty e-mail passes', { email: '' }, ''],
    ['a plain e-mail passes', { email: "o'neil+x@mail.example.sy" }, ''],
    ['an e-mail domain without a dot', { email: 'a@localhost' }, 'البريد الإلكتروني المدخل غير صحيح'],
    ['two dots in a row', { email: 'a..b@x.co' }, 'البريد الإلكتروني المدخل غير صحيح'],
    ['a non-ASCII e-mail', { email: 'سامر@x.co' }, 'البريد الإلكتروني المدخل غير صحيح'],
    ['mobile before e-mail', { email: 'bad', mobile: '1' }, 'رقم الموبايل إجباري وصحيح، البريد الإلكتروني المدخل غير صحيح'],
  ])('%s', (_what, change, messages) => {
    expect(validateCustomerForm({ ...valid, ...change })).toBe(messages);
  });
});

describe('formFromCustomer', () => {
  it('fills missing fields of an older row as empty and defaults country and city', () => {
    const form = formFromCustomer({ id: 'c1', mobile: '0944', country: '', preferredContactChannel: 'fax' as never });
    expect(form).toMatchObject({ name: '', email: '', country: 'سوريا', city: 'دمشق', customerType: 'company', preferredContactChannel: 'whatsapp' });
  });
});

describe('newCustomerCode', () => {
  it('draws again until the code is free', () => {
    const draws = ['CUST-100', 'CUST-101', 'CUST-102'];
    expect(newCustomerCode([{ customerCode: 'CUST-100' }, { customerCode: 'CUST-101' }], () => draws.shift()!)).toBe('CUST-102');
  });

  it('still finds a free code when chance keeps hitting taken ones, and when all 900 are taken', () => {
    const taken = Array.from({ length: 899 }, (_, i) => ({ customerCode: `CUST-${100 + i}` }));
    expect(newCustomerCode(taken, () => 'CUST-100')).toBe('CUST-999');
    const full = [...taken, { customerCode: 'CUST-999' }];
    expect(full.some((c) => c.customerCode === newCustomerCode(full))).toBe(false);
  });
});

describe('customerFormProblems', () => {
  it('puts the first failed rule of each field beside that field', () => {
    expect(customerFormProblems(valid)).toEqual({});
    expect(customerFormProblems({ ...valid, name: '', mobile: '1', email: 'a@b' })).toEqual({
      name: 'الاسم يجب أن يكون 3 حروف على الأقل',
      mobile: 'رقم الموبايل إجباري وصحيح',
      email: 'البريد الإلكتروني المدخل غير صحيح',
    });
  });
});
