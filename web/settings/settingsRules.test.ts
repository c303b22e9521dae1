import { describe, expect, it } from 'vitest';
import type { User } from '../data/types';
import {
  backupSizeText,
  backupTimeText,
  currencySwitchOffRefusal,
  currencyUsagePhrases,
  deleteRefusal,
  disableRefusal,
  normaliseCurrencyCode,
  parseAutoBackupCount,
  parseRate,
  pinDigits,
} from './settingsRules';

describe('parseAutoBackupCount', () => {
  it.each([
    ['3', 3],
    ['30', 30],
    ['7.6', 8],
    ['2.5', 3],
    ['30.4', 30],
    [' 12 ', 12],
    ['2', undefined],
    ['31', undefined],
    ['30.5', undefined],
    ['', undefined],
    ['   ', undefined],
    ['abc', undefined],
    ['Infinity', undefined],
    ['-5', undefined],
  ])('%j → %s', (text, expected) => {
    expect(parseAutoBackupCount(text)).toBe(expected);
  });
});

describe('pinDigits', () => {
  it.each([
    ['1234', '1234'],
    ['12a3-4', '1234'],
    // An Arabic keyboard types Arabic-Indic or Persian digits; the keypad reads them as 0-9, so must the PIN field.
    ['١٢٣٤', '1234'],
    ['۵۶۷۸۹۰', '567890'],
    ['1234567', '123456'],
    [' 9 8 7 6 5 4 3', '987654'],
  ])('%j keeps %j', (typed, kept) => {
    expect(pinDigits(typed)).toBe(kept);
  });
});

function user(id: string, role: string, active: number | boolean): User {
  return { id, name: id, pin_hash: '', role: role as User['role'], active, createdAt: '', updatedAt: '' };
}

describe('user guards', () => {
  const admin = user('user-admin', 'owner', 1);
  const owner2 = user('user-2', 'owner', 1);
  const manager = user('user-3', 'manager', 1);
  const formerOwner = user('user-4', 'owner', 0);

  it.each([
    ['the only active user', admin, [admin, formerOwner], 'last-active-user'],
    ['the last active owner beside an active manager', admin, [admin, manager, formerOwner], 'last-active-owner'],
    ['an owner (active as true) beside a second owner', { ...admin, active: true }, [{ ...admin, active: true }, owner2], undefined],
    ['a manager beside one owner', manager, [admin, manager], undefined],
    ['an already disabled owner', formerOwner, [admin, formerOwner], undefined],
  ])('disabling %s', (_what, target, users, expected) => {
    expect(disableRefusal(target, users)).toBe(expected);
  });

  it.each([
    ['the first owner, even disabled and with other owners', { ...admin, active: 0 }, [{ ...admin, active: 0 }, owner2, manager], 'first-owner'],
    ['the last active owner', owner2, [{ ...admin, active: 0 }, owner2, manager], 'last-active-owner'],
    ['the only active user', manager, [{ ...admin, active: 0 }, manager], 'last-active-user'],
    ['a disabled user while only one is active', formerOwner, [admin, formerOwner], undefined],
    ['one of two active owners', owner2, [admin, owner2], undefined],
  ])('deleting %s', (_what, target, users, expected) => {
    expect(deleteRefusal(target, users)).toBe(expected);
  });
});

describe('currency input', () => {
  it.each([
    ['eur', 'EUR'],
    ['  try ', 'TRY'],
    ['AbCdE', 'ABCDE'],
    ['ABCDEF', undefined],
    ['US D', undefined],
    ['€', undefined],
    ['12', undefined],
    ['', undefined],
  ])('code %j → %s', (typed, expected) => {
    expect(normaliseCurrencyCode(typed)).toBe(expected);
  });

  it.each([
    ['130', 130],
    [' 0.92 ', 0.92],
    ['1e3', 1000],
    ['0', undefined],
    ['-1', undefined],
    ['', undefined],
    ['abc', undefined],
    ['Infinity', undefined],
  ])('rate %j → %s', (typed, expected) => {
    expect(parseRate(typed)).toBe(expected);
  });
});

describe('currencyUsagePhrases', () => {
  const none = { financialObligations: [], paymentsReceived: [], companyPayables: [], paymentsMade: [], customerServices: [] };

  it('names only the kinds of rows that use the code, in a fixed order', () => {
    const lists = {
      ...none,
      paymentsMade: [{ currencyCode: 'EUR' }],
      financialObligations: [{ currencyCode: 'EUR' }, { currencyCode: 'EUR' }, { currencyCode: 'USD' }],
    };
    expect(currencyUsagePhrases('EUR', lists)).toEqual(['2 مستحق مالي مسجل بها', '1 دفعة مصروفة بها']);
  });

  it('counts subscriptions that carry the code', () => {
    const lists = { ...none, customerServices: [{ currencyCode: 'TRY' }, { title: 'بلا عملة' }] };
    expect(currencyUsagePhrases('TRY', lists)).toEqual(['1 اشتراك مسجل بها']);
  });

  it('is empty for an unused code, and compares codes exactly', () => {
    expect(currencyUsagePhrases('EUR', { ...none, paymentsReceived: [{ currencyCode: 'eur' }] })).toEqual([]);
  });
});

describe('archive texts', () => {
  it.each([
    [0, '0 بايت'],
    [1023, '1023 بايت'],
    [1024, '1.0 ك.ب'],
    [1536, '1.5 ك.ب'],
    [1048575, '1024.0 ك.ب'],
    [1048576, '1.00 م.ب'],
    [5 * 1048576 + 524288, '5.50 م.ب'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(backupSizeText(bytes)).toBe(text);
  });

  it.each([
    ['2026-03-14_093005', '2026-03-14 — 093005'],
    ['2026-03-14', '2026-03-14'],
    ['2026-03-14_09_30', '2026-03-14 — 09_30'],
  ])('%s shows as %s', (stamp, text) => {
    expect(backupTimeText(stamp)).toBe(text);
  });
});

describe('switching a currency off', () => {
  const usd = { id: 'cur-usd', code: 'USD', active: 1, isDefault: 1 };
  const syp = { id: 'cur-syp', code: 'SYP', active: 1, isDefault: 0 };
  const eur = { id: 'cur-eur', code: 'EUR', active: 0, isDefault: 0 };

  it.each<[string, typeof usd, Array<typeof usd>, string]>([
    ['another currency while others stay on', syp, [usd, syp, eur], ''],
    ['the dollar', usd, [usd, syp], 'لا يمكن تعطيل الدولار الأمريكي: هو العملة الأساسية التي تُحسب بها كل أسعار الصرف.'],
    ['a currency marked default', { ...syp, isDefault: true as unknown as number }, [usd, syp], 'لا يمكن تعطيل الدولار الأمريكي: هو العملة الأساسية التي تُحسب بها كل أسعار الصرف.'],
    ['the last active currency', syp, [{ ...usd, active: 0 }, syp, eur], 'لا يمكن تعطيل آخر عملة نشطة في النظام.'],
    ['switching on is always allowed', eur, [eur], ''],
  ])('%s', (_name, currency, list, refusal) => {
    expect(currencySwitchOffRefusal(currency, list)).toBe(refusal);
  });
});
