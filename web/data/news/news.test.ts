import { describe, expect, test, vi } from 'vitest';
import type { HostUpdate, UpdateProgressEvent } from '../host';
import { NEWS_FEED_URL, fetchNewsFeed, parseNewsFeed } from './newsFeed';
import { TEXT_UPDATE_NOT_IN_BROWSER, formatFileSize, installUpdate, runUpdateCheck } from './updates';

describe('parseNewsFeed', () => {
  test('reads items in order, fills missing ids by position, drops untitled items, reads unknown tags as news', () => {
    const feed = parseNewsFeed({
      version: '7',
      updated_at: '2025-06-01',
      items: [
        { id: 'a', title: '  عرض خاص  ', tag: 'offer', date: '2025-05-01', body: 'نص', link: 'https://x.example/a' },
        'not an item',
        { title: 'بلا معرف', tag: 'release' },
        { title: '   ' },
        { id: '', title: 'ثالث', tag: 'update', link: '' },
        { id: 7, title: 42 },
      ],
    });
    expect(feed).toEqual({
      version: 7,
      updated_at: '2025-06-01',
      items: [
        { id: 'a', date: '2025-05-01', tag: 'offer', title: 'عرض خاص', body: 'نص', link: 'https://x.example/a' },
        { id: 'item-1', date: '', tag: 'news', title: 'بلا معرف', body: '' },
        { id: 'item-2', date: '', tag: 'update', title: 'ثالث', body: '' },
      ],
    });
    expect(feed!.items[1]).not.toHaveProperty('link');
  });

  test.each([
    ['not an object', 'text'],
    ['a list', [1]],
    ['null', null],
    ['a version that is not a number', { version: 'seven', items: [] }],
    ['no version', { items: [] }],
    ['items that are not a list', { version: 1, items: {} }],
  ])('refuses %s whole', (_label, value) => {
    expect(parseNewsFeed(value)).toBeUndefined();
  });

  test('updated_at that is not text reads as empty', () => {
    expect(parseNewsFeed({ version: 2, updated_at: 5, items: [] })).toEqual({ version: 2, updated_at: '', items: [] });
  });
});

describe('fetchNewsFeed', () => {
  test('asks past the cache with a time query and an abort signal', async () => {
    const fetch = vi.fn(async (_url: string, _init?: RequestInit) => new Response(JSON.stringify({ version: 3, items: [{ title: 'خبر' }] })));
    const feed = await fetchNewsFeed({ fetch: fetch as unknown as typeof globalThis.fetch, now: 1718000000000 });
    expect(feed?.version).toBe(3);
    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe(`${NEWS_FEED_URL}?t=1718000000000`);
    expect(NEWS_FEED_URL).toMatch(/^https:\/\/[^/]+\/latestnews\/news\.json$/);
    expect(init).toMatchObject({ cache: 'no-store' });
    expect(init!.signal).toBeInstanceOf(AbortSignal);
  });

  test.each([
    ['a failed status', async () => new Response('{}', { status: 503 })],
    ['a body that is not JSON', async () => new Response('<html>')],
    ['a network failure', async () => Promise.reject(new TypeError('Failed to fetch'))],
    ['a feed that does not parse', async () => new Response(JSON.stringify({ version: 1 }))],
  ])('answers nothing on %s', async (_label, answer) => {
    expect(await fetchNewsFeed({ fetch: vi.fn(answer) as unknown as typeof globalThis.fetch })).toBeUndefined();
  });

  test('gives up when the server does not answer in time', async () => {
    const hanging = (_url: string, init?: RequestInit) =>
      new Promise<Response>((_resolve, reject) => init!.signal!.addEventListener('abort', () => reject(init!.signal!.reason)));
    const started = Date.now();
    expect(await fetchNewsFeed({ fetch: hanging as typeof globalThis.fetch, timeoutMs: 30 })).toBeUndefined();
    expect(Date.now() - started).toBeLessThan(5000);
  });
});

function hostUpdate(fields: Partial<HostUpdate>, events: UpdateProgressEvent[] = []): HostUpdate {
  return {
    version: '1.4.0',
    async downloadAndInstall(onEvent) {
      for (const event of events) onEvent?.(event);
    },
    ...fields,
  };
}

describe('runUpdateCheck', () => {
  test('outside the desktop host it fails with its reason, without asking', async () => {
    const check = vi.fn();
    expect(await runUpdateCheck({ inDesktopHost: false, check })).toEqual({ kind: 'failed', reason: TEXT_UPDATE_NOT_IN_BROWSER });
    expect(check).not.toHaveBeenCalled();
  });

  test('an offer becomes available with its info and the raw object; missing texts are empty', async () => {
    const update = hostUpdate({ version: '1.4.0', currentVersion: '1.3.0', body: null });
    expect(await runUpdateCheck({ inDesktopHost: true, check: async () => update })).toEqual({
      kind: 'available', info: { version: '1.4.0', current: '1.3.0', notes: '', date: '' }, raw: update,
    });
  });

  test.each([
    [async () => null, { kind: 'up-to-date' }],
    [async () => Promise.reject('Could not fetch a valid release JSON from the remote'), { kind: 'failed', reason: 'Could not fetch a valid release JSON from the remote' }],
    [async () => Promise.reject(new Error('signature mismatch')), { kind: 'failed', reason: 'signature mismatch' }],
  ])('%#: no offer or a failure', async (check, result) => {
    expect(await runUpdateCheck({ inDesktopHost: true, check: check as () => Promise<HostUpdate | null> })).toEqual(result);
  });
});

describe('installUpdate', () => {
  test.each([
    [
      'a known length',
      [{ event: 'Started', data: { contentLength: 3000 } }, { event: 'Progress', data: { chunkLength: 1000 } }, { event: 'Progress', data: { chunkLength: 2000 } }, { event: 'Finished' }],
      [[0, 3000], [1000, 3000], [3000, 3000], [3000, 3000]],
    ],
    [
      'no length: the end is not reported',
      [{ event: 'Started', data: { contentLength: null } }, { event: 'Progress', data: { chunkLength: 500 } }, { event: 'Finished' }],
      [[0, undefined], [500, undefined]],
    ],
    [
      'a chunk without a number adds nothing',
      [{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 'x' } }, { event: 'Progress', data: { chunkLength: 10 } }],
      [[0, undefined], [0, undefined], [10, undefined]],
    ],
  ] as Array<[string, UpdateProgressEvent[], Array<[number, number | undefined]>]>)('%s', async (_label, events, reports) => {
    const seen: Array<[number, number | undefined]> = [];
    await installUpdate(hostUpdate({}, events), (downloaded, total) => seen.push([downloaded, total]));
    expect(seen).toEqual(reports);
  });

  test('a failure reaches the caller', async () => {
    const update = hostUpdate({ downloadAndInstall: async () => Promise.reject('download failed') });
    await expect(installUpdate(update, () => undefined)).rejects.toBe('download failed');
  });
});

describe('formatFileSize', () => {
  test.each([
    [0, '0 بايت'],
    [1023, '1023 بايت'],
    [1024, '1 ك.ب'],
    [1536, '2 ك.ب'],
    [1_048_575, '1024 ك.ب'],
    [1_048_576, '1.0 م.ب'],
    [1_572_864, '1.5 م.ب'],
    [52_428_800, '50.0 م.ب'],
  ])('%d bytes is %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});
