import { afterEach, describe, expect, test } from 'vitest';
import { NO_HOST_TEXT, dialog, errorText, event, invoke, isDesktopHost, opener, updater } from './host';
import { createFakeHost } from './testing/fakeHost';

afterEach(() => {
  delete (globalThis as { __ZELVORA__?: unknown }).__ZELVORA__;
});

describe('isDesktopHost', () => {
  test.each<[string, unknown, boolean]>([
    ['no injected object', undefined, false],
    ['an object without invoke', { event: {} }, false],
    ['an invoke that is not a function', { invoke: 'x' }, false],
    ['the host bridge', createFakeHost().bridge, true],
  ])('%s → %s', (_label, injected, expected) => {
    if (injected !== undefined) (globalThis as { __ZELVORA__?: unknown }).__ZELVORA__ = injected;
    expect(isDesktopHost()).toBe(expected);
  });
});

describe('invoke', () => {
  test('resolves with the value and posts the arguments', async () => {
    const fake = createFakeHost((cmd, args) => ({ cmd, args }));
    fake.install();
    await expect(invoke('get_app_info')).resolves.toEqual({ cmd: 'get_app_info', args: {} });
    await expect(invoke('db_count', { table: 'customers' })).resolves.toEqual({ cmd: 'db_count', args: { table: 'customers' } });
  });

  test.each<[string, () => never, string]>([
    ['a text', () => { throw 'Unknown table: x'; }, 'Unknown table: x'],
    ['an Error', () => { throw new Error('فشل الفتح الخارجي: no handler'); }, 'فشل الفتح الخارجي: no handler'],
  ])('rejects with the error text when the command fails with %s', async (_label, fail, text) => {
    createFakeHost(fail).install();
    await expect(invoke('open_external', { path: 'x' })).rejects.toBe(text);
  });

  test('a bridge that throws at once still answers a rejected promise with text', async () => {
    (globalThis as { __ZELVORA__?: unknown }).__ZELVORA__ = {
      invoke: () => {
        throw new TypeError('boom');
      },
    };
    await expect(invoke('x')).rejects.toBe('boom');
  });

  test('without the host it rejects with a clear text', async () => {
    await expect(invoke('get_app_info')).rejects.toBe(NO_HOST_TEXT);
  });
});

describe('services', () => {
  test('event.listen delivers events until unlistened', async () => {
    const fake = createFakeHost();
    fake.install();
    const seen: unknown[] = [];
    const unlisten = await event.listen('app-close-requested', (received) => seen.push(received));
    fake.emit('app-close-requested', 1);
    unlisten();
    fake.emit('app-close-requested', 2);
    expect(seen).toEqual([{ event: 'app-close-requested', id: 1, payload: 1 }]);
    expect(fake.listenerCount('app-close-requested')).toBe(0);
  });

  test('a bridge whose listen answers the unlisten function directly works too', async () => {
    let removed = false;
    const fake = createFakeHost();
    fake.bridge.event.listen = () => () => {
      removed = true;
    };
    fake.install();
    (await event.listen('x', () => {}))();
    expect(removed).toBe(true);
  });

  test('dialogs, opener and updater reach the host', async () => {
    const fake = createFakeHost();
    fake.install();
    fake.dialogAnswers.save = '/tmp/zelvora_backup_2026-03-05.json';
    fake.dialogAnswers.ask = true;
    await expect(dialog.save({ title: 't', defaultPath: 'a.json', filters: [{ name: 'JSON', extensions: ['json'] }] })).resolves.toBe(
      '/tmp/zelvora_backup_2026-03-05.json',
    );
    await expect(dialog.ask('؟')).resolves.toBe(true);
    await opener.openUrl('https://example.invalid/');
    expect(fake.openedUrls).toEqual(['https://example.invalid/']);
    await expect(updater.check()).resolves.toBeNull();
  });

  test('outside the host every service rejects with the same text', async () => {
    await expect(event.listen('x', () => {})).rejects.toBe(NO_HOST_TEXT);
    await expect(dialog.open()).rejects.toBe(NO_HOST_TEXT);
  });
});

describe('errorText', () => {
  test.each<[unknown, string]>([
    ['plain', 'plain'],
    [new Error('message'), 'message'],
    [{ message: 'own message' }, 'own message'],
    [{ code: 5 }, '{"code":5}'],
    [undefined, 'undefined'],
    [42, '42'],
  ])('%j → %j', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
