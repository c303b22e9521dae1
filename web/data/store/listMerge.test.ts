import { describe, expect, test } from 'vitest';
import { countsBy, groupedBy, indexBy, itemsWith, markUnchanging, markUnchangingFrom, sumsBy, sumsOfAll } from '../rules/indexes';
import { mergeEdit, mergeRows, type RowChange } from './listMerge';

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

  test.each(['written', 'key'] as const)('%s order: many rows changed and deleted at once', (order) => {
    const list = rows(...Array.from({ length: 300 }, (_, i) => `r${String(i).padStart(3, '0')}`));
    const changes: RowChange[] = list.filter((_, i) => i % 3 !== 2).map((row, i) => ({ id: row.id, how: i % 2 === 0 ? 'deleted' : 'changed' }));
    const read = fresh(changes.map(({ id, how }) => [id, how === 'deleted' ? null : 1]));
    const expected = list.flatMap((row) => (read.has(row.id) ? (read.get(row.id) ? [[row.id, 1]] : []) : [[row.id, 0]]));
    expect(mergeRows(order, list, changes, read)?.map((row) => [row.id, row.v])).toEqual(expected);
  });

  test('the list given is left as it was', () => {
    const list = Object.freeze(rows('a', 'b'));
    mergeRows('written', list, [{ id: 'a', how: 'written' }], fresh([['a', 1]]));
    mergeRows('key', list, [{ id: 'a', how: 'deleted' }], fresh([]));
    expect(list.map((row) => row.id)).toEqual(['a', 'b']);
  });
});

describe('what is kept with a list is carried to the list a change makes of it', () => {
  type Row = { id: string; customerId: string; amountMinor: number };
  const FIELDS = ['customerId', 'id'] as const;

  /** A small seeded generator, so a failing case can be run again. */
  function random(seed: number) {
    let state = seed;
    return (below: number) => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state % below;
    };
  }

  /** Every question the screens ask, asked twice so that each grouping is built and kept. */
  function ask(list: readonly Row[], keys: readonly string[]) {
    const answers = () => ({
      groups: FIELDS.map((field) => [...groupedBy(list, field)].map(([key, rows]) => [key, rows.map((row) => row.id)])).map((groups) => groups.sort()),
      items: keys.map((key) => itemsWith(list, 'customerId', key).map((row) => [row.id, row.amountMinor])),
      index: list.map((row) => indexBy(list, 'id').get(row.id)),
      sums: keys.map((key) => sumsOfAll(list, 'customerId', 'amountMinor').get(key) ?? 0),
      sumsBy: [...sumsBy(list, 'customerId', 'amountMinor', keys)],
      counts: keys.map((key) => countsBy(list, 'customerId').get(key) ?? 0),
    });
    answers();
    return answers();
  }

  test.each([
    ['written', 1],
    ['written', 2],
    ['key', 3],
    ['key', 4],
  ] as const)('%s order, seed %i: after each of several changes the answers equal those of a fresh list', (order, seed) => {
    const next = random(seed);
    const keys = ['c0', 'c1', 'c2', 'c3', 'c4'];
    const rowOf = (id: string): Row => ({ id, customerId: keys[next(keys.length)]!, amountMinor: next(5) * 100 });
    let ids = Array.from({ length: 30 }, (_, i) => `r${String(i).padStart(2, '0')}`);
    if (order === 'key') ids = ids.sort();
    let list = markUnchanging(ids.map(rowOf));
    let made = 30;
    for (let round = 0; round < 25; round++) {
      ask(list, keys);
      const changes: RowChange[] = [];
      const read = new Map<string, Row | null>();
      for (let n = 1 + next(4); n > 0; n--) {
        const pick = list.length > 0 ? list[next(list.length)]!.id : 'none';
        const kind = next(5);
        if (kind === 0) {
          const id = `r${String(made++).padStart(2, '0')}`;
          changes.push({ id, how: 'written' });
          read.set(id, rowOf(id));
        } else if (kind === 1 && pick !== 'none') {
          changes.push({ id: pick, how: 'written' });
          read.set(pick, rowOf(pick));
        } else if (kind === 2 && pick !== 'none') {
          const before = list.find((row) => row.id === pick)!;
          changes.push({ id: pick, how: 'changed' });
          read.set(pick, { ...before, amountMinor: before.amountMinor + 50 });
        } else if (kind === 3 && pick !== 'none') {
          changes.push({ id: pick, how: 'changed' });
          read.set(pick, rowOf(pick)); // its customer may change as well
        } else if (pick !== 'none') {
          changes.push({ id: pick, how: 'deleted' });
          read.set(pick, null);
        }
      }
      const merged = mergeEdit(order, list, changes, read)!;
      list = markUnchangingFrom(merged.rows, list, merged.edit);
      expect(ask(list, keys)).toEqual(ask([...list], keys));
    }
  });

  test('a list whose ids repeat is looked up afresh, first of equal ids as a scan finds it', () => {
    const list = markUnchanging([{ id: 'a', v: 0 }, { id: 'a', v: 1 }, { id: 'b', v: 0 }]);
    indexBy(list, 'id');
    const merged = mergeEdit('written', list, [{ id: 'b', how: 'changed' }], new Map([['b', { id: 'b', v: 2 }]]))!;
    const after = markUnchangingFrom(merged.rows, list, merged.edit);
    expect(indexBy(after, 'id').get('a')).toBe(after[0]);
    expect(indexBy(after, 'id').get('b')?.v).toBe(2);
  });

  test('sums that are not whole units are summed afresh', () => {
    const list = markUnchanging([{ id: 'a', key: 'k', amount: 0.1 }, { id: 'b', key: 'k', amount: 0.2 }]);
    sumsOfAll(list, 'key', 'amount');
    const merged = mergeEdit('written', list, [{ id: 'b', how: 'deleted' }], new Map())!;
    expect(sumsOfAll(markUnchangingFrom(merged.rows, list, merged.edit), 'key', 'amount').get('k')).toBe(0.1);
  });
});
