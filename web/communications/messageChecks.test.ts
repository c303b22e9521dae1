import { describe, expect, test } from 'vitest';
import { MSG_REQUIRED } from '../kit/fieldRules';
import { messageProblems } from './messageChecks';
import { TEXT_NUMBER_WITHOUT_DIGITS } from './texts';

const wrong = (problems: Record<string, string | null | undefined>) => Object.fromEntries(Object.entries(problems).filter(([, message]) => message));

describe('messageProblems', () => {
  test.each([
    ['a number and a text', '0944 123 456', 'مرحباً', {}],
    ['Arabic-Indic digits count as digits', '٠٩٤٤١٢٣٤٥٦', 'مرحباً', {}],
    ['both empty', '', '', { number: MSG_REQUIRED, text: MSG_REQUIRED }],
    ['blanks only', '  ', '\n\t ', { number: MSG_REQUIRED, text: MSG_REQUIRED }],
    ['a number without digits', 'بدون رقم', 'مرحباً', { number: TEXT_NUMBER_WITHOUT_DIGITS }],
    ['a text of blanks', '+963944123456', '   ', { text: MSG_REQUIRED }],
  ])('%s', (_what, number, text, expected) => {
    expect(wrong(messageProblems(number, text))).toEqual(expected);
  });
});
