// A map made from an earlier one by setting or taking out a few keys, without
// copying the earlier one: the keys changed are held on their own over it. The
// changes gather over a run of edits and are folded into a plain map once they
// pass about the square root of its size, which keeps both an edit and a
// look-up cheap however large the map grows.

const GONE: unique symbol = Symbol('gone');

/** Changes held over a base before they are folded into a plain map; never fewer than this. */
const FOLD_AT_LEAST = 64;

export class LayeredMap<K, V> implements ReadonlyMap<K, V> {
  #flat?: Map<K, V>;

  private constructor(
    private readonly base: ReadonlyMap<K, V>,
    private readonly own: ReadonlyMap<K, V | typeof GONE>,
    readonly size: number,
  ) {}

  /** A draft over `earlier` (left as it is); `done()` answers the map it makes. */
  static editOf<K, V>(earlier: ReadonlyMap<K, V>): MapDraft<K, V> {
    return earlier instanceof LayeredMap ? new MapDraft(earlier.base, new Map(earlier.own), earlier.size) : new MapDraft(earlier, new Map(), earlier.size);
  }

  /** @internal Built by a draft. */
  static of<K, V>(base: ReadonlyMap<K, V>, own: Map<K, V | typeof GONE>, size: number): ReadonlyMap<K, V> {
    if (own.size === 0) return base;
    if (own.size < Math.max(FOLD_AT_LEAST, 2 * Math.sqrt(base.size))) return new LayeredMap(base, own, size);
    return fold(base, own);
  }

  get(key: K): V | undefined {
    return readThrough(this.own, this.base, key);
  }

  has(key: K): boolean {
    return holdsThrough(this.own, this.base, key);
  }

  /** The whole map: the base's keys in their order, then those it did not hold (a key taken out and set again may keep its old place). */
  private flat(): Map<K, V> {
    return (this.#flat ??= fold(this.base, this.own));
  }

  forEach(callback: (value: V, key: K, map: ReadonlyMap<K, V>) => void, thisArg?: unknown): void {
    this.flat().forEach((value, key) => callback.call(thisArg, value, key, this));
  }

  entries(): MapIterator<[K, V]> {
    return this.flat().entries();
  }

  keys(): MapIterator<K> {
    return this.flat().keys();
  }

  values(): MapIterator<V> {
    return this.flat().values();
  }

  [Symbol.iterator](): MapIterator<[K, V]> {
    return this.entries();
  }
}

/** A key's value: the one held over the base if the key was set or taken out, else the base's. */
function readThrough<K, V>(own: ReadonlyMap<K, V | typeof GONE>, base: ReadonlyMap<K, V>, key: K): V | undefined {
  const mine = own.get(key);
  if (mine === GONE) return undefined;
  return mine !== undefined || own.has(key) ? (mine as V) : base.get(key);
}

function holdsThrough<K, V>(own: ReadonlyMap<K, V | typeof GONE>, base: ReadonlyMap<K, V>, key: K): boolean {
  return own.has(key) ? own.get(key) !== GONE : base.has(key);
}

function fold<K, V>(base: ReadonlyMap<K, V>, own: ReadonlyMap<K, V | typeof GONE>): Map<K, V> {
  const flat = new Map(base);
  for (const [key, value] of own) {
    if (value === GONE) flat.delete(key);
    else flat.set(key, value);
  }
  return flat;
}

/** Edits of a map on their way to a `LayeredMap`. */
export class MapDraft<K, V> {
  constructor(
    private readonly base: ReadonlyMap<K, V>,
    private readonly own: Map<K, V | typeof GONE>,
    private size: number,
  ) {}

  get(key: K): V | undefined {
    return readThrough(this.own, this.base, key);
  }

  has(key: K): boolean {
    return holdsThrough(this.own, this.base, key);
  }

  set(key: K, value: V): this {
    if (!this.has(key)) this.size += 1;
    this.own.set(key, value);
    return this;
  }

  delete(key: K): void {
    if (!this.has(key)) return;
    this.size -= 1;
    // A key the base never held needs no mark to hide it.
    if (this.base.has(key)) this.own.set(key, GONE);
    else this.own.delete(key);
  }

  done(): ReadonlyMap<K, V> {
    return LayeredMap.of(this.base, this.own, this.size);
  }
}
