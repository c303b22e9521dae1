import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  allocationId,
  auditId,
  currencyId,
  customFieldId,
  customFieldName,
  importedCustomerCode,
  importedCustomerId,
  newId,
  nextIdTime,
  notificationId,
  randomCustomerCode,
  randomServiceCode,
  rateHistoryId,
  recurringObligationId,
  resentCommunicationLogId,
} from './ids';

afterEach(() => {
  vi.useRealTimers();
});

describe('the id clock', () => {
  test('never hands out the same millisecond twice, even with the time standing still', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2030-01-01T00:00:00.000Z'));
    const base = Date.now();
    const ids = Array.from({ length: 5 }, () => newId('cust'));
    expect(new Set(ids).size).toBe(5);
    expect(ids[0]).toBe(`cust-${base}`);
    expect(ids[4]).toBe(`cust-${base + 4}`);
  });

  test('never goes backwards when the computer clock does', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2031-01-01T00:00:00.000Z'));
    const first = nextIdTime();
    vi.setSystemTime(new Date('2020-01-01T00:00:00.000Z'));
    expect(nextIdTime()).toBe(first + 1);
  });

  test('follows real time when it moves on', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2032-01-01T00:00:00.000Z'));
    nextIdTime();
    vi.setSystemTime(new Date('2032-01-01T00:00:01.000Z'));
    expect(nextIdTime()).toBe(Date.parse('2032-01-01T00:00:01.000Z'));
  });
});

describe('identifier forms', () => {
  const T = 1741340400000;
  test.each([
    [newId('ob', T), 'ob-1741340400000'],
    [importedCustomerId(T, 3), 'cust-1741340400000-3'],
    [importedCustomerCode(T, 7), 'CUST-0000007'],
    [importedCustomerCode(1741340401234, 12), 'CUST-1234012'],
    [customFieldName(2), 'custom_field_2'],
    [recurringObligationId('cs-1', 2, T), 'ob-recurring-cs-1-2-1741340400000'],
    [allocationId('pay-1', 'ob-2', T, 0), 'alloc-pay-1-ob-2-1741340400000-0'],
    [notificationId(T, 4), 'notif-1741340400000-4'],
    [currencyId('Eur', T), 'cur-eur-1741340400000'],
    [rateHistoryId('EUR', T), 'rate-EUR-1741340400000'],
    [resentCommunicationLogId(T), 'commlog-resend-1741340400000'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });

  test.each([
    [() => randomCustomerCode(), /^CUST-[1-9]\d\d$/],
    [() => randomServiceCode(), /^SRV-[1-9]\d\d$/],
    [() => auditId(T), /^audit-1741340400000-[0-9a-z]{1,5}$/],
    [() => customFieldId(T), /^field-1741340400000-[0-9a-z]{5}$/],
  ])('%s has its form', (make, pattern) => {
    for (let i = 0; i < 200; i++) expect(make()).toMatch(pattern);
  });
});
