// Brings one list up to date from the rows a change wrote, read back by id,
// placing them where a full read of the table would.
import { placeOfId, type ListEdit } from '../rules/indexes';
import type { ReadOrder } from '../storage/adapter';

/** One row a change touched: written anew (create, also over an existing key), changed in place, or deleted. */
export interface RowChange {
  id: string;
  how: 'written' | 'changed' | 'deleted';
}

type Row = { id?: unknown };

const idOf = (row: Row): string => String(row.id);

/** The list after a change, and how it was made from the one before. */
export interface Merged<R> {
  rows: R[];
  edit: ListEdit<R>;
}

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
  return mergeEdit(order, list, changes, fresh)?.rows;
}

/** As `mergeRows`, with the edit that made the new list. */
export function mergeEdit<R extends Row>(
  order: ReadOrder['kind'],
  list: readonly R[],
  changes: readonly RowChange[],
  fresh: ReadonlyMap<string, R | null>,
): Merged<R> | undefined {
  return order === 'written' ? mergeWritten(list, changes, fresh) : mergeByKey(list, changes, fresh);
}

/** Where the rows with the touched ids stand in the list, in list order: one pass that copies nothing. */
function placesOf(list: readonly Row[], touched: ReadonlySet<string>): number[] {
  const places: number[] = [];
  for (let i = 0; i < list.length; i++) {
    const id = list[i]!.id;
    if (touched.has(typeof id === 'string' ? id : String(id))) places.push(i);
  }
  return places;
}

/** The list without the rows at `places` (ascending). */
function without<R>(list: R[], places: readonly number[]): R[] {
  if (places.length === 0) return list;
  if (places.length > 64) {
    const gone = new Set(places);
    return list.filter((_, i) => !gone.has(i));
  }
  for (let k = places.length - 1; k >= 0; k--) list.splice(places[k]!, 1);
  return list;
}

function mergeWritten<R extends Row>(list: readonly R[], changes: readonly RowChange[], fresh: ReadonlyMap<string, R | null>): Merged<R> | undefined {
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
  const out = list.slice();
  const edit: ListEdit<R> & { removed: R[]; replaced: Array<[R, R]>; added: R[] } = { removed: [], replaced: [], added: [], addedAt: 'end' };
  const placed = new Set<string>();
  const gone: number[] = [];
  for (const at of placesOf(list, touched)) {
    const row = list[at]!;
    const id = idOf(row);
    const now = appended.has(id) ? undefined : fresh.get(id);
    if (now) {
      out[at] = now;
      edit.replaced.push([row, now]);
    } else {
      gone.push(at);
      edit.removed.push(row);
    }
    if (!appended.has(id)) placed.add(id);
  }
  for (const id of touched) {
    if (!appended.has(id) && !placed.has(id) && fresh.get(id)) return undefined;
  }
  const rows = without(out, gone);
  for (const id of appended) {
    const now = fresh.get(id);
    if (now) {
      rows.push(now);
      edit.added.push(now);
    }
  }
  return { rows, edit };
}

function mergeByKey<R extends Row>(list: readonly R[], changes: readonly RowChange[], fresh: ReadonlyMap<string, R | null>): Merged<R> {
  const touched = new Set(changes.map((change) => change.id));
  const places = placesOf(list, touched);
  const removed = places.map((at) => list[at]!);
  const added: R[] = [];
  const out = without(list.slice(), places);
  for (const id of touched) {
    const now = fresh.get(id);
    if (!now) continue;
    out.splice(placeOfId(out, id), 0, now);
    added.push(now);
  }
  return { rows: out, edit: { removed, replaced: [], added, addedAt: 'id' } };
}
