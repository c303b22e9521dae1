// Grouping of the store's lists by a key, built once per list. The store replaces
// its lists on every reload and never changes them in place, so a list object
// stands for one snapshot; a changed length rebuilds the index all the same.

type Index<T> = Map<string, T[]>;

const cache = new WeakMap<readonly object[], Map<string, { length: number; index: Index<object> }>>();

/** The items of `list` grouped by `field`, in list order; cached for the list object. */
export function groupBy<T extends object, K extends keyof T & string>(list: readonly T[], field: K): Index<T> {
  let byField = cache.get(list);
  if (!byField) {
    byField = new Map();
    cache.set(list, byField);
  }
  const cached = byField.get(field);
  if (cached && cached.length === list.length) return cached.index as Index<T>;

  const index: Index<T> = new Map();
  for (const item of list) {
    const key = String(item[field]);
    const group = index.get(key);
    if (group) group.push(item);
    else index.set(key, [item]);
  }
  byField.set(field, { length: list.length, index: index as Index<object> });
  return index;
}

const EMPTY: readonly never[] = Object.freeze([]);

export function itemsWith<T extends object, K extends keyof T & string>(list: readonly T[], field: K, key: string): readonly T[] {
  return groupBy(list, field).get(key) ?? EMPTY;
}
