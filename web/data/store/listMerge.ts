// Brings one list up to date from the rows a change wrote, read back by id,
// placing them where a full read of the table would.
import type { ReadOrder } from '../storage/adapter';

/** One row a change touched: written anew (create, also over an existing key), changed in place, or deleted. */
export interface RowChange {
  id: string;
  how: 'written' | 'changed' | 'deleted';
}

type Row = { id?: unknown };

const idOf = (row: Row): string => String(row.id);

/**
 * The list after the changes, given each touched row as read back (null when it
 * is gone); undefined when the rows cannot be placed (a changed row the list did
 * not hold), and the list must be read whole.
 */
export function mergeRows<R extends Row>(
  order: ReadOrder['kind'],
  list: readonly R[],
  changes: readonly RowChange[],
  fresh: ReadonlyMap<string, R | null>,
): R[] | undefined {
  return order === 'written' ? mergeWritten(list, changes, fresh) : mergeByKey(list, changes, fresh);
}

function mergeWritten<R extends Row>(list: readonly R[], changes: readonly RowChange[], fresh: ReadonlyMap<string, R | null>): R[] | undefined {
  // Rows written anew go last, in the order of their last write.
  const appended = new Set<string>();
  const touched = new Set<string>();
  for (const { id, how } of changes) {
    touched.add(id);
    if (how === 'written') {
      appended.delete(id);
      appended.add(id);
    }
  }
  const out: R[] = [];
  const placed = new Set<string>();
  for (const row of list) {
    const id = idOf(row);
    if (!touched.has(id)) out.push(row);
    else if (!appended.has(id)) {
      const now = fresh.get(id);
      if (now) out.push(now);
      placed.add(id);
    }
  }
  for (const id of touched) {
    if (!appended.has(id) && !placed.has(id) && fresh.get(id)) return undefined;
  }
  for (const id of appended) {
    const now = fresh.get(id);
    if (now) out.push(now);
  }
  return out;
}

function mergeByKey<R extends Row>(list: readonly R[], changes: readonly RowChange[], fresh: ReadonlyMap<string, R | null>): R[] {
  const touched = new Set(changes.map((change) => change.id));
  const out = list.filter((row) => !touched.has(idOf(row)));
  for (const id of touched) {
    const now = fresh.get(id);
    if (!now) continue;
    // Strings compare by code units, as the store's keys do.
    let low = 0;
    let high = out.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (idOf(out[middle]!) < id) low = middle + 1;
      else high = middle;
    }
    out.splice(low, 0, now);
  }
  return out;
}
