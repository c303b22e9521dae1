// Look-ups by key in lists. A list the store publishes is never changed in
// place (each reload makes new lists), so for those a grouping is kept with the
// list object: the first question is answered by one scan (cheapest for a
// single call); from the second on, the list is grouped once and the groups
// answer every later question. Any other list may be edited or have elements
// replaced between two questions, so each question about it is one scan.
//
// A list the store makes from the one before by a change of a few rows comes
// with that edit (`markUnchangingFrom`): its groups, look-ups by id, counts and
// sums are then the earlier list's with those rows moved, not a scan of the
// whole list after every write.

import { LayeredMap } from './layeredMap';

const EMPTY: readonly never[] = Object.freeze([]);

interface FieldState {
  asked: number;
  groups?: ReadonlyMap<unknown, readonly object[]>;
}

/**
 * How a list was made from the one before it: `removed` rows were taken out,
 * each `replaced` pair's later row stands where the earlier one stood, and
 * `added` rows were put after all others in this order ('end') or among them
 * in order of their ids ('id', for a list kept in that order).
 */
export interface ListEdit<R = object> {
  removed: readonly R[];
  replaced: ReadonlyArray<readonly [before: R, after: R]>;
  added: readonly R[];
  addedAt: 'end' | 'id';
}

/** What a list made by an edit may build on: the earlier list's groups (as they are when asked) and the look-ups, counts and sums it held. */
interface Origin {
  fields: Map<string, FieldState>;
  kept: Map<string, unknown>;
  length: number;
  edit: ListEdit<object>;
}

/** The names under which `kept` holds what an edit can carry. */
const CARRIED = /^(index|sums|counts):/;

const unchanging = new WeakSet<readonly object[]>();
const states = new WeakMap<readonly object[], Map<string, FieldState>>();
const origins = new WeakMap<readonly object[], Origin>();

/** Declares that `list` will not be changed in place, so its groupings may be kept; answers the list. */
export function markUnchanging<T extends readonly object[]>(list: T): T {
  unchanging.add(list);
  return list;
}

/**
 * As `markUnchanging`, for a list made from `before` (itself unchanging) by
 * `edit`: what is kept with `before` is carried over rather than built again.
 * Only the earlier list's state is held, never its own origin, so lists made
 * one after another do not hold each other.
 */
export function markUnchangingFrom<T extends readonly object[]>(list: T, before: readonly object[], edit: ListEdit<T[number]>): T {
  markUnchanging(list);
  if (!unchanging.has(before) || before === list) return list;
  // Only what can be carried is held: figures worked out from the earlier list go with it.
  const carried = new Map([...keptOf(before)].filter(([name]) => CARRIED.test(name)));
  origins.set(list, { fields: fieldsOf(before), kept: carried, length: before.length, edit: edit as ListEdit<object> });
  return list;
}

/** Whether the list was declared never to change in place. */
export function isUnchanging(list: readonly object[]): boolean {
  return unchanging.has(list);
}

function fieldsOf(list: readonly object[]): Map<string, FieldState> {
  let byField = states.get(list);
  if (!byField) states.set(list, (byField = new Map()));
  return byField;
}

/** The kept state of a question about a list that does not change; undefined for any other list. */
function stateOf(list: readonly object[], field: string): FieldState | undefined {
  if (!unchanging.has(list)) return undefined;
  const byField = fieldsOf(list);
  let state = byField.get(field);
  if (!state) {
    const origin = origins.get(list);
    const earlier = origin?.fields.get(field)?.groups;
    const groups = earlier && carriedGroups(earlier, field, origin!.edit);
    byField.set(field, (state = groups ? { asked: 1, groups } : { asked: 0 }));
  }
  return state;
}

/** The earlier list's groups with the edit's rows moved; undefined when a replaced row changed its key (its place in its new group is not known). */
function carriedGroups(
  earlier: ReadonlyMap<unknown, readonly object[]>,
  field: string,
  edit: ListEdit<object>,
): ReadonlyMap<unknown, readonly object[]> | undefined {
  const keyOf = (row: object) => (row as Record<string, unknown>)[field];
  if (edit.replaced.some(([before, after]) => keyOf(before) !== keyOf(after))) return undefined;
  const groups = LayeredMap.editOf(earlier);
  // A group is copied before its first change: the earlier list's stays as it was.
  const copied = new Map<unknown, object[]>();
  const own = (key: unknown): object[] => {
    let members = copied.get(key);
    if (!members) {
      members = groups.get(key)?.slice() ?? [];
      copied.set(key, members);
      groups.set(key, members);
    }
    return members;
  };
  for (const row of edit.removed) {
    const members = own(keyOf(row));
    const at = members.indexOf(row);
    if (at < 0) return undefined;
    members.splice(at, 1);
  }
  for (const [before, after] of edit.replaced) {
    const members = own(keyOf(before));
    const at = members.indexOf(before);
    if (at < 0) return undefined;
    members[at] = after;
  }
  for (const row of edit.added) {
    const members = own(keyOf(row));
    if (edit.addedAt === 'end') members.push(row);
    else members.splice(placeOfId(members, idText(row)), 0, row);
  }
  for (const [key, members] of copied) if (members.length === 0) groups.delete(key);
  return groups.done();
}

