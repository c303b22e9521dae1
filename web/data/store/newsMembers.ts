// The store's news and update members. Automatic fetches and checks happen at
// most once per six hours, counted from times kept in application settings, so
// the limit holds across restarts. Nothing here fails towards its caller.
import { isTrue } from '../types';
import { NEWS_FETCH_INTERVAL_MS, UPDATE_CHECK_INTERVAL_MS, parseNewsFeed } from '../news/newsFeed';
import type { NewsFeed, UpdateCheckOutcome, UpdateCheckResult } from '../news/types';
import type { StorageAdapter } from '../storage/adapter';
import type { AppOperations, AppState } from './appContext';
import { oneAtATime } from './oneAtATime';

export const SETTING_NEWS_CACHE = 'news_cache';
export const SETTING_NEWS_SEEN_VERSION = 'news_seen_version';
export const SETTING_NEWS_LAST_FETCH = 'news_last_fetch';
export const SETTING_UPDATE_LAST_CHECK = 'update_last_check';
export const SETTING_UPDATE_DISMISSED_VERSION = 'update_dismissed_version';

export interface NewsContext {
  adapter: StorageAdapter;
  getState(): AppState;
  setState(patch: Partial<AppState>): void;
  inDesktopHost: boolean;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  fetchNewsFeed(): Promise<NewsFeed | undefined>;
  runUpdateCheck(): Promise<UpdateCheckResult>;
}

export type NewsMembers = Pick<
  AppOperations,
  | 'loadNewsCache'
  | 'fetchNews'
  | 'openNews'
  | 'markNewsRead'
  | 'closeNews'
  | 'detectRuntime'
  | 'checkForUpdates'
  | 'openUpdate'
  | 'closeUpdate'
  | 'dismissUpdate'
>;

/** True when the stored time is less than `interval` ago. A time in the future (clock set back) is not recent. */
export function isRecent(storedMs: number, interval: number, now: number): boolean {
  return storedMs <= now && now - storedMs < interval;
}

export function createNewsMembers(ctx: NewsContext): NewsMembers {
  const { adapter } = ctx;

  async function readSetting(key: string): Promise<string | null> {
    try {
      return await adapter.getSetting(key);
    } catch {
      return null;
    }
  }

  async function writeSetting(key: string, value: string): Promise<void> {
    try {
      await adapter.setSetting(key, value);
    } catch {
      // settings that cannot be written are not worth a failure here
    }
  }

  async function readNumber(key: string): Promise<number> {
    const value = Number(await readSetting(key));
    return Number.isFinite(value) ? value : 0;
  }

  async function readCachedFeed(): Promise<NewsFeed | undefined> {
    const text = await readSetting(SETTING_NEWS_CACHE);
    if (!text) return undefined;
    try {
      return parseNewsFeed(JSON.parse(text));
    } catch {
      return undefined;
    }
  }

  async function showFeed(feed: NewsFeed): Promise<void> {
    const seen = await readNumber(SETTING_NEWS_SEEN_VERSION);
    ctx.setState({ newsItems: feed.items, newsUpdatedAt: feed.updated_at, newsUnread: feed.version > seen });
  }

  async function loadNewsCache(): Promise<void> {
    try {
      const feed = await readCachedFeed();
      if (feed) await showFeed(feed);
    } catch {
      // the cached news stays as it was
    }
  }

  // One fetch at a time: a second unforced call then finds the first one's time and waits its turn out.
  const fetchNews = oneAtATime((force: boolean = false) => fetchNewsNow(force));

  async function fetchNewsNow(force: boolean): Promise<boolean> {
    try {
      const now = Date.now();
      if (!force && isRecent(await readNumber(SETTING_NEWS_LAST_FETCH), NEWS_FETCH_INTERVAL_MS, now)) return false;
      const feed = await ctx.fetchNewsFeed();
      // Every attempt counts, so a server that is down is asked again only after the interval.
      await writeSetting(SETTING_NEWS_LAST_FETCH, String(Date.now()));
      if (!feed) return false;
      await writeSetting(SETTING_NEWS_CACHE, JSON.stringify(feed));
      await showFeed(feed);
      return true;
    } catch {
      return false;
    }
  }

  async function markNewsRead(): Promise<void> {
    try {
      const feed = await readCachedFeed();
      if (feed) await writeSetting(SETTING_NEWS_SEEN_VERSION, String(feed.version));
    } finally {
      ctx.setState({ newsUnread: false });
    }
  }

  function openNews(): void {
    ctx.setState({ newsOpen: true });
    void markNewsRead().catch(() => undefined);
    void fetchNews().catch(() => undefined);
  }

  function closeNews(): void {
    ctx.setState({ newsOpen: false });
  }

  async function detectRuntime(): Promise<void> {
    if (!ctx.inDesktopHost) return;
    try {
      const info = (await ctx.invoke('get_app_info')) as { is_portable?: unknown; version?: unknown } | null;
      const patch: Partial<AppState> = { isPortable: isTrue(info?.is_portable) };
      if (typeof info?.version === 'string' && info.version !== '') patch.appVersion = info.version;
      ctx.setState(patch);
    } catch {
      // keeps the defaults
    }
  }

  const checkForUpdates = oneAtATime((force: boolean = false) => checkNow(force));

  async function checkNow(force: boolean): Promise<UpdateCheckOutcome> {
    if (!ctx.inDesktopHost) return 'failed';
    try {
      if (!force && isRecent(await readNumber(SETTING_UPDATE_LAST_CHECK), UPDATE_CHECK_INTERVAL_MS, Date.now())) {
        return 'skipped';
      }
      const result = await ctx.runUpdateCheck();
      if (result.kind === 'available') {
        await writeSetting(SETTING_UPDATE_LAST_CHECK, String(Date.now()));
        const dismissed = (await readSetting(SETTING_UPDATE_DISMISSED_VERSION)) ?? '';
        ctx.setState({ updateAvailable: result.info, updateRaw: result.raw, updateDismissedVersion: dismissed });
        return 'available';
      }
      if (result.kind === 'up-to-date') {
        await writeSetting(SETTING_UPDATE_LAST_CHECK, String(Date.now()));
        ctx.setState({ updateAvailable: null, updateRaw: null });
        return 'up-to-date';
      }
      // Not recorded, so the next start asks again.
      return 'failed';
    } catch {
      return 'failed';
    }
  }

  function openUpdate(): void {
    ctx.setState({ updateOpen: true });
  }

  function closeUpdate(): void {
    ctx.setState({ updateOpen: false });
  }

  async function dismissUpdate(): Promise<void> {
    const offered = ctx.getState().updateAvailable;
    if (!offered) return;
    ctx.setState({ updateDismissedVersion: offered.version });
    await writeSetting(SETTING_UPDATE_DISMISSED_VERSION, offered.version);
  }

  return {
    loadNewsCache,
    fetchNews,
    openNews,
    markNewsRead,
    closeNews,
    detectRuntime,
    checkForUpdates,
    openUpdate,
    closeUpdate,
    dismissUpdate,
  };
}
