// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostEachTest, type FakeHost } from '../data/testing/fakeHost';
import {
  ExitConfirmDialog,
  TEXT_BACKUP_CREATED,
  TEXT_BACKUP_FAILED,
  TEXT_NOT_EXITED,
  TEXT_BACKUP_SAVED_AT,
  TEXT_EXPORT_CANCELLED,
} from './ExitConfirmDialog';
import { backupFileName } from './helpers/backupFile';
import { recordToasts, stubStore, withStore } from './testing';

const BACKUP = 'إنشاء نسخة احتياطية ثم الخروج';
const EXIT = 'الخروج بدون نسخة احتياطية';
const STAY = 'إلغاء والبقاء في التطبيق';

afterEach(cleanup);

function show({ allowBackup = true, exportBackup = async () => '{"appName":"Zelvora"}' } = {}) {
  const toasts = recordToasts();
  const onClose = vi.fn();
  const store = stubStore({ exportBackup: vi.fn(exportBackup) });
  render(withStore(store, toasts, <ExitConfirmDialog allowBackup={allowBackup} onClose={onClose} />));
  return { toasts: toasts.shown, onClose, store };
}

const buttons = () => screen.getAllByRole('button').map((b) => b.textContent);

describe('inside the desktop host', () => {
  let host: FakeHost;
  installFakeHostEachTest((fake) => (host = fake));
  const commands = () => host.calls.map((c) => c.cmd);

  it('offers backup-then-exit only while logged in', () => {
    show({ allowBackup: false });
    expect(buttons()).toEqual([EXIT, STAY]);
    cleanup();
    show({ allowBackup: true });
    expect(buttons()).toEqual([BACKUP, EXIT, STAY]);
  });

  it('saves the backup where the user chose, reports the path, then exits', async () => {
    host.dialogAnswers.save = '/home/u/b.json';
    const { toasts } = show();
    await act(async () => fireEvent.click(screen.getByText(BACKUP)));
    await waitFor(() => expect(commands()).toEqual(['save_text_file', 'exit_app']));
    expect(host.calls[0]!.args).toEqual({ path: '/home/u/b.json', content: '{"appName":"Zelvora"}' });
    expect(toasts).toEqual([[TEXT_BACKUP_SAVED_AT + '/home/u/b.json', 'success']]);
  });

  it('a failing exit after a saved backup is not reported as a failed backup', async () => {
    host.dialogAnswers.save = '/home/u/b.json';
    host.answer((cmd) => {
      if (cmd === 'exit_app') throw 'exit refused';
      return null;
    });
    const { toasts } = show();
    await act(async () => fireEvent.click(screen.getByText(BACKUP)));
    await waitFor(() => expect(commands()).toEqual(['save_text_file', 'exit_app']));
    expect(toasts).toEqual([[TEXT_BACKUP_SAVED_AT + '/home/u/b.json', 'success']]);
  });

  it('a cancelled save dialog keeps the program and the dialog open', async () => {
    host.dialogAnswers.save = null;
    const { toasts, onClose } = show();
    await act(async () => fireEvent.click(screen.getByText(BACKUP)));
    await waitFor(() => expect(toasts).toEqual([[TEXT_EXPORT_CANCELLED, 'info']]));
    expect(commands()).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByText(BACKUP)).toHaveProperty('disabled', false);
  });

  it.each([
    ['the export fails', async () => Promise.reject(new Error('db gone')), null],
    ['the file cannot be written', undefined, 'Failed to write file: disk full'],
  ])('when %s: the error toast and no exit', async (_what, exportBackup, writeError) => {
    host.dialogAnswers.save = '/home/u/b.json';
    host.answer((cmd) => {
      if (cmd === 'save_text_file' && writeError) throw writeError;
      return null;
    });
    const { toasts } = show(exportBackup ? { exportBackup } : {});
    await act(async () => fireEvent.click(screen.getByText(BACKUP)));
    await waitFor(() => expect(toasts).toEqual([[TEXT_BACKUP_FAILED, 'error']]));
    expect(commands()).not.toContain('exit_app');
    expect(screen.getByText(BACKUP)).toHaveProperty('disabled', false);
  });

  it('a save the host refuses in Arabic shows that refusal and does not exit', async () => {
    const refusal = 'لا يمكن الحفظ في /d/Data/zelvora.sqlite: هذا المكان مخصص لقاعدة بيانات زلفورا ونسخها الاحتياطية. اختر مجلداً آخر لحفظ الملف.';
    host.dialogAnswers.save = '/d/Data/zelvora.sqlite';
    host.answer((cmd) => {
      if (cmd === 'save_text_file') throw refusal;
      return null;
    });
    const { toasts } = show({});
    await act(async () => fireEvent.click(screen.getByText(BACKUP)));
    await waitFor(() => expect(toasts).toEqual([[`${refusal} ${TEXT_NOT_EXITED}`, 'error']]));
    expect(commands()).not.toContain('exit_app');
    expect(screen.getByText(BACKUP)).toHaveProperty('disabled', false);
  });

  it('disables every choice while the backup runs', async () => {
    let finish!: (text: string) => void;
    show({ exportBackup: () => new Promise<string>((done) => (finish = done)) });
    await act(async () => fireEvent.click(screen.getByText(BACKUP)));
    expect(screen.getAllByRole('button').map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true, true]);
    expect(screen.getByText('جاري إنشاء النسخة الاحتياطية...')).toBeTruthy();
    fireEvent.click(screen.getByText(EXIT));
    expect(commands()).toEqual([]);
    host.dialogAnswers.save = null;
    await act(async () => finish('{}'));
  });

  it('exit without backup calls exit_app and nothing else', async () => {
    const { store } = show();
    await act(async () => fireEvent.click(screen.getByText(EXIT)));
    expect(commands()).toEqual(['exit_app']);
    expect(store.exportBackup).not.toHaveBeenCalled();
  });

  it('stay closes the dialog', () => {
    const { onClose } = show();
    fireEvent.click(screen.getByText(STAY));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(commands()).toEqual([]);
  });
});

describe('in a plain browser', () => {
  afterEach(() => vi.restoreAllMocks());

  it('downloads the backup under the suggested name, then closes the window', async () => {
    URL.createObjectURL = vi.fn(() => 'blob:x');
    URL.revokeObjectURL = vi.fn();
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    const { toasts } = show();
    await act(async () => fireEvent.click(screen.getByText(BACKUP)));
    await waitFor(() => expect(close).toHaveBeenCalledTimes(1));
    expect(names).toEqual([backupFileName()]);
    expect(toasts).toEqual([[TEXT_BACKUP_CREATED, 'success']]);
  });
});
