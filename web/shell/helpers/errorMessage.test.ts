import { describe, expect, it } from 'vitest';
import { formatErrorMessage } from './errorMessage';

const FALLBACK = 'فشل حذف المستخدم';

describe('formatErrorMessage', () => {
  it.each([
    ['an Arabic text as it is', 'رمز الدخول مستخدم', 'رمز الدخول مستخدم'],
    ['an Arabic error object by its message', new Error('تعذر الحفظ'), 'تعذر الحفظ'],
    ['a native text after the fallback', 'database is locked', `${FALLBACK}: database is locked`],
    ['an English error object after the fallback', new TypeError('x is undefined'), `${FALLBACK}: x is undefined`],
    ['mixed text with one Arabic letter unchanged', 'UNIQUE failed: المستخدم', 'UNIQUE failed: المستخدم'],
    ['Arabic-Indic digits count as Arabic', 'code ٤٠٤', 'code ٤٠٤'],
    ['an empty text as the fallback alone', '', FALLBACK],
    ['an error without message as the fallback alone', new Error(''), FALLBACK],
    ['a plain object as the fallback alone', { message: 'not an Error' }, FALLBACK],
    ['nothing at all as the fallback alone', undefined, FALLBACK],
    ['a number as the fallback alone', 42, FALLBACK],
  ])('%s', (_what, error, expected) => {
    expect(formatErrorMessage(error, FALLBACK)).toBe(expected);
  });
});
