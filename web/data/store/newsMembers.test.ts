import { afterEach, describe, expect, test, vi } from 'vitest';
import type { HostUpdate } from '../host';
import type { NewsFeed, UpdateCheckResult } from '../news/types';
import { freezeDateEachTest } from '../testing/clock';
import { storeHarness, type StoreHarness } from '../testing/storeHarness';
import type { DbRow } from '../types';

const NOW = new Date('2025-06-10T12:00:00.000Z').getTime();
const HOUR = 3_600_000;

freezeDateEachTest(NOW);
afterEach(() => {
  vi.restoreAllMocks();
});

function feed(version: number, titles: string[] = ['خبر']): NewsFeed {
  return { version, updated_at: '2025-06-01', items: titles.map((title, i) => ({ id: `n${i}`, date: '', tag: 'news', title, body: '' })) };
}

function settings(values: Record<string, string>): DbRow[] {
  return Object.entries(values).map(([key, value]) => ({ key, value, updated_at: '2025-01-01 00:00:00' }));
}

/** `fetched` null: the fetch finds no feed. */
function harness(values: Record<string, string> = {}, fetched: NewsFeed | null = feed(4)): StoreHarness {
  return storeHarness({ applicationSettings: settings(values) }, { fetchNewsFeed: vi.fn(async () => fetched ?? undefined) });
}

const setting = async (h: StoreHarness, key: string) => h.adapter.getSetting(key);

describe('news', () => {
  test('loadNewsCache: seen 3 and a cached feed of version 4 is unread; opening the panel stores 4 and clears it', async () => {
    const h = harness({ news_cache: JSON.stringify(feed(4, ['أ', 'ب'])), news_seen_version: '3', news_last_fetch: String(NOW - HOUR) });
    await h.ops.loadNewsCache();
    expect(h.store.getState()).toMatchObject({ newsUnread: true, newsUpdatedAt: '2025-06-01' });
    expect(h.store.getState().newsItems.map((i) => i.title)).toEqual(['أ', 'ب']);

    h.ops.openNews();
    expect(h.store.getState().newsOpen).toBe(true);
    await vi.waitFor(async () => expect(await setting(h, 'news_seen_version')).toBe('4'));
    expect(h.store.getState().newsUnread).toBe(false);
    h.ops.closeNews();
    expect(h.store.getState().newsOpen).toBe(false);
  });

  test.each([
    ['no cache', {}],
    ['a cache that is not JSON', { news_cache: '{oops' }],
    ['a cache that is not a feed', { news_cache: '{"items":[]}' }],
  ])('loadNewsCache with %s changes nothing', async (_label, values) => {
    const h = harness(values);
    const before = h.store.getState();
    await h.ops.loadNewsCache();
    expect(h.store.getState()).toBe(before);
  });

  test('a feed seen at its own version is not unread; an absent seen version counts as 0', async () => {
    const h = harness({ news_cache: JSON.stringify(feed(4)), news_seen_version: '4' });
    await h.ops.loadNewsCache();
    expect(h.store.getState().newsUnread).toBe(false);
    const fresh = harness({ news_cache: JSON.stringify(feed(1)) });
    await fresh.ops.loadNewsCache();
    expect(fresh.store.getState().newsUnread).toBe(true);
  });

  test('two unforced fetches within six hours fetch once; a forced one always fetches', async () => {
    const h = harness();
    expect(await h.ops.fetchNews()).toBe(true);
    vi.setSystemTime(NOW + 5 * HOUR);
    expect(await h.ops.fetchNews()).toBe(false);
    expect(h.deps.fetchNewsFeed).toHaveBeenCalledTimes(1);
    expect(await h.ops.fetchNews(true)).toBe(true);
    expect(h.deps.fetchNewsFeed).toHaveBeenCalledTimes(2);
    vi.setSystemTime(NOW + 11 * HOUR + 1);
    expect(await h.ops.fetchNews()).toBe(true);
    expect(h.deps.fetchNewsFeed).toHaveBeenCalledTimes(3);
  });

  test('unforced fetches started together fetch once', async () => {
    const h = harness();
    const answers = await Promise.all([h.ops.fetchNews(), h.ops.fetchNews(), h.ops.fetchNews()]);
    expect(answers).toEqual([true, false, false]);
    expect(h.deps.fetchNewsFeed).toHaveBeenCalledTimes(1);
  });

  test('a stored feed is cached, shown and marked unread against the seen version', async () => {
    const h = harness({ news_seen_version: '2' }, feed(5, ['جديد']));
    expect(await h.ops.fetchNews()).toBe(true);
    expect(JSON.parse((await setting(h, 'news_cache'))!)).toEqual(feed(5, ['جديد']));
    expect(await setting(h, 'news_last_fetch')).toBe(String(NOW));
    expect(h.store.getState()).toMatchObject({ newsUnread: true, newsItems: [{ title: 'جديد' }] });
  });

  test('a failed fetch still moves news_last_fetch and leaves the cached news in place', async () => {
    const h = harness({ news_cache: JSON.stringify(feed(2)), news_last_fetch: String(NOW - 7 * HOUR) }, null);
    await h.ops.loadNewsCache();
    const shown = h.store.getState().newsItems;
    expect(await h.ops.fetchNews()).toBe(false);
    expect(await setting(h, 'news_last_fetch')).toBe(String(NOW));
    expect(h.store.getState().newsItems).toBe(shown);
    vi.setSystemTime(NOW + 5 * HOUR);
    expect(await h.ops.fetchNews()).toBe(false);
    expect(h.deps.fetchNewsFeed).toHaveBeenCalledTimes(1);
  });

  test('a last fetch time in the future (clock set back) does not hold fetches off', async () => {
    const h = harness({ news_last_fetch: String(NOW + 400 * 24 * HOUR) });
    expect(await h.ops.fetchNews()).toBe(true);
  });

  test('settings that cannot be read or written never make a member fail', async () => {
    const h = harness({ news_cache: JSON.stringify(feed(4)) });
    h.adapter.failWhen({ collection: 'applicationSettings' }, 'database is locked');
    await expect(h.ops.loadNewsCache()).resolves.toBeUndefined();
    await expect(h.ops.fetchNews()).resolves.toBe(true);
    await expect(h.ops.markNewsRead()).resolves.toBeUndefined();
    expect(h.store.getState().newsUnread).toBe(false);
  });
});

