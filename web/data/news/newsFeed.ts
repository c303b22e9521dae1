// The maker's news feed: where it lives, how it is read and how it is fetched.
import { NEWS_TAGS, type NewsTag } from '../types';
import type { NewsFeed, NewsItem } from './types';

const DEFAULT_MAKER_HOST = 'norvixlabs.com';

// A build may point the page at another server with VITE_MAKER_HOST (a host name, optionally with a port).
function makerHost(): string {
  const configured = (import.meta.env?.VITE_MAKER_HOST as string | undefined)?.trim();
  return configured && /^[A-Za-z0-9.-]+(:\d+)?$/.test(configured) ? configured : DEFAULT_MAKER_HOST;
}

export const MAKER_SITE_URL = `https://${makerHost()}`;
export const NEWS_FEED_URL = `${MAKER_SITE_URL}/latestnews/news.json`;
export const NEWS_PAGE_URL = `${MAKER_SITE_URL}/latestnews/`;
export const PRODUCT_PAGE_URL = `${MAKER_SITE_URL}/zelvora/`;

/** Automatic news fetches and update checks: at most one per six hours. */
export const NEWS_FETCH_INTERVAL_MS = 21_600_000;
export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;

/** A feed request that has not answered by then is abandoned. */
export const NEWS_FETCH_TIMEOUT_MS = 15_000;

const NEWS_TAG_SET: ReadonlySet<string> = new Set(NEWS_TAGS);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** A parsed JSON value as a feed, or undefined when it is not one. Items without a title are dropped. */
export function parseNewsFeed(value: unknown): NewsFeed | undefined {
  if (!isObject(value)) return undefined;
  const version = Number(value.version);
  if (!Number.isFinite(version) || !Array.isArray(value.items)) return undefined;

  const items: NewsItem[] = [];
  for (const raw of value.items) {
    if (!isObject(raw)) continue;
    const title = typeof raw.title === 'string' ? raw.title.trim() : '';
    if (title === '') continue;
    const item: NewsItem = {
      id: nonEmptyText(raw.id) ?? `item-${items.length}`,
      date: typeof raw.date === 'string' ? raw.date : '',
      tag: typeof raw.tag === 'string' && NEWS_TAG_SET.has(raw.tag) ? (raw.tag as NewsTag) : 'news',
      title,
      body: typeof raw.body === 'string' ? raw.body : '',
    };
    const link = nonEmptyText(raw.link);
    if (link !== undefined) item.link = link;
    items.push(item);
  }
  return { version, updated_at: typeof value.updated_at === 'string' ? value.updated_at : '', items };
}

/** An abort signal that fires after `ms`. */
export function timeoutSignal(ms: number): AbortSignal {
  if (typeof AbortSignal.timeout === 'function') return AbortSignal.timeout(ms);
  const controller = new AbortController();
  setTimeout(() => controller.abort(new Error(`timed out after ${ms} ms`)), ms);
  return controller.signal;
}

export interface FetchFeedOptions {
  fetch?: typeof globalThis.fetch;
  url?: string;
  timeoutMs?: number;
  now?: number;
}

/** Fetches and reads the feed past every cache; undefined on any failure. */
export async function fetchNewsFeed(options: FetchFeedOptions = {}): Promise<NewsFeed | undefined> {
  const run = options.fetch ?? globalThis.fetch;
  try {
    const url = `${options.url ?? NEWS_FEED_URL}?t=${options.now ?? Date.now()}`;
    const response = await run(url, {
      cache: 'no-store',
      signal: timeoutSignal(options.timeoutMs ?? NEWS_FETCH_TIMEOUT_MS),
    });
    if (!response.ok) return undefined;
    return parseNewsFeed(await response.json());
  } catch {
    return undefined;
  }
}
