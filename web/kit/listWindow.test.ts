import { describe, expect, test } from 'vitest';
import { pageHolding, pageOf, rowsFilling } from './listWindow';

const list = Array.from({ length: 23 }, (_, i) => i + 1);

describe('pageOf', () => {
  test.each([
    ['the first page', 1, { page: 1, pages: 3, first: 1, last: 10, rows: [1, 10] }],
    ['a middle page', 2, { page: 2, pages: 3, first: 11, last: 20, rows: [11, 20] }],
    ['the last, shorter page', 3, { page: 3, pages: 3, first: 21, last: 23, rows: [21, 23] }],
    ['a page beyond the end shows the last', 9, { page: 3, pages: 3, first: 21, last: 23, rows: [21, 23] }],
    ['a page below 1 shows the first', 0, { page: 1, pages: 3, first: 1, last: 10, rows: [1, 10] }],
    ['a page that is not a number shows the first', Number.NaN, { page: 1, pages: 3, first: 1, last: 10, rows: [1, 10] }],
  ])('%s', (_name, requested, expected) => {
    const window = pageOf(list, requested, 10);
    expect({ page: window.page, pages: window.pages, first: window.first, last: window.last, rows: [window.rows[0], window.rows.at(-1)] }).toEqual(expected);
    expect(window.total).toBe(23);
  });

  test('an empty list has one empty page', () => {
    expect(pageOf([], 4, 10)).toEqual({ rows: [], page: 1, pages: 1, first: 0, last: 0, total: 0 });
  });

  test('the page holding a row', () => {
    expect([0, 9, 10, 22, -1].map((i) => pageHolding(i, 10))).toEqual([1, 1, 2, 3, 1]);
  });
});

describe('rowsFilling', () => {
  test.each([
    ['whole lines of a grid, the last one started', 500, 222, 3, 100, 9],
    ['one row a line', 1300, 76, 1, 50, 18],
    ['never more than the rows there are', 5000, 76, 1, 50, 50],
    ['at least one line, even with no room', -40, 76, 2, 50, 2],
    ['none of an empty list', 900, 76, 1, 0, 0],
  ])('%s', (_name, height, lineHeight, perLine, total, expected) => {
    expect(rowsFilling(height, lineHeight, perLine, total)).toBe(expected);
  });
});
