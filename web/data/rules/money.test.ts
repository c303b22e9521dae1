import { describe, expect, test } from 'vitest';
import type { Currency } from '../types';
import { DEFAULT_CURRENCIES, formatMoney, parseAmountMinor } from './money';

// The digits and separators are the platform's "ar-SY" data; what the rules fix
// is the number shown, its exact decimals and the symbol after one space.
const arSy = (value: string, decimals: number) =>
  new Intl.NumberFormat('ar-SY', { minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(
    Number(value),
  );

const EUR: Currency = {
  id: 'EUR', code: 'EUR', nameArabic: 'يورو', nameEnglish: 'Euro', symbol: '€', precision: 3, active: 1, isDefault: 0,
  exchangeRateUsd: 0.92,
};

describe('formatMoney', () => {
  test.each([
    { amount: 150000, code: 'USD', list: undefined, number: '1500', decimals: 2, symbol: '$' },
    { amount: 1500000, code: 'SYP', list: undefined, number: '1500000', decimals: 0, symbol: 'ل.س' },
    { amount: 2500, code: 'XYZ', list: undefined, number: '25', decimals: 2, symbol: 'XYZ' },
    { amount: 1500000, code: 'SYP', list: [], number: '1500000', decimals: 0, symbol: 'ل.س' },
    { amount: 12345, code: 'EUR', list: [EUR], number: '12.345', decimals: 3, symbol: '€' },
    { amount: 5, code: 'USD', list: undefined, number: '0.05', decimals: 2, symbol: '$' },
    { amount: -250, code: 'USD', list: undefined, number: '-2.5', decimals: 2, symbol: '$' },
    // A list without USD: USD is then unknown and shows its code with two decimals.
    { amount: 100, code: 'USD', list: [EUR], number: '1', decimals: 2, symbol: 'USD' },
  ])('$amount $code with list $list', ({ amount, code, list, number, decimals, symbol }) => {
    expect(formatMoney(amount, code, list)).toBe(`${arSy(number, decimals)} ${symbol}`);
  });

  test('uses the platform locale, not plain digits', () => {
    expect(formatMoney(150000, 'USD')).not.toContain('1500');
  });

  test('the default list is USD (2 places, rate 1) and SYP (0 places, rate 130)', () => {
    expect(DEFAULT_CURRENCIES.map((c) => [c.code, c.symbol, c.precision, c.exchangeRateUsd, c.isDefault])).toEqual([
      ['USD', '$', 2, 1, true],
      ['SYP', 'ل.س', 0, 130, false],
    ]);
  });
});

describe('parseAmountMinor reads typed decimal text exactly', () => {
  test.each([
    ['1.005', 2, 101],
    ['1.004', 2, 100],
    ['0.015', 2, 2],
    ['19.99', 2, 1999],
    ['0.29', 2, 29],
    ['1.1', 2, 110],
    ['120', 2, 12000],
    ['1500', 0, 1500],
    ['1500.5', 0, 1501],
    ['1500.49', 0, 1500],
    ['  42.5 ', 2, 4250],
    ['.5', 2, 50],
    ['7.', 2, 700],
    ['١٢٫٥', 2, 1250],
    ['0.0005', 3, 1],
    ['90071992547409.91', 2, 9007199254740991],
  ])('%s at precision %d is %d', (text, precision, expected) => {
    expect(parseAmountMinor(text, precision)).toBe(expected);
  });

  test.each([['0'], ['0.004'], ['-5'], [''], ['abc'], ['1,000'], ['1e3'], ['1.2.3'], ['90071992547409.92']])(
    '%j is refused',
    (text) => {
      expect(parseAmountMinor(text, 2)).toBeNull();
    },
  );
});
