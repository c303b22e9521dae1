import { describe, expect, test } from 'vitest';
import type { Currency } from '../types';
import { convertAmount, convertAtRate, convertByFractions, convertToSyp, convertWhole, formatAmountInSyp } from './conversion';
import { DEFAULT_CURRENCIES, formatMoney, precisionOf } from './money';

function currency(code: string, precision: number, exchangeRateUsd: number | null, symbol = code): Currency {
  return { id: code, code, nameArabic: code, nameEnglish: code, symbol, precision, exchangeRateUsd };
}

const USD = currency('USD', 2, 1, '$');
const SYP_13000 = currency('SYP', 0, 13000, 'ل.س');
const SYP_14750 = currency('SYP', 0, 14750, 'ل.س');
const SYP_NO_RATE = currency('SYP', 0, null, 'ل.س');
const EUR = currency('EUR', 2, 0.92, '€');
const TRY_NO_RATE = currency('TRY', 2, null, '₺');

describe('convertAmount', () => {
  test.each([
    { name: '120.00 $ to SYP at the list rate', amount: 12000, from: 'USD', to: 'SYP', rate: 1, list: [USD, SYP_13000], expected: 1560000 },
    { name: '120.00 $ to SYP without a SYP list rate takes 130', amount: 12000, from: 'USD', to: 'SYP', rate: 1, list: [USD, SYP_NO_RATE], expected: 15600 },
    { name: 'an empty list falls back to the defaults', amount: 12000, from: 'USD', to: 'SYP', rate: 1, list: [], expected: 15600 },
    { name: 'SYP to USD with the row rate, whatever the list says', amount: 1300000, from: 'SYP', to: 'USD', rate: 13000, list: [USD, SYP_14750], expected: 10000 },
    { name: '1885 SYP at 13000 is 14.5 cents, rounded up to 15', amount: 1885, from: 'SYP', to: 'USD', rate: 13000, list: [USD, SYP_14750], expected: 15 },
    { name: '201 cents at 14750 is 29647.5 SYP, rounded up to 29648', amount: 201, from: 'USD', to: 'SYP', rate: 1, list: [USD, SYP_14750], expected: 29648 },
    { name: 'SYP without a row rate takes the list rate', amount: 1885, from: 'SYP', to: 'USD', rate: null, list: [USD, SYP_13000], expected: 15 },
    { name: 'SYP without any rate takes 130', amount: 1300, from: 'SYP', to: 'USD', rate: undefined, list: [USD, SYP_NO_RATE], expected: 1000 },
    { name: 'the same currency is unchanged', amount: 12345, from: 'SYP', to: 'SYP', rate: 5, list: [], expected: 12345 },
    { name: 'a USD row rate is never used for USD amounts', amount: 100, from: 'USD', to: 'SYP', rate: 99999, list: [USD, SYP_13000], expected: 13000 },
    { name: 'EUR to USD with the stored rate 0.92 (exact decimal)', amount: 92, from: 'EUR', to: 'USD', rate: 0.92, list: [USD, EUR], expected: 100 },
    { name: 'EUR to SYP goes through USD with each side its own list rate', amount: 9200, from: 'EUR', to: 'SYP', rate: 0.92, list: [USD, EUR, SYP_13000], expected: 1300000 },
    { name: 'EUR to a currency without a rate uses 130 for that side, not the EUR rate', amount: 9200, from: 'EUR', to: 'TRY', rate: 0.92, list: [USD, EUR, TRY_NO_RATE], expected: 1300000 },
    { name: 'TRY without a list rate uses its stored rate against SYP', amount: 4000, from: 'TRY', to: 'SYP', rate: 40, list: [USD, TRY_NO_RATE, SYP_13000], expected: 13000 },
  ])('$name', ({ amount, from, to, rate, list, expected }) => {
    expect(convertAmount(amount, from, to, rate, list)).toBe(expected);
  });

  test('halves round upward at every size where floats would round down', () => {
    // k cents at rate 50 to SYP with 0 places: k × 0.5 → exact half for odd k.
    const list = [USD, currency('SYP', 0, 50)];
    for (const cents of [1, 3, 201, 1001, 123457]) {
      expect(convertAmount(cents, 'USD', 'SYP', 1, list)).toBe((cents + 1) / 2);
    }
  });
});

