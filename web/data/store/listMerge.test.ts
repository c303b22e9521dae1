import { describe, expect, test } from 'vitest';
import { mergeRows, type RowChange } from './listMerge';

const rows = (...ids: string[]) => ids.map((id) => ({ id, v: 0 }));
const fresh = (entries: Array<[string, number | null]>) =>
  new Map(entries.map(([id, v]) => [id, v === null ? null : { id, v }]));

describe('rows placed where a full read puts them', () => {
  test.each<[string, 'written' | 'key', string[], RowChange[], Array<[string, number | null]>, Array<[string, number]> | undefined]>([
    ['written order: a new row goes last', 'written', ['b', 'a'], [{ id: 'c', how: 'written' }], [['c', 1]], [['b', 0], ['a', 0], ['c', 1]]],
    ['written order: a row written over its key moves last', 'written', ['b', 'a', 'c'], [{ id: 'b', how: 'written' }], [['b', 1]], [['a', 0], ['c', 0], ['b', 1]]],
    ['written order: a changed row keeps its place', 'written', ['b', 'a', 'c'], [{ id: 'a', how: 'changed' }], [['a', 1]], [['b', 0], ['a', 1], ['c', 0]]],
    ['written order: rows written twice go last in the order of their last write', 'written', ['x'],
      [{ id: 'p', how: 'written' }, { id: 'q', how: 'written' }, { id: 'p', how: 'written' }], [['p', 2], ['q', 1]], [['x', 0], ['q', 1], ['p', 2]]],
    ['written order: a deleted row goes', 'written', ['b', 'a'], [{ id: 'b', how: 'deleted' }], [], [['a', 0]]],
    ['written order: a changed row the list did not hold cannot be placed', 'written', ['b'], [{ id: 'z', how: 'changed' }], [['z', 1]], undefined],
    ['written order: a change of a row that is gone drops it', 'written', ['b', 'a'], [{ id: 'a', how: 'changed' }], [['a', null]], [['b', 0]]],
    ['key order: a new row goes between its neighbours', 'key', ['a', 'c', 'e'], [{ id: 'd', how: 'written' }], [['d', 1]], [['a', 0], ['c', 0], ['d', 1], ['e', 0]]],
    ['key order: a row written over its key keeps its place', 'key', ['a', 'c', 'e'], [{ id: 'c', how: 'written' }], [['c', 1]], [['a', 0], ['c', 1], ['e', 0]]],
    ['key order: code units, so upper case before lower', 'key', ['B', 'a'], [{ id: 'C', how: 'written' }], [['C', 1]], [['B', 0], ['C', 1], ['a', 0]]],
    ['key order: deleted rows go, one written lands first', 'key', ['b', 'c'], [{ id: 'c', how: 'deleted' }, { id: 'a', how: 'written' }], [['a', 1]], [['a', 1], ['b', 0]]],
  ])('%s', (_name, order, list, changes, read, expected) => {
    const merged = mergeRows(order, rows(...list), changes, fresh(read));
    expect(merged?.map((row) => [row.id, row.v])).toEqual(expected);
  });

  test('the list given is left as it was', () => {
    const list = Object.freeze(rows('a', 'b'));
    mergeRows('written', list, [{ id: 'a', how: 'written' }], fresh([['a', 1]]));
    mergeRows('key', list, [{ id: 'a', how: 'deleted' }], fresh([]));
    expect(list.map((row) => row.id)).toEqual(['a', 'b']);
  });
});
