// Runs under several TZ values (see the "test" script): everything but
// formatToday must answer the same in every zone.
import { afterEach, describe, expect, test, vi } from 'vitest';
import { daysBetween, formatDate, formatToday, nowIso, todayUtc } from './dates';

afterEach(() => {
  vi.useRealTimers();
});

function at(iso: string) {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(iso));
}

describe('formatDate', () => {
  test.each([
    ['2025-03-07T10:00:00.000Z', '07/03/2025'],
    ['2025-03-07', '07/03/2025'],
    ['2025-3-7', '7/3/2025'],
    ['2025-03-07 10:00:00', '07/03/2025'],
    ['', ''],
    [null, ''],
    [undefined, ''],
    ['not a date', 'not a date'],
    ['2025/03/07', '2025/03/07'],
    ['2025-03', '2025-03'],
    ['20a5-03-07', '20a5-03-07'],
  ])('%j → %j', (input, expected) => {
    expect(formatDate(input)).toBe(expected);
  });
});

describe('daysBetween', () => {
  test.each([
    ['2025-03-07', '2025-03-08', 1],
    ['2025-03-07', '2025-03-06', -1],
    ['2025-03-07', '2025-03-07', 0],
    ['2025-03-07T23:59:59.999Z', '2025-03-08T00:00:00.000Z', 1],
    ['2025-03-08', '2025-03-10', 2], // across a daylight-saving change in many zones
    ['2025-10-25', '2025-10-27', 2],
    ['2024-02-28', '2024-03-01', 2],
    ['2024-12-31', '2025-12-31', 365],
  ])('%s → %s is %d', (from, to, days) => {
    expect(daysBetween(from, to)).toBe(days);
  });

  test.each([
    ['', '2025-03-07'],
    ['2025-03-07', 'soon'],
    ['2025-02-30', '2025-03-07'],
    [null, '2025-03-07'],
  ])('%j → %j is no number, and every comparison with it is false', (from, to) => {
    const days = daysBetween(from, to);
    expect(Number.isNaN(days)).toBe(true);
    expect(days < 0 || days >= 0 || days === 0).toBe(false);
  });
});

describe('today', () => {
  test.each([
    // Just after local midnight east of UTC, today is still the UTC date.
    ['2025-03-06T22:30:00.000Z', '2025-03-06'],
    ['2025-03-07T00:00:00.000Z', '2025-03-07'],
    ['2025-03-06T23:59:59.999Z', '2025-03-06'],
  ])('at %s today (UTC) is %s in every time zone', (instant, expected) => {
    at(instant);
    expect(todayUtc()).toBe(expected);
    expect(nowIso()).toBe(instant);
  });

  const zone = process.env.TZ ?? '';
  // formatToday is the local date: what it shows depends on the zone the suite runs in.
  const localDates: Record<string, [string, string]> = {
    UTC: ['06/03/2025', '07/03/2025'],
    'Asia/Damascus': ['07/03/2025', '07/03/2025'],
    'Pacific/Kiritimati': ['07/03/2025', '07/03/2025'],
    'America/Los_Angeles': ['06/03/2025', '06/03/2025'],
  };
  test.skipIf(!(zone in localDates))(`formatToday shows the local date (TZ=${zone})`, () => {
    const [late, early] = localDates[zone]!;
    at('2025-03-06T22:30:00.000Z');
    expect(formatToday()).toBe(late);
    at('2025-03-07T02:00:00.000Z');
    expect(formatToday()).toBe(early);
  });

  test('formatToday pads day and month to two digits', () => {
    at('2025-01-05T12:00:00.000Z');
    expect(formatToday()).toMatch(/^0[4-6]\/01\/2025$/);
  });
});
