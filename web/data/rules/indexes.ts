// Look-ups by key in lists. A list the store publishes is never changed in
// place (each reload makes new lists), so for those a grouping is kept with the
// list object: the first question is answered by one scan (cheapest for a
// single call); from the second on, the list is grouped once and the groups
// answer every later question. Any other list may be edited or have elements
// replaced between two questions, so each question about it is one scan.

const EMPTY: readonly never[] = Object.freeze([]);

interface FieldState {
  asked: number;
  groups?: Map<unknown, object[]>;
}

const unchanging = new WeakSet<readonly object[]>();
const states = new WeakMap<readonly object[], Map<string, FieldState>>();

/** Declares that `list` will not be changed in place, so its groupings may be kept; answers the list. */
export function markUnchanging<T extends readonly object[]>(list: T): T {
  unchanging.add(list);
  return list;
}

/** Whether the list was declared never to change in place. */
export function isUnchanging(list: readonly object[]): boolean {
  return unchanging.has(list);
}

/** The kept state of a question about a list that does not change; undefined for any other list. */
function stateOf(list: readonly object[], field: string): FieldState | undefined {
  if (!unchanging.has(list)) return undefined;
  let byField = states.get(list);
  if (!byField) states.set(list, (byField = new Map()));
  let state = byField.get(field);
  if (!state) byField.set(field, (state = { asked: 0 }));
  return state;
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
  return (state.groups.get(key) as T[] | undefined) ?? EMPTY;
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

/** The sum of `amountField` per value of `field`, over the whole list: one scan, kept with a list that does not change. */
export function sumsOfAll<T extends object>(list: readonly T[], field: keyof T & string, amountField: keyof T & string): ReadonlyMap<unknown, number> {
  return kept(list, `sums:${field}:${amountField}`, () => {
    const sums = new Map<unknown, number>();
    for (const item of list) {
      const key = item[field];
      sums.set(key, (sums.get(key) ?? 0) + (Number(item[amountField]) || 0));
    }
    return sums;
  });
}

/** The items per value of `field`, in list order: one scan, kept with a list that does not change. */
export function groupedBy<T extends object, K extends keyof T & string>(list: readonly T[], field: K): ReadonlyMap<T[K], readonly T[]> {
  return kept(list, `groups:${field}`, () => group(list, field) as unknown as Map<T[K], T[]>);
}

/** The first item per value of `field` (a look-up by id): one scan, kept with a list that does not change. */
export function indexBy<T extends object, K extends keyof T & string>(list: readonly T[], field: K): ReadonlyMap<T[K], T> {
  return kept(list, `index:${field}`, () => {
    const index = new Map<T[K], T>();
    for (const item of list) if (!index.has(item[field])) index.set(item[field], item);
    return index;
  });
}

/** The number of items per value of `field`: one scan, kept with a list that does not change. */
export function countsBy<T extends object>(list: readonly T[], field: keyof T & string): ReadonlyMap<unknown, number> {
  return kept(list, `counts:${field}`, () => {
    const counts = new Map<unknown, number>();
    for (const item of list) counts.set(item[field], (counts.get(item[field]) ?? 0) + 1);
    return counts;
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

/**
 * What `build` answers for `list`, built once and kept with the list when it
 * does not change (the store's lists), built afresh for any other. Callers
 * must not change what they are given.
 */
export function kept<R>(list: readonly object[], name: string, build: () => R): R {
  if (!unchanging.has(list)) return build();
  let byName = derived.get(list);
  if (!byName) derived.set(list, (byName = new Map()));
  if (byName.has(name)) return byName.get(name) as R;
  const value = build();
  byName.set(name, value);
  return value;
}