describe('convertAtRate', () => {
  test.each([
    { name: 'to USD at rate 0 leaves the value', amount: 500, from: 'SYP', to: 'USD', rate: 0, list: [USD, SYP_13000], expected: 50000 },
    { name: 'between two others with no from rate at all leaves the value', amount: 4000, from: 'TRY', to: 'EUR', rate: null, list: [USD, TRY_NO_RATE, EUR], expected: 4000 },
    { name: 'unknown currencies have 2 places', amount: 1000, from: 'USD', to: 'ABC', rate: 3, list: [USD], expected: 3000 },
    { name: 'precision changes are exact', amount: 1, from: 'USD', to: 'SYP', rate: 13000, list: [USD, SYP_13000], expected: 130 },
  ])('$name', ({ amount, from, to, rate, list, expected }) => {
    expect(convertAtRate(amount, from, to, rate, list)).toBe(expected);
  });
});

describe('convertToSyp', () => {
  test.each([
    { name: 'SYP unchanged', amount: 777, code: 'SYP', list: [USD, SYP_13000], rate: 5, expected: 777 },
    { name: 'USD at the SYP list rate, ignoring the row rate', amount: 201, code: 'USD', list: [USD, SYP_14750], rate: 1, expected: 29648 },
    { name: 'USD with no SYP rate: 130', amount: 100, code: 'USD', list: [USD, SYP_NO_RATE], rate: 1, expected: 130 },
    { name: 'USD with an empty list: the default 130', amount: 100, code: 'USD', list: [], rate: undefined, expected: 130 },
    { name: 'EUR with its list rate', amount: 9200, code: 'EUR', list: [USD, EUR, SYP_13000], rate: undefined, expected: 1300000 },
    { name: 'TRY at its stored rate when it has no list rate', amount: 4000, code: 'TRY', list: [USD, TRY_NO_RATE, SYP_13000], rate: 40, expected: 13000 },
  ])('$name', ({ amount, code, list, rate, expected }) => {
    expect(convertToSyp(amount, code, list, rate)).toBe(expected);
  });
});

describe('formatAmountInSyp', () => {
  test('SYP shows only the SYP text', () => {
    expect(formatAmountInSyp(1500000, 'SYP', [])).toBe(formatMoney(1500000, 'SYP'));
  });

  test('USD shows the SYP text and then the USD text in parentheses', () => {
    const list = [USD, SYP_13000];
    expect(formatAmountInSyp(12000, 'USD', list, 1)).toBe(
      `${formatMoney(1560000, 'SYP', list)} (${formatMoney(12000, 'USD', list)})`,
    );
  });

  test('an empty list formats with the defaults', () => {
    expect(formatAmountInSyp(100, 'USD', [])).toBe(
      `${formatMoney(130, 'SYP', DEFAULT_CURRENCIES)} (${formatMoney(100, 'USD', DEFAULT_CURRENCIES)})`,
    );
  });
});

describe('whole amounts at whole rates', () => {
  test('the plain-number path gives what the exact fractions give, halves and negatives included', () => {
    let seed = 11;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return Math.floor((seed / 2147483648) * n);
    };
    const codes = ['USD', 'SYP', 'EUR', 'TRY'];
    let compared = 0;
    for (let i = 0; i < 20_000; i++) {
      const list = [currency('USD', 2, 1), currency('SYP', random(3), [13000, 50, 1, 14750][random(4)]!), currency('EUR', random(5), random(3) === 0 ? null : 1 + random(9)), TRY_NO_RATE];
      const from = codes[random(4)]!;
      const to = codes[random(4)]!;
      if (from === to) continue;
      const amount = (random(2) ? -1 : 1) * [random(10), random(100_000), random(2 ** 40), 2 ** 49 + random(1000)][random(4)]!;
      const rate = [null, 1 + random(20_000), 0.92][random(3)];
      const fromPlaces = precisionOf(list, from);
      const toPlaces = precisionOf(list, to);
      const quick = convertWhole(amount, from, to, rate, list, fromPlaces, toPlaces);
      const exact = convertByFractions(amount, from, to, rate, list, fromPlaces, toPlaces);
      if (quick === undefined) continue;
      compared += 1;
      expect([amount, from, to, rate, quick]).toEqual([amount, from, to, rate, exact]);
    }
    expect(compared).toBeGreaterThan(5_000);
  });

  test('amounts too large for plain numbers still convert exactly', () => {
    const list = [USD, SYP_13000];
    expect(convertWhole(2 ** 52, 'USD', 'SYP', 1, list, 2, 0)).toBeUndefined();
    expect(convertAmount(2 ** 52, 'USD', 'SYP', 1, list)).toBe(Number((2n ** 52n * 13000n) / 100n));
  });
});