function offer(version = '1.4.0'): UpdateCheckResult {
  const raw: HostUpdate = { version, currentVersion: '1.3.0', downloadAndInstall: async () => undefined };
  return { kind: 'available', info: { version, current: '1.3.0', notes: 'إصلاحات', date: '2025-06-01' }, raw };
}

function updates(result: UpdateCheckResult, values: Record<string, string> = {}, inDesktopHost = true): StoreHarness {
  return storeHarness({ applicationSettings: settings(values) }, { inDesktopHost, runUpdateCheck: vi.fn(async () => result) });
}

describe('updates', () => {
  test('an offer is kept with the dismissed version read back; the check time is stored', async () => {
    const result = offer();
    const h = updates(result, { update_dismissed_version: '1.3.5' });
    expect(await h.ops.checkForUpdates()).toBe('available');
    expect(h.store.getState()).toMatchObject({
      updateAvailable: { version: '1.4.0', current: '1.3.0', notes: 'إصلاحات', date: '2025-06-01' },
      updateDismissedVersion: '1.3.5',
    });
    expect(h.store.getState().updateRaw).toBe((result as { raw: HostUpdate }).raw);
    expect(await setting(h, 'update_last_check')).toBe(String(NOW));
  });

  test('an unforced check within six hours of the last answered one is skipped without asking', async () => {
    const h = updates({ kind: 'up-to-date' }, { update_last_check: String(NOW - 5 * HOUR) });
    expect(await h.ops.checkForUpdates()).toBe('skipped');
    expect(h.deps.runUpdateCheck).not.toHaveBeenCalled();
    expect(await h.ops.checkForUpdates(true)).toBe('up-to-date');
    expect(h.deps.runUpdateCheck).toHaveBeenCalledTimes(1);
  });

  test('up to date clears an earlier offer', async () => {
    const h = updates(offer());
    await h.ops.checkForUpdates();
    h.deps.runUpdateCheck = vi.fn(async () => ({ kind: 'up-to-date' }) as const);
    expect(await h.ops.checkForUpdates(true)).toBe('up-to-date');
    expect(h.store.getState()).toMatchObject({ updateAvailable: null, updateRaw: null });
  });

  test('a failed check answers failed and does not move update_last_check', async () => {
    const h = updates({ kind: 'failed', reason: 'offline' }, { update_last_check: String(NOW - 7 * HOUR) });
    expect(await h.ops.checkForUpdates()).toBe('failed');
    expect(await setting(h, 'update_last_check')).toBe(String(NOW - 7 * HOUR));
  });

  test('outside the desktop host the check fails without asking', async () => {
    const h = updates(offer(), {}, false);
    expect(await h.ops.checkForUpdates(true)).toBe('failed');
    expect(h.deps.runUpdateCheck).not.toHaveBeenCalled();
  });

  test('a check that throws answers failed', async () => {
    const h = storeHarness({}, { runUpdateCheck: vi.fn(async () => Promise.reject(new Error('boom'))) });
    expect(await h.ops.checkForUpdates(true)).toBe('failed');
  });

  test('dismissUpdate stores the offered version; without an offer it does nothing', async () => {
    const h = updates(offer('2.0.0'));
    await h.ops.dismissUpdate();
    expect(await setting(h, 'update_dismissed_version')).toBeNull();
    await h.ops.checkForUpdates();
    await h.ops.dismissUpdate();
    expect(await setting(h, 'update_dismissed_version')).toBe('2.0.0');
    expect(h.store.getState().updateDismissedVersion).toBe('2.0.0');
  });

  test('openUpdate and closeUpdate switch the dialog flag', () => {
    const h = updates(offer());
    h.ops.openUpdate();
    expect(h.store.getState().updateOpen).toBe(true);
    h.ops.closeUpdate();
    expect(h.store.getState().updateOpen).toBe(false);
  });
});

describe('detectRuntime', () => {
  test.each([
    [{ is_portable: true, version: '1.2.0' }, { isPortable: true, appVersion: '1.2.0' }],
    [{ db_path: '/x' }, { isPortable: false, appVersion: '1.0.0' }],
  ])('inside the desktop host reads get_app_info %j', async (info, expected) => {
    const h = storeHarness({}, { invoke: vi.fn(async () => info) });
    await h.ops.detectRuntime();
    expect(h.deps.invoke).toHaveBeenCalledWith('get_app_info', undefined);
    expect(h.store.getState()).toMatchObject(expected);
  });

  test('outside the host, or when the command fails, nothing changes', async () => {
    const browser = storeHarness({}, { inDesktopHost: false });
    await browser.ops.detectRuntime();
    expect(browser.deps.invoke).not.toHaveBeenCalled();
    const failing = storeHarness({}, { invoke: vi.fn(async () => Promise.reject('no')) });
    const before = failing.store.getState();
    await failing.ops.detectRuntime();
    expect(failing.store.getState()).toBe(before);
  });
});