const idText = (row: object): string => String((row as { id?: unknown }).id);

/** Where a row with `id` goes among rows in order of their ids (compared by code units, as the store's keys are). */
export function placeOfId(rows: readonly object[], id: string): number {
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (idText(rows[middle]!) < id) low = middle + 1;
    else high = middle;
  }
  return low;
}

function group<T extends object>(list: readonly T[], field: keyof T): Map<unknown, T[]> {
  const groups = new Map<unknown, T[]>();
  for (const item of list) {
    const key = item[field];
    const members = groups.get(key);
    if (members) members.push(item);
    else groups.set(key, [item]);
  }
  return groups;
}

/** The items whose `field` equals `key`, in list order. */
export function itemsWith<T extends object, K extends keyof T & string>(list: readonly T[], field: K, key: unknown): readonly T[] {
  const state = stateOf(list, field);
  if (!state) return list.filter((item) => item[field] === key);
  if (!state.groups) {
    state.asked += 1;
    if (state.asked === 1) return list.filter((item) => item[field] === key);
    state.groups = group(list, field) as Map<unknown, object[]>;
  }
  return (state.groups.get(key) as readonly T[] | undefined) ?? EMPTY;
}

/**
 * The sum of `amountField` over the items whose `field` is each of `keys`
 * (keys missing from the list sum to 0). One scan, or the groups when a list
 * that does not change has been asked about before.
 */
export function sumsBy<T extends object>(
  list: readonly T[],
  field: keyof T & string,
  amountField: keyof T & string,
  keys: Iterable<unknown>,
): Map<unknown, number> {
  const sums = new Map<unknown, number>();
  for (const key of keys) sums.set(key, 0);
  const state = stateOf(list, field);
  if (!state || (!state.groups && state.asked === 0)) {
    if (state) state.asked = 1;
    for (const item of list) {
      const key = item[field];
      const sum = sums.get(key);
      if (sum !== undefined) sums.set(key, sum + (Number(item[amountField]) || 0));
    }
    return sums;
  }
  for (const key of sums.keys()) {
    let sum = 0;
    for (const item of itemsWith(list, field, key)) sum += Number(item[amountField]) || 0;
    sums.set(key, sum);
  }
  return sums;
}

/**
 * The sum of `amountField` per value of `field`, over the whole list: one
 * scan, kept with a list that does not change. Carried over an edit, a key
 * whose rows are all gone may stay, at 0.
 */
export function sumsOfAll<T extends object>(list: readonly T[], field: keyof T & string, amountField: keyof T & string): ReadonlyMap<unknown, number> {
  const amountOf = (row: object) => Number((row as Record<string, unknown>)[amountField]) || 0;
  const build = () => {
    const sums = new Map<unknown, number>();
    for (const item of list) {
      const key = item[field];
      sums.set(key, (sums.get(key) ?? 0) + amountOf(item));
    }
    return sums;
  };
  return keptOrCarried(list, `sums:${field}:${amountField}`, build, (earlier: ReadonlyMap<unknown, number>, { edit }) => {
    const sums = LayeredMap.editOf(earlier);
    const moves: Array<readonly [object, number]> = [
      ...edit.removed.map((row) => [row, -1] as const),
      ...edit.replaced.flatMap(([before, after]) => [[before, -1] as const, [after, 1] as const]),
      ...edit.added.map((row) => [row, 1] as const),
    ];
    for (const [row, sign] of moves) {
      const key = (row as Record<string, unknown>)[field];
      const sum = (sums.get(key) ?? 0) + sign * amountOf(row);
      // Whole minor units add and take away exactly; anything else is summed afresh.
      if (!Number.isSafeInteger(sum) || !Number.isSafeInteger(amountOf(row))) return undefined;
      sums.set(key, sum);
    }
    return sums.done();
  });
}

