import { describe, expect, it } from 'vitest';
import { isEmail, isTypedWord, isWebAddress, toLatinDigits } from './fieldRules';

describe('field checks', () => {
  it.each([
    ['info@yasmin.sy', true],
    [' info@yasmin.sy ', true],
    ['info@yasmin', false],
    ['info yasmin@x.sy', false],
    ['@x.sy', false],
    ['', false],
  ])('isEmail(%j) is %s', (text, ok) => expect(isEmail(text)).toBe(ok));

  it.each([
    ['https://example.com', true],
    ['http://x.sy/a?b=1', true],
    ['example.com', false],
    ['javascript:alert(1)', false],
    ['ftp://x.sy', false],
  ])('isWebAddress(%j) is %s', (text, ok) => expect(isWebAddress(text)).toBe(ok));

  it.each([
    ['٠١٢٣٤٥٦٧٨٩', '0123456789'],
    ['۰۱۲۳۴۵۶۷۸۹', '0123456789'],
    ['رقم ٤2۷', 'رقم 427'],
  ])('toLatinDigits(%j) is %j', (text, latin) => expect(toLatinDigits(text)).toBe(latin));

  it.each([
    ['تصفير', 'تصفير', true],
    ['  تصفير\t', 'تصفير', true],
    ['\n استعادة ', 'استعادة', true],
    ['تصفيرر', 'تصفير', false],
    ['تصفير.', 'تصفير', false],
    ['ت صفير', 'تصفير', false],
    ['استعاده', 'استعادة', false], // final hā instead of tā marbūṭa
    ['', 'استبدال', false],
    ['استعادة', 'استبدال', false],
  ])('isTypedWord(%j, %j) is %s', (typed, word, ok) => expect(isTypedWord(typed, word)).toBe(ok));
});
