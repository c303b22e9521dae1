// Getting the product list: from the feed, from the copy stored in the data
// folder, or the built-in list. Nothing here fails towards its caller.
import { invoke, isDesktopHost } from '../../data/host';
import { timeoutSignal } from '../../data/news/newsFeed';
import { BUILT_IN_PRODUCTS } from './builtInProducts';
import {
  PRODUCTS_FEED_URL,
  PRODUCTS_FETCH_TIMEOUT_MS,
  parseProductsManifest,
  type ProductsListing,
  type ProductsManifest,
} from './products';

/** How long after the main screen opens the stored list is refreshed. */
export const PRODUCTS_SYNC_DELAY_MS = 4_000;

export interface StoredProducts {
  fetchedAt: string;
  manifest: ProductsManifest;
}

export interface ProductsSources {
  fetch?: typeof globalThis.fetch;
  now?: () => number;
}

export async function fetchProductsManifest(sources: ProductsSources = {}): Promise<ProductsManifest | undefined> {
  const run = sources.fetch ?? globalThis.fetch;
  try {
    const now = (sources.now ?? Date.now)();
    const response = await run(`${PRODUCTS_FEED_URL}?t=${now}`, {
      cache: 'no-store',
      signal: timeoutSignal(PRODUCTS_FETCH_TIMEOUT_MS),
    });
    if (!response.ok) return undefined;
    return parseProductsManifest(await response.json());
  } catch {
    return undefined;
  }
}

/** Reads a stored list's text; undefined when it is not one. */
export function parseStoredProducts(text: unknown): StoredProducts | undefined {
  if (typeof text !== 'string' || text === '') return undefined;
  try {
    const stored = JSON.parse(text) as { fetchedAt?: unknown; manifest?: unknown } | null;
    const manifest = parseProductsManifest(stored?.manifest);
    if (!manifest || typeof stored?.fetchedAt !== 'string') return undefined;
    return { fetchedAt: stored.fetchedAt, manifest };
  } catch {
    return undefined;
  }
}

export async function readProductsCache(): Promise<StoredProducts | undefined> {
  if (!isDesktopHost()) return undefined;
  try {
    return parseStoredProducts(await invoke('load_products_cache'));
  } catch {
    return undefined;
  }
}

export async function writeProductsCache(fetchedAt: string, manifest: ProductsManifest): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await invoke('save_products_cache', { json: JSON.stringify({ fetchedAt, manifest }) });
  } catch {
    // the next sync writes it again
  }
}

export async function loadOfflineProducts(): Promise<ProductsListing> {
  const stored = await readProductsCache();
  if (!stored) return { kind: 'shipped', products: BUILT_IN_PRODUCTS };
  return { kind: 'cache', products: stored.manifest.products, fetchedAt: stored.fetchedAt, updatedAt: stored.manifest.updatedAt };
}

export async function syncProducts(sources: ProductsSources = {}): Promise<ProductsListing | undefined> {
  const manifest = await fetchProductsManifest(sources);
  if (!manifest) return undefined;
  const fetchedAt = new Date((sources.now ?? Date.now)()).toISOString();
  await writeProductsCache(fetchedAt, manifest);
  return { kind: 'live', products: manifest.products, fetchedAt, updatedAt: manifest.updatedAt };
}

/** Refreshes the stored list a few seconds from now, in the background. Answers a function that cancels it. */
export function scheduleProductsSync(): () => void {
  const timer = setTimeout(() => {
    void syncProducts().catch(() => undefined);
  }, PRODUCTS_SYNC_DELAY_MS);
  return () => clearTimeout(timer);
}
