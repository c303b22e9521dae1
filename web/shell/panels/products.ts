// The maker's product list: the feed's shape, how a feed document is accepted,
// when a stored copy is too old, and the small display rules of the panel.
import { MAKER_SITE_URL } from '../../data/news/newsFeed';

export { MAKER_SITE_URL };
export const PRODUCTS_FEED_URL = `${MAKER_SITE_URL}/ourproducts/products.json`;
export const PRODUCTS_PAGE_URL = `${MAKER_SITE_URL}/ourproducts/`;
export const CURRENT_PRODUCT_NAME = 'Zelvora';
export const PRODUCTS_MAX_AGE_MS = 21_600_000;
export const PRODUCTS_FETCH_TIMEOUT_MS = 8_000;
export const MAX_PRODUCTS = 30;
export const PRODUCT_BADGES = ['new', 'coming', 'featured'] as const;
export type ProductBadge = (typeof PRODUCT_BADGES)[number];

export const PRODUCT_BADGE_LABELS: Record<ProductBadge, string> = {
  new: 'جديد',
  coming: 'قريباً',
  featured: '★ مميز',
};

export interface ProductEntry {
  id: string;
  nameAr: string;
  nameEn: string;
  desc: string;
  icon?: string;
  image?: string;
  url?: string;
  badge?: ProductBadge;
}

export interface ProductsManifest {
  version: number;
  updatedAt?: string;
  products: ProductEntry[];
}

export type ProductsListing =
  | { kind: 'live' | 'cache'; products: ProductEntry[]; fetchedAt: string; updatedAt?: string }
  | { kind: 'shipped'; products: ProductEntry[] };

/** Text that starts with "http://" or "https://", in any letter case: the only links the page opens or loads. */
export function isWebLink(value: unknown): value is string {
  return typeof value === 'string' && /^https?:\/\//i.test(value);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function trimmedText(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

const BADGE_SET: ReadonlySet<string> = new Set(PRODUCT_BADGES);

function toEntry(raw: Record<string, unknown>): ProductEntry | undefined {
  const nameAr = trimmedText(raw.nameAr);
  const nameEn = trimmedText(raw.nameEn);
  if (!nameAr || !nameEn) return undefined;
  const entry: ProductEntry = {
    id: trimmedText(raw.id) || nameEn.toLowerCase().replace(/\s+/g, '-'),
    nameAr,
    nameEn,
    desc: typeof raw.desc === 'string' ? raw.desc : '',
  };
  const icon = trimmedText(raw.icon);
  if (icon) entry.icon = icon;
  if (isWebLink(raw.image)) entry.image = raw.image;
  if (isWebLink(raw.url)) entry.url = raw.url;
  if (typeof raw.badge === 'string' && BADGE_SET.has(raw.badge)) entry.badge = raw.badge as ProductBadge;
  return entry;
}

/** A parsed feed document as a manifest of at most 30 products, or undefined when nothing in it is usable. */
export function parseProductsManifest(value: unknown): ProductsManifest | undefined {
  if (!isObject(value) || !Array.isArray(value.products)) return undefined;
  const products: ProductEntry[] = [];
  for (const raw of value.products) {
    if (products.length >= MAX_PRODUCTS) break;
    if (!isObject(raw)) continue;
    const entry = toEntry(raw);
    if (entry) products.push(entry);
  }
  if (products.length === 0) return undefined;
  const manifest: ProductsManifest = { version: typeof value.version === 'number' ? value.version : 1, products };
  if (typeof value.updatedAt === 'string') manifest.updatedAt = value.updatedAt;
  return manifest;
}

/**
 * True when the stored list should be fetched again: no time, an unreadable one,
 * more than six hours ago, or a time ahead of the clock (set back since), which would
 * otherwise hold the list for as long as the clock is behind.
 */
export function isProductsCacheStale(fetchedAt: string | null | undefined, now: number = Date.now()): boolean {
  if (!fetchedAt) return true;
  const at = Date.parse(fetchedAt);
  if (Number.isNaN(at)) return true;
  return at > now || now - at > PRODUCTS_MAX_AGE_MS;
}

export function isCurrentProduct(nameEn: string): boolean {
  const name = nameEn.trim().toLowerCase();
  return name !== '' && name.startsWith(CURRENT_PRODUCT_NAME.toLowerCase());
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** Day-month-year of an ISO text in local time; the text itself when it is not a date. */
export function formatProductsDate(iso: string | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return `${twoDigits(date.getDate())}-${twoDigits(date.getMonth() + 1)}-${date.getFullYear()}`;
}
