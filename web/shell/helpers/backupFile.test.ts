// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../../data/testing/fakeHost';
import { BACKUP_FILTER_NAME, SAVE_DIALOG_TITLE, backupFileName, saveBackupFile } from './backupFile';

describe('backupFileName', () => {
  const originalTz = process.env.TZ;
  afterEach(() => {
    vi.useRealTimers();
    process.env.TZ = originalTz;
  });

  it.each([
    // Just after local midnight east of UTC: still the previous UTC day.
    ['Asia/Damascus', '2026-03-04T22:30:00Z', 'zelvora_backup_2026-03-04.json'],
    ['Pacific/Kiritimati', '2026-03-04T10:05:00Z', 'zelvora_backup_2026-03-04.json'],
    // Late evening west of UTC: already the next UTC day.
    ['America/New_York', '2026-03-05T03:00:00Z', 'zelvora_backup_2026-03-05.json'],
    ['UTC', '2026-12-31T23:59:59.999Z', 'zelvora_backup_2026-12-31.json'],
    ['UTC', '2027-01-01T00:00:00Z', 'zelvora_backup_2027-01-01.json'],
  ])('in %s at %s suggests %s', (tz, instant, expected) => {
    process.env.TZ = tz;
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(instant));
    if (tz === 'Asia/Damascus') expect(new Date().getDate()).toBe(5); // the local calendar has moved on
    expect(backupFileName()).toBe(expected);
  });
});

describe('saveBackupFile inside the desktop host', () => {
  let host: FakeHost;
  let saveOptions: unknown[];

  beforeEach(() => {
    host = createFakeHost(() => null);
    saveOptions = [];
    const save = host.bridge.dialog.save;
    host.bridge.dialog.save = (options) => {
      saveOptions.push(options);
      return save(options);
    };
    host.install();
  });
  afterEach(() => host.uninstall());

  it('asks for a file with the backup title and filter, then writes the text there', async () => {
    host.dialogAnswers.save = '/home/u/zelvora_backup_2026-03-05.json';
    const result = await saveBackupFile('{"appName":"Zelvora"}', 'zelvora_backup_2026-03-05.json');
    expect(result).toEqual({ status: 'saved', path: '/home/u/zelvora_backup_2026-03-05.json' });
    expect(saveOptions).toEqual([
      {
        title: SAVE_DIALOG_TITLE,
        defaultPath: 'zelvora_backup_2026-03-05.json',
        filters: [{ name: BACKUP_FILTER_NAME, extensions: ['json'] }],
      },
    ]);
    expect(host.calls).toEqual([
      { cmd: 'save_text_file', args: { path: '/home/u/zelvora_backup_2026-03-05.json', content: '{"appName":"Zelvora"}' } },
    ]);
  });

  it('answers cancelled and writes nothing when no file is chosen', async () => {
    host.dialogAnswers.save = null;
    expect(await saveBackupFile('{}', 'x.json')).toEqual({ status: 'cancelled' });
    expect(host.calls).toEqual([]);
  });

  it('fails with the host error when the file cannot be written', async () => {
    host.dialogAnswers.save = '/read-only/x.json';
    host.answer(() => {
      throw 'Failed to write file: Permission denied';
    });
    await expect(saveBackupFile('{}', 'x.json')).rejects.toBe('Failed to write file: Permission denied');
  });

  it('fails when the dialog service fails', async () => {
    host.bridge.dialog.save = () => Promise.reject('dialog unavailable');
    await expect(saveBackupFile('{}', 'x.json')).rejects.toBe('dialog unavailable');
  });
});

describe('saveBackupFile in a plain browser', () => {
  afterEach(() => vi.restoreAllMocks());

  it('downloads the text under the suggested name and never answers a path', async () => {
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return 'blob:zelvora/1';
    });
    URL.revokeObjectURL = vi.fn();
    const clicked: { href: string; download: string; attached: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download, attached: this.isConnected });
    });

    const result = await saveBackupFile('{"a":1}', 'zelvora_backup_2026-03-05.json');

    expect(result).toEqual({ status: 'saved' });
    expect(clicked).toEqual([{ href: 'blob:zelvora/1', download: 'zelvora_backup_2026-03-05.json', attached: true }]);
    expect(blobs[0]?.type).toBe('application/json');
    expect(await blobs[0]?.text()).toBe('{"a":1}');
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:zelvora/1');
    expect(document.querySelectorAll('a').length).toBe(0);
  });
});
