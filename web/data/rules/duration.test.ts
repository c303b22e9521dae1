// Runs under several TZ values (see the "test" script): the answers are
// calendar dates and must not depend on the zone.
import { describe, expect, test } from 'vitest';
import { addDuration } from './duration';

describe('addDuration', () => {
  test.each([
    // month ends clamp to the last day of the target month
    ['2024-01-31', 1, 'month', '2024-02-29'],
    ['2023-01-31', 1, 'month', '2023-02-28'],
    ['2025-08-31', 1, 'month', '2025-09-30'],
    ['2025-03-31', 1, 'month', '2025-04-30'],
    ['2025-01-31', 2, 'month', '2025-03-31'],
    ['2025-01-15', 1, 'month', '2025-02-15'],
    ['2025-11-30', 3, 'month', '2026-02-28'],
    ['2025-12-31', 1, 'month', '2026-01-31'],
    ['2025-05-31', 12, 'month', '2026-05-31'],
    ['2025-05-31', 25, 'month', '2027-06-30'],
    ['2026-03-31', -1, 'month', '2026-02-28'],
    // leap days
    ['2024-02-29', 1, 'year', '2025-02-28'],
    ['2024-02-29', 4, 'year', '2028-02-29'],
    ['2096-02-29', 4, 'year', '2100-02-28'],
    ['1996-02-29', 4, 'year', '2000-02-29'],
    ['2024-02-28', 1, 'day', '2024-02-29'],
    ['2023-02-28', 1, 'day', '2023-03-01'],
    ['2024-12-31', 1, 'year', '2025-12-31'],
    // days and weeks, across daylight-saving changes in many zones
    ['2025-03-28', 3, 'day', '2025-03-31'],
    ['2025-10-25', 2, 'day', '2025-10-27'],
    ['2025-12-31', 1, 'day', '2026-01-01'],
    ['2026-05-01', 2, 'week', '2026-05-15'],
    ['2025-12-25', 1, 'week', '2026-01-01'],
    ['2025-03-01', 0, 'day', '2025-03-01'],
    ['2025-03-10', -1, 'week', '2025-03-03'],
    // fractional amounts keep their whole part; weeks the whole number of days
    ['2025-01-01', 1.5, 'week', '2025-01-11'],
    ['2025-01-01', 0.5, 'week', '2025-01-04'],
    ['2025-01-01', 2.9, 'day', '2025-01-03'],
    ['2025-01-31', 1.9, 'month', '2025-02-28'],
    ['2024-02-29', 1.5, 'year', '2025-02-28'],
    // the time of day of a timestamp is ignored
    ['2025-01-31T23:30:00.000Z', 1, 'month', '2025-02-28'],
    ['2025-06-30T00:15:00.000Z', 1, 'day', '2025-07-01'],
  ])('%s + %d %s → %s', (date, amount, unit, expected) => {
    expect(addDuration(date, amount, unit)).toBe(expected);
  });

  test.each([
    ['2025-01-31', 1, 'fortnight'],
    ['2025-01-31', 1, ''],
    ['2025-01-31', Number.NaN, 'month'],
    ['2025-01-31', Number.POSITIVE_INFINITY, 'day'],
  ])('%s + %d %j is the date itself', (date, amount, unit) => {
    expect(addDuration(date, amount, unit)).toBe('2025-01-31');
  });

  test.each(['', 'soon', '2025-02-30', '2025/01/31'])('the unreadable date %j is answered as given', (date) => {
    expect(addDuration(date, 1, 'month')).toBe(date);
  });

  test('k monthly periods from the 31st, each counted from the base date, keep the month end', () => {
    const due = Array.from({ length: 12 }, (_, k) => addDuration('2026-01-31', k + 1, 'month'));
    expect(due).toEqual([
      '2026-02-28', '2026-03-31', '2026-04-30', '2026-05-31', '2026-06-30', '2026-07-31',
      '2026-08-31', '2026-09-30', '2026-10-31', '2026-11-30', '2026-12-31', '2027-01-31',
    ]);
  });
});
