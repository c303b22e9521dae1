import { describe, expect, test } from 'vitest';
import {
  MAX_PRODUCTS,
  PRODUCTS_MAX_AGE_MS,
  formatProductsDate,
  isCurrentProduct,
  isProductsCacheStale,
  isWebLink,
  parseProductsManifest,
} from './products';

const product = (n: number) => ({ id: `p${n}`, nameAr: `منتج ${n}`, nameEn: `Product ${n}` });

describe('parseProductsManifest', () => {
  test('keeps the known keys of good entries and drops everything else', () => {
    expect(
      parseProductsManifest({
        version: 3,
        updatedAt: '2026-05-01T10:00:00Z',
        extra: true,
        products: [
          { id: '  clinic ', nameAr: ' عيادتي ', nameEn: ' Norvix  Clinic ', desc: '  نص  ', icon: ' 🩺 ', image: 'HTTPS://cdn.example/c.png', url: 'http://x.example/c', badge: 'new', price: 9 },
          { nameAr: 'مخزوني', nameEn: 'Norvix \t Stock  Pro', desc: 7, icon: '  ', image: 'ftp://x.example/s.png', url: 'javascript:alert(1)', badge: 'hot' },
        ],
      }),
    ).toEqual({
      version: 3,
      updatedAt: '2026-05-01T10:00:00Z',
      products: [
        { id: 'clinic', nameAr: 'عيادتي', nameEn: 'Norvix  Clinic', desc: '  نص  ', icon: '🩺', image: 'HTTPS://cdn.example/c.png', url: 'http://x.example/c', badge: 'new' },
        { id: 'norvix-stock-pro', nameAr: 'مخزوني', nameEn: 'Norvix \t Stock  Pro', desc: '' },
      ],
    });
  });

  test.each([
    ['an entry that is not an object', [null, 'x', [product(1)], product(2)], ['p2']],
    ['an entry without nameEn', [{ nameAr: 'أ' }, product(1)], ['p1']],
    ['an entry whose nameAr is blank', [{ nameAr: '  ', nameEn: 'A' }, product(1)], ['p1']],
    ['an entry whose names are not text', [{ nameAr: 1, nameEn: 2 }, product(1)], ['p1']],
    ['an id that is blank falls back to the Latin name', [{ id: '  ', nameAr: 'أ', nameEn: 'Zelvora Plus' }], ['zelvora-plus']],
    ['an id that is not text falls back too', [{ id: 12, nameAr: 'أ', nameEn: 'One' }], ['one']],
  ])('skips or mends %s', (_label, products, ids) => {
    expect(parseProductsManifest({ products })?.products.map((p) => p.id)).toEqual(ids);
  });

  test('stops at 30 accepted entries: skipped entries do not count, later ones are not looked at', () => {
    const products = [{ nameAr: 'بلا اسم لاتيني' }, ...Array.from({ length: 40 }, (_, i) => product(i + 1))];
    const parsed = parseProductsManifest({ products })!;
    expect(parsed.products).toHaveLength(MAX_PRODUCTS);
    expect(parsed.products[0]!.id).toBe('p1');
    expect(parsed.products.at(-1)!.id).toBe('p30');
  });

  test.each([
    ['not an object', 'products'],
    ['a list', [product(1)]],
    ['null', null],
    ['products that are not a list', { products: { a: product(1) } }],
    ['no product acceptable', { products: [{ nameAr: 'أ' }, { nameAr: 'ب', nameEn: ' ' }] }],
    ['an empty list', { products: [] }],
  ])('gives none for %s', (_label, value) => {
    expect(parseProductsManifest(value)).toBeUndefined();
  });

  test.each([
    [{ products: [product(1)] }, 1, undefined],
    [{ version: '4', updatedAt: 20260501, products: [product(1)] }, 1, undefined],
    [{ version: 2.5, updatedAt: 'أمس', products: [product(1)] }, 2.5, 'أمس'],
  ])('version and updatedAt of %j', (value, version, updatedAt) => {
    const parsed = parseProductsManifest(value)!;
    expect(parsed.version).toBe(version);
    expect(parsed.updatedAt).toBe(updatedAt);
  });
});

describe('isWebLink', () => {
  test.each([
    ['https://a.example', true],
    ['HTTP://a.example', true],
    ['HtTpS://a.example/x', true],
    ['ftp://a.example', false],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,AAAA', false],
    [' https://a.example', false],
    ['//a.example', false],
    ['mailto:a@b.example', false],
    [42, false],
    [undefined, false],
  ])('%j is %s', (value, expected) => {
    expect(isWebLink(value)).toBe(expected);
  });
});

describe('isProductsCacheStale', () => {
  const now = Date.parse('2026-06-10T12:00:00Z');
  const ago = (ms: number) => new Date(now - ms).toISOString();
  const hour = 3_600_000;
  test.each([
    ['missing', undefined, true],
    ['empty', '', true],
    ['unreadable', 'أمس', true],
    ['5 hours old', ago(5 * hour), false],
    ['exactly 6 hours old', ago(PRODUCTS_MAX_AGE_MS), false],
    ['6 hours and a millisecond old', ago(PRODUCTS_MAX_AGE_MS + 1), true],
    ['7 hours old', ago(7 * hour), true],
    ['fetched just now', ago(0), false],
    ['ahead of the clock', ago(-hour), true],
  ])('%s: %s', (_label, fetchedAt, stale) => {
    expect(isProductsCacheStale(fetchedAt, now)).toBe(stale);
  });
});

describe('isCurrentProduct', () => {
  test.each([
    ['Zelvora', true],
    ['  zelvora ', true],
    ['ZELVORA Cloud', true],
    ['Norvix Zelvora', false],
    ['Zelv', false],
    ['', false],
    ['   ', false],
  ])('%j is %s', (name, expected) => {
    expect(isCurrentProduct(name)).toBe(expected);
  });
});

describe('formatProductsDate', () => {
  test.each([
    ['', ''],
    [undefined, ''],
    ['أمس', 'أمس'],
    ['2026-03-07T10:00:00', '07-03-2026'],
    ['2026-12-31', '31-12-2026'],
  ])('%j shows %j', (iso, shown) => {
    expect(formatProductsDate(iso)).toBe(shown);
  });
});
