import { describe, expect, it } from 'vitest';
import { markUnchanging } from '../data/rules/indexes';
import { customer } from '../data/testing/records';
import { TEXT_NO_ARCHIVED, TEXT_NO_CUSTOMERS, TEXT_NO_MATCH, emptyListText, filterCustomers, linkText, pageWindow, unlinkedCustomers } from './listRules';

const book = [
  customer('1', { customerCode: 'CUST-123', name: 'Samer Halabi', mobile: '0944111222', email: 'S@X.CO' }),
  customer('2', { customerCode: 'CUST-200', name: 'ريم', mobile: '0933', status: 'archived' }),
  // An imported row lacking name, code and e-mail.
  { id: '3', mobile: '0955', createdAt: '', updatedAt: '' } as never,
];

describe('filterCustomers', () => {
  it.each([
    ['active', '', ['1', '3']],
    ['archived', '', ['2']],
    ['active', 'samer', ['1']],
    ['active', 'cust-1', ['1']],
    ['active', '0955', ['3']],
    ['active', 's@x', ['1']],
    ['active', ' samer', []],
    ['archived', 'ريم', ['2']],
  ] as const)('%s tab, search %j', (tab, search, ids) => {
    expect(filterCustomers(book, tab, search).map((c) => c.id)).toEqual(ids);
  });
});

describe('filterCustomers over the lists the store publishes', () => {
  it('searches each reload as stored: a renamed customer is found by the new name only, a plain list edited in place too', () => {
    const first = markUnchanging([...book]);
    expect(filterCustomers(first, 'active', 'samer').map((c) => c.id)).toEqual(['1']);
    const reloaded = markUnchanging([{ ...book[0]!, name: 'Rami' }, book[1]!, book[2]!]);
    expect(filterCustomers(reloaded, 'active', 'samer')).toEqual([]);
    expect(filterCustomers(reloaded, 'active', 'rami').map((c) => c.id)).toEqual(['1']);

    const plain = [{ ...book[0]! }];
    expect(filterCustomers(plain, 'active', 'samer')).toHaveLength(1);
    plain[0]!.name = 'Nour';
    expect(filterCustomers(plain, 'active', 'samer')).toEqual([]);
  });
});

describe('pageWindow', () => {
  it.each([
    [0, 1, { page: 1, pages: 1, first: 1, last: 0 }],
    [100, 1, { page: 1, pages: 1, first: 1, last: 100 }],
    [101, 2, { page: 2, pages: 2, first: 101, last: 101 }],
    [101, 9, { page: 2, pages: 2, first: 101, last: 101 }],
  ])('%i matches, page %i', (count, page, window) => {
    expect(pageWindow(count, page)).toEqual(window);
  });
});

it('names only the link kinds above 0, in their order', () => {
  expect(linkText({ services: 0, obligations: 1, payments: 0, tasks: 2, logs: 0, payables: 3 })).toBe('1 مستحق مالي، 2 مهمة، 3 مستحق شركة');
});

it('unlinked customers are those without counts, archived ones included; none before counts arrive', () => {
  const counts = new Map([['1', { services: 1, obligations: 0, payments: 0, tasks: 0, logs: 0, payables: 0 }]]);
  expect(unlinkedCustomers(book, counts).map((c) => c.id)).toEqual(['2', '3']);
  expect(unlinkedCustomers(book, null)).toEqual([]);
});

describe('emptyListText', () => {
  it.each([
    ['active', 0, TEXT_NO_CUSTOMERS],
    ['archived', 0, TEXT_NO_ARCHIVED],
    ['active', 3, TEXT_NO_MATCH],
    ['archived', 1, TEXT_NO_MATCH],
  ] as const)('the %s tab holding %i customers says %j', (tab, count, text) => {
    expect(emptyListText(tab, count)).toBe(text);
  });
});
