import { describe, expect, test } from 'vitest';
import {
  MAKER_SALES_EMAIL,
  MAKER_WHATSAPP_NUMBER,
  TEXT_NO_CONTACT_DETAILS,
  buildPinRecoveryRequest,
  makerMailLink,
  makerWhatsAppLink,
  pinRecoveryRequestSubject,
} from './recoveryRequest';

const APP = { name: 'زلفورا', version: '1.3.0' };
const CODE = 'ZLV-4F2A-9C1B-77D0';

describe('buildPinRecoveryRequest', () => {
  const head = [
    'السلام عليكم ورحمة الله وبركاته،',
    'إلى السادة في شركة نورفكس لابز',
    '',
    'الموضوع: طلب استعادة رمز دخول المدير — تطبيق «زلفورا»',
    '',
    '— بيانات الطلب —',
  ];
  const tail = ['', 'نسيتُ رمز دخول المدير في التطبيق، وأرجو تزويدي بكود الاستعادة لإعادة تعيينه.', 'ولكم جزيل الشكر.'];
  const always = ['التطبيق: زلفورا — الإصدار 1.3.0', `رمز الجهاز: ${CODE}`];

  test.each([
    ['name and phone, trimmed', { company_name: '  مركز الشهباء ', company_phone: ' 0944 123 456 ' }, ['اسم الشركة / المنشأة: مركز الشهباء', 'رقم الهاتف للتواصل: 0944 123 456']],
    ['name only', { company_name: 'مركز الشهباء', company_phone: '' }, ['اسم الشركة / المنشأة: مركز الشهباء']],
    ['phone only', { company_name: '', company_phone: '0944' }, ['رقم الهاتف للتواصل: 0944']],
    ['neither', { company_name: '', company_phone: '' }, [TEXT_NO_CONTACT_DETAILS]],
    ['a name of blanks only counts as empty', { company_name: ' \t ', company_phone: '   ' }, [TEXT_NO_CONTACT_DETAILS]],
  ])('%s', (_label, company, details) => {
    expect(buildPinRecoveryRequest(CODE, company, APP).split('\n')).toEqual([...head, ...details, ...always, ...tail]);
  });

  test('the subject names the application', () => {
    expect(pinRecoveryRequestSubject({ name: 'Zelvora', version: '2.0.0' })).toBe('طلب استعادة رمز الدخول — تطبيق «Zelvora»');
  });
});

describe('links to the maker', () => {
  test.each([
    ['a line break', 'a\nb', 'a%0Ab'],
    ['Arabic letters as UTF-8 escapes', 'رمز', '%D8%B1%D9%85%D8%B2'],
    ['blanks, ampersands, equals and hashes', 'a b&c=d#e?f', 'a%20b%26c%3Dd%23e%3Ff'],
    ['the marks left as they are', "-_.!~*'()", "-_.!~*'()"],
    ['a plus sign', '1+1', '1%2B1'],
    ['a character outside the basic plane', '😀', '%F0%9F%98%80'],
  ])('%s', (_label, text, encoded) => {
    expect(makerMailLink(text, text)).toBe(`mailto:${MAKER_SALES_EMAIL}?subject=${encoded}&body=${encoded}`);
    expect(makerWhatsAppLink(text)).toBe(`https://wa.me/${MAKER_WHATSAPP_NUMBER}?text=${encoded}`);
  });

  test('a whole request survives the mail link and decodes back to itself', () => {
    const body = buildPinRecoveryRequest(CODE, { company_name: 'مركز', company_phone: '' }, APP);
    const link = makerMailLink(pinRecoveryRequestSubject(APP), body);
    const query = new URLSearchParams(link.slice(link.indexOf('?') + 1));
    expect(query.get('body')).toBe(body);
    expect(link).not.toMatch(/[\n ]/);
    expect(MAKER_WHATSAPP_NUMBER).toMatch(/^\d{8,15}$/);
  });
});
