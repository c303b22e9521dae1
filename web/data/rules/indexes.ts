// Look-ups by key in the store's lists. The store replaces its lists on every
// reload and never changes them in place, so a list object stands for one
// snapshot. The first question about a list is answered by one scan (cheapest
// for a single call); from the second on, the list is grouped once and the
// groups answer every later question. A list whose length changed is grouped anew.

const EMPTY: readonly never[] = Object.freeze([]);

interface FieldState {
  length: number;
  asked: number;
  groups?: Map<unknown, object[]>;
}

const states = new WeakMap<readonly object[], Map<string, FieldState>>();

function stateOf(list: readonly object[], field: string): FieldState {
  let byField = states.get(list);
  if (!byField) states.set(list, (byField = new Map()));
  let state = byField.get(field);
  if (!state || state.length !== list.length) byField.set(field, (state = { length: list.length, asked: state ? 1 : 0 }));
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
 * has been asked about before.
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
  if (!state.groups && state.asked === 0) {
    state.asked = 1;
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

/** The groups of `list` by `field` when a former question built them, else undefined. */
export function builtGroups<T extends object>(list: readonly T[], field: keyof T & string): Map<unknown, T[]> | undefined {
  const state = states.get(list)?.get(field);
  return state && state.length === list.length ? (state.groups as Map<unknown, T[]> | undefined) : undefined;
}

/** The sum of `amountField` per value of `field`, over the whole list, in one scan. */
export function sumsOfAll<T extends object>(list: readonly T[], field: keyof T & string, amountField: keyof T & string): Map<unknown, number> {
  const sums = new Map<unknown, number>();
  for (const item of list) {
    const key = item[field];
    sums.set(key, (sums.get(key) ?? 0) + (Number(item[amountField]) || 0));
  }
  return sums;
}
