import { describe, expect, test } from 'vitest';
import { LayeredMap } from './layeredMap';

/** A small seeded generator, so a failing case can be run again. */
function random(seed: number) {
  let state = seed;
  return (below: number) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % below;
  };
}

const sorted = (map: ReadonlyMap<number, string>) => JSON.stringify([...map].sort(([a], [b]) => a - b));

describe('a map edited over many generations answers as a plain map edited alike', () => {
  test.each([
    ['a few edits at a time over a large map', 1, 1000, 3],
    ['many edits at a time, folded often', 2, 200, 60],
    ['a small map emptied and filled again', 3, 20, 8],
  ])('%s', (_name, seed, size, editsPerGeneration) => {
    const next = random(seed);
    const keyRange = size * 2;
    let plain = new Map(Array.from({ length: size }, (_, i) => [i * 2, `v${i}`] as [number, string]));
    let layered: ReadonlyMap<number, string> = new Map(plain);
    for (let generation = 0; generation < 150; generation++) {
      const before = layered;
      const plainBefore = plain;
      const draft = LayeredMap.editOf(layered);
      plain = new Map(plain);
      for (let n = 0; n < editsPerGeneration; n++) {
        const key = next(keyRange);
        if (next(3) === 0) {
          draft.delete(key);
          plain.delete(key);
        } else {
          draft.set(key, `g${generation}-${n}`);
          plain.set(key, `g${generation}-${n}`);
        }
        expect(draft.get(key)).toBe(plain.get(key));
      }
      layered = draft.done();
      expect(layered.size).toBe(plain.size);
      for (let key = 0; key < keyRange; key += 1 + next(40)) {
        expect([layered.get(key), layered.has(key)]).toEqual([plain.get(key), plain.has(key)]);
      }
      expect(sorted(layered)).toBe(sorted(plain));
      // The earlier map is left as it was.
      for (let key = 0; key < keyRange; key++) {
        if (before.get(key) !== plainBefore.get(key) || before.has(key) !== plainBefore.has(key)) expect([key, before.get(key)]).toEqual([key, plainBefore.get(key)]);
      }
      expect(before.size).toBe(plainBefore.size);
    }
  });

  test('a key set to undefined is held, not read through to the base', () => {
    const draft = LayeredMap.editOf(new Map<string, string | undefined>([['a', 'x']]));
    draft.set('a', undefined);
    const map = draft.done();
    expect([map.get('a'), map.has('a'), map.size]).toEqual([undefined, true, 1]);
  });

  test('iteration keeps the base order and puts new keys after it', () => {
    const draft = LayeredMap.editOf(new Map([['a', 1], ['b', 2], ['c', 3]]));
    draft.set('d', 4);
    draft.delete('a');
    draft.set('b', 20);
    const map = draft.done();
    expect([...map.keys()]).toEqual(['b', 'c', 'd']);
    const seen: Array<[string, number]> = [];
    map.forEach((value, key, whole) => {
      expect(whole).toBe(map);
      seen.push([key, value]);
    });
    expect(seen).toEqual([['b', 20], ['c', 3], ['d', 4]]);
  });
});
