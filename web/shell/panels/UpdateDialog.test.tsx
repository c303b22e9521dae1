// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HostUpdate, UpdateProgressEvent } from '../../data/host';
import { installFakeHostEachTest, type FakeHost } from '../../data/testing/fakeHost';
import { recordToasts, stubStore, withStore } from '../testing';
import { UpdateBanner } from './UpdateBanner';
import { UpdateDialog } from './UpdateDialog';

afterEach(cleanup);

const OFFER = { version: '1.4.0', current: '1.3.0', notes: 'أول\nثان', date: '' };

/** An update whose download reports the given events and then waits until `finish` is called. */
function pausedUpdate(events: UpdateProgressEvent[]) {
  let finish: (failure?: unknown) => void = () => {};
  const raw: HostUpdate = {
    version: OFFER.version,
    downloadAndInstall: (onEvent) =>
      new Promise<void>((resolve, reject) => {
        events.forEach((e) => onEvent?.(e));
        finish = (failure) => (failure === undefined ? resolve() : reject(failure));
      }),
  };
  return { raw, finish: (failure?: unknown) => act(async () => finish(failure)) };
}

function show(fields: Record<string, unknown>) {
  const store = stubStore({ updateAvailable: OFFER, updateDismissedVersion: '', appVersion: '1.3.0', closeUpdate: vi.fn(), dismissUpdate: vi.fn(async () => {}), openUpdate: vi.fn(), ...fields });
  render(withStore(store, recordToasts(), <><UpdateBanner /><UpdateDialog /></>));
  return store;
}

const progressText = () => screen.getByTestId('update-progress-text').textContent;
const barWidth = () => (screen.getByTestId('update-progress-bar') as HTMLElement).style.width;

describe('the update dialog', () => {
  let host: FakeHost;
  installFakeHostEachTest((fake) => (host = fake));

  it.each([
    ['a known total', [{ event: 'Started', data: { contentLength: 4096 } }, { event: 'Progress', data: { chunkLength: 1024 } }], '25% (1 ك.ب / 4 ك.ب)', '25%'],
    ['no total: the size only and an empty bar', [{ event: 'Started', data: { contentLength: null } }, { event: 'Progress', data: { chunkLength: 2048 } }], '2 ك.ب', '0%'],
    ['more than the total: at most 100', [{ event: 'Started', data: { contentLength: 1000 } }, { event: 'Progress', data: { chunkLength: 1500 } }], '100% (1 ك.ب / 1000 بايت)', '100%'],
  ] as Array<[string, UpdateProgressEvent[], string, string]>)('shows progress with %s, and cannot be closed meanwhile', async (_label, events, text, width) => {
    const update = pausedUpdate(events);
    const store = show({ updateRaw: update.raw });
    await act(async () => fireEvent.click(screen.getByText('⬇️ تنزيل وتثبيت')));
    expect(progressText()).toBe(text);
    expect(barWidth()).toBe(width);
    expect(screen.queryByTitle('إغلاق')).toBeNull();
    fireEvent.click(screen.getByTestId('update-dialog').parentElement!);
    expect(store.closeUpdate).not.toHaveBeenCalled();
    await update.finish();
    expect(host.calls.map((c) => c.cmd)).toEqual(['restart_app']);
  });

  it('a refused package ends in the error phase with its text; a retry downloads again; closing is allowed again', async () => {
    const first = pausedUpdate([]);
    const store = show({ updateRaw: first.raw });
    await act(async () => fireEvent.click(screen.getByText('⬇️ تنزيل وتثبيت')));
    await first.finish('The update package signature does not verify');
    expect(screen.getByTestId('update-error').textContent).toBe('The update package signature does not verify');
    expect(host.calls).toEqual([]);
    await act(async () => fireEvent.click(screen.getByText('إعادة المحاولة')));
    expect(screen.getByText('جارٍ تنزيل التحديث...')).toBeTruthy();
    await first.finish(new Error('again'));
    fireEvent.click(screen.getByText('إغلاق'));
    expect(store.closeUpdate).toHaveBeenCalledTimes(1);
  });

  it('a failing restart is reported too', async () => {
    host.answer(() => {
      throw 'restart refused';
    });
    const update = pausedUpdate([]);
    show({ updateRaw: update.raw });
    await act(async () => fireEvent.click(screen.getByText('⬇️ تنزيل وتثبيت')));
    await update.finish();
    expect(screen.getByTestId('update-error').textContent).toBe('restart refused');
  });

  it('a portable build offers the download page, never the install', async () => {
    show({ isPortable: true, updateRaw: pausedUpdate([]).raw });
    expect(screen.queryByText('⬇️ تنزيل وتثبيت')).toBeNull();
    await act(async () => fireEvent.click(screen.getByText('🌐 فتح صفحة التنزيل')));
    expect(host.calls).toEqual([{ cmd: 'open_external', args: { path: expect.stringMatching(/^https:\/\/[^/]+\/zelvora\/$/) } }]);
  });

  it('"later" puts the version off and closes; an offer without notes has no notes block', async () => {
    const store = show({ updateRaw: null, updateAvailable: { ...OFFER, notes: '' } });
    expect(screen.queryByText('جديد هذا الإصدار:')).toBeNull();
    await act(async () => fireEvent.click(screen.getAllByText('لاحقاً').at(-1)!));
    expect(store.dismissUpdate).toHaveBeenCalledTimes(1);
    expect(store.closeUpdate).toHaveBeenCalledTimes(1);
  });
});

describe('the update banner', () => {
  it.each([
    ['an offer', OFFER, '', true],
    ['the version put off', OFFER, '1.4.0', false],
    ['another version put off', OFFER, '1.3.9', true],
    ['no offer', null, '', false],
  ])('%s', (_label, offer, dismissed, shown) => {
    show({ updateAvailable: offer, updateDismissedVersion: dismissed, updateOpen: false });
    expect(screen.queryByTestId('update-banner') !== null).toBe(shown);
  });
});