/** The items per value of `field`, in list order: one scan, kept with a list that does not change. */
export function groupedBy<T extends object, K extends keyof T & string>(list: readonly T[], field: K): ReadonlyMap<T[K], readonly T[]> {
  const state = stateOf(list, field);
  if (!state) return group(list, field) as unknown as Map<T[K], T[]>;
  state.groups ??= group(list, field) as Map<unknown, object[]>;
  return state.groups as ReadonlyMap<T[K], readonly T[]>;
}

/**
 * The first item per value of `field` (a look-up by id): one scan, kept with a
 * list that does not change. Carried over an edit while the values are unique,
 * so its order of iteration need not be the list's.
 */
export function indexBy<T extends object, K extends keyof T & string>(list: readonly T[], field: K): ReadonlyMap<T[K], T> {
  const build = () => {
    const index = new Map<T[K], T>();
    for (const item of list) if (!index.has(item[field])) index.set(item[field], item);
    return index;
  };
  return keptOrCarried(list, `index:${field}`, build, (earlier: ReadonlyMap<T[K], T>, { edit, length }) => {
    if (earlier.size !== length) return undefined; // equal keys: which comes first is a question of places
    const index = LayeredMap.editOf(earlier);
    for (const row of edit.removed as readonly T[]) if (index.get(row[field]) === row) index.delete(row[field]);
    for (const [before, after] of edit.replaced as ReadonlyArray<readonly [T, T]>) {
      if (before[field] !== after[field] || index.get(before[field]) !== before) return undefined;
      index.set(after[field], after);
    }
    for (const row of edit.added as readonly T[]) {
      if (index.has(row[field])) return undefined;
      index.set(row[field], row);
    }
    return index.done();
  });
}

/** The number of items per value of `field`: one scan, kept with a list that does not change. */
export function countsBy<T extends object>(list: readonly T[], field: keyof T & string): ReadonlyMap<unknown, number> {
  const build = () => {
    const counts = new Map<unknown, number>();
    for (const item of list) counts.set(item[field], (counts.get(item[field]) ?? 0) + 1);
    return counts;
  };
  return keptOrCarried(list, `counts:${field}`, build, (earlier: ReadonlyMap<unknown, number>, { edit }) => {
    const counts = LayeredMap.editOf(earlier);
    const count = (row: T, by: number) => {
      const key = row[field];
      const now = (counts.get(key) ?? 0) + by;
      if (now > 0) counts.set(key, now);
      else counts.delete(key);
    };
    for (const row of edit.removed as readonly T[]) count(row, -1);
    for (const [before, after] of edit.replaced as ReadonlyArray<readonly [T, T]>) {
      count(before, -1);
      count(after, 1);
    }
    for (const row of edit.added as readonly T[]) count(row, 1);
    return counts.done();
  });
}

/**
 * As `kept`, for an answer that also depends on other values (lists of their
 * own, a date): kept with `list` for the last few sets of `others` asked
 * about, built again for any other set.
 */
export function keptWith<R>(list: readonly object[], name: string, others: readonly unknown[], build: () => R): R {
  if (!unchanging.has(list)) return build();
  const slots = kept(list, name, () => [] as Array<{ others: readonly unknown[]; value: R }>);
  const at = slots.findIndex((slot) => slot.others.length === others.length && slot.others.every((value, i) => value === others[i]));
  if (at >= 0) return slots[at]!.value;
  const value = build();
  slots.unshift({ others, value });
  if (slots.length > KEPT_WITH_SLOTS) slots.pop();
  return value;
}

/** Sets of other inputs kept per list and question: callers that ask about subsets of a list each keep theirs. */
const KEPT_WITH_SLOTS = 4;

const derived = new WeakMap<readonly object[], Map<string, unknown>>();

function keptOf(list: readonly object[]): Map<string, unknown> {
  let byName = derived.get(list);
  if (!byName) derived.set(list, (byName = new Map()));
  return byName;
}

/**
 * What `build` answers for `list`, built once and kept with the list when it
 * does not change (the store's lists), built afresh for any other. Callers
 * must not change what they are given.
 */
export function kept<R>(list: readonly object[], name: string, build: () => R): R {
  if (!unchanging.has(list)) return build();
  const byName = keptOf(list);
  if (byName.has(name)) return byName.get(name) as R;
  const value = build();
  byName.set(name, value);
  return value;
}

/** As `kept`, built from what the list's origin kept under the same name when `carry` can (it answers undefined when not). */
function keptOrCarried<R>(list: readonly object[], name: string, build: () => R, carry: (earlier: R, origin: Origin) => R | undefined): R {
  return kept(list, name, () => {
    const origin = origins.get(list);
    const earlier = origin?.kept.get(name) as R | undefined;
    return (earlier !== undefined ? carry(earlier, origin!) : undefined) ?? build();
  });
}
