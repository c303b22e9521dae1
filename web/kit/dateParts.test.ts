import { describe, expect, it } from 'vitest';
import {
  LEVANTINE_MONTH_NAMES,
  composeDate,
  daysInMonth,
  padTwoDigits,
  parseDateParts,
  pickDay,
  pickMonth,
  pickYear,
  yearOptions,
} from './dateParts';

// Local noon on 10 February 2028, a leap year, so the current month has 29 days.
const NOW = new Date(2028, 1, 10, 12);

describe('daysInMonth', () => {
  it.each([
    [2024, 2, 29],
    [2025, 2, 28],
    [1900, 2, 28],
    [2000, 2, 29],
    [2025, 4, 30],
    [2025, 9, 30],
    [2025, 11, 30],
    [2025, 12, 31],
    [2025, 1, 31],
  ])('%i-%i has %i days', (year, month, days) => {
    expect(daysInMonth(year, month)).toBe(days);
  });
});

it.each([
  [0, '00'],
  [7, '07'],
  [10, '10'],
  [31, '31'],
])('padTwoDigits(%i) = %s', (n, text) => {
  expect(padTwoDigits(n)).toBe(text);
});

it('names the twelve months the Levantine way, January first', () => {
  expect(LEVANTINE_MONTH_NAMES).toHaveLength(12);
  expect(LEVANTINE_MONTH_NAMES[0]).toBe('كانون الثاني');
  expect(LEVANTINE_MONTH_NAMES[1]).toBe('شباط');
  expect(LEVANTINE_MONTH_NAMES[9]).toBe('تشرين الأول');
  expect(LEVANTINE_MONTH_NAMES[11]).toBe('كانون الأول');
});

describe('parseDateParts', () => {
  it.each([
    ['', {}],
    ['2025-03-15', { year: 2025, month: 3, day: 15 }],
    ['2025-03-15T10:00:00Z', { year: 2025, month: 3, day: 15 }],
    ['2025-03', { year: 2025, month: 3 }],
    ['2025', { year: 2025 }],
    ['x-03-15', { month: 3, day: 15 }],
    ['2025-13-01', { year: 2025, day: 1 }],
  ])('%j → %j', (value, parts) => {
    expect(parseDateParts(value)).toEqual(parts);
  });
});

describe('composeDate', () => {
  it.each([
    [2025, 3, 5, '2025-03-05'],
    [2025, 2, 31, '2025-02-28'],
    [2024, 2, 30, '2024-02-29'],
    [2025, 4, 31, '2025-04-30'],
    [undefined, 3, 5, ''],
    [2025, 0, 5, ''],
    [2025, 3, 0, ''],
  ])('%s-%s-%s → %j', (y, m, d, text) => {
    expect(composeDate(y, m, d)).toBe(text);
  });
});

describe('the three picks fill a missing part each their own way', () => {
  it.each([
    // A day picked first: current year and month; lowered to the month's length.
    ['day', '', '31', '2028-02-29'],
    ['day', '', '9', '2028-02-09'],
    ['day', '2025-03-15', '', '2025-03-01'],
    ['day', '1999-07-15', '31', '1999-07-31'],
    ['day', '2025-x', '3', '2025-02-03'],
    // A month picked first: current year, day 1.
    ['month', '', '5', '2028-05-01'],
    ['month', '2024-01-31', '2', '2024-02-29'],
    ['month', '1999-01-31', '4', '1999-04-30'],
    ['month', '2025-03-15', '', ''],
    // A year picked first: January 1.
    ['year', '', '2026', '2026-01-01'],
    ['year', '2024-02-29', '2025', '2025-02-28'],
    ['year', '2025-03-15', '', ''],
  ])('%s on %j choosing %j gives %j', (which, value, choice, expected) => {
    const picked = which === 'day' ? pickDay(value, choice, NOW) : which === 'month' ? pickMonth(value, choice, NOW) : pickYear(value, choice);
    expect(picked).toBe(expected);
  });
});

it('lists the years from yearsBack before to yearsAhead after the current one', () => {
  const years = yearOptions(10, 5, new Date(2026, 5, 1));
  expect(years).toHaveLength(16);
  expect([years[0], years.at(-1)]).toEqual([2016, 2031]);
  expect(yearOptions(2, 5, new Date(2026, 5, 1))).toEqual([2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031]);
});
