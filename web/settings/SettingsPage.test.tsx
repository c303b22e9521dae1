// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, installFakeHostEachTest, type FakeHost } from '../data/testing/fakeHost';
import { MemoryAdapter } from '../data/testing/memoryAdapter';
import type { AppContextValue } from '../data/store/appContext';
import type { User } from '../data/types';
import { recordToasts, stubStore, withStore } from '../shell/testing';
import { SettingsPage } from './SettingsPage';

afterEach(cleanup);

const OWNER: User = { id: 'user-admin', name: 'مدير النظام', pin_hash: 'x', role: 'owner', active: 1, createdAt: '', updatedAt: '' };

const INFO = {
  db_path: '/home/u/.local/share/com.norvixlabs.zelvora/Data/zelvora.sqlite',
  data_dir: '/home/u/.local/share/com.norvixlabs.zelvora/Data',
  backup_dir: '/home/u/.local/share/com.norvixlabs.zelvora/Backups',
  is_portable: false,
  version: '1.2.0',
};

const COPIES = [
  { filename: 'zelvora_manual_2026-03-14_093005.db', path: '/b/one.db', size_bytes: 2048, created_at: '2026-03-14_093005', is_auto_backup: false },
  { filename: 'zelvora_auto_2026-03-13_180000.db', path: '/b/two.db', size_bytes: 3 * 1048576, created_at: '2026-03-13', is_auto_backup: true },
];

function mount(storage: MemoryAdapter, store: Partial<AppContextValue> = {}, onDataReplaced = vi.fn()) {
  const toasts = recordToasts();
  render(withStore(stubStore(store), toasts, <SettingsPage storage={storage} onDataReplaced={onDataReplaced} />));
  return { toasts, onDataReplaced };
}

describe('inside the desktop host', () => {
  let host: FakeHost;
  let verifications: Record<string, unknown>;
  installFakeHostEachTest((fake) => (host = fake));
  beforeEach(() => {
    verifications = {
      '/b/one.db': { is_valid: true, integrity_result: 'ok', table_counts: { customers: 35, auditLogs: 9, users: 2 } },
      '/b/two.db': { is_valid: false, integrity_result: 'database disk image is malformed', table_counts: { customers: 1 } },
    };
    host.answer((cmd, args) => {
      if (cmd === 'get_app_info') return INFO;
      if (cmd === 'list_backups') return COPIES;
      if (cmd === 'verify_backup') return verifications[args.backupPath as string];
      if (cmd === 'restore_backup') return 'Database restored successfully';
      if (cmd === 'open_external') return null;
      throw `unexpected ${cmd}`;
    });
  });

  async function archive() {
    const card = await screen.findByTestId('card-data-environment');
    await waitFor(() => expect(within(card).getAllByTestId('backup-row')).toHaveLength(2));
    return card;
  }

  it('shows the folders, the mode and the copies with their size and time texts', async () => {
    mount(new MemoryAdapter({ users: [OWNER] }));
    const card = await archive();
    expect(within(card).getByTestId('mode-badge').textContent).toBe('وضع مثبّت • v1.2.0');
    expect(within(card).getByTestId('archive-heading').textContent).toContain('أرشيف نسخ SQLite (2)');
    const rows = within(card).getAllByTestId('backup-row').map((row) => row.textContent);
    expect(rows[0]).toContain('2026-03-14 — 093005•2.0 ك.ب');
    expect(rows[0]).toContain('يدوية');
    expect(rows[1]).toContain('2026-03-13•3.00 م.ب');
    expect(rows[1]).toContain('تلقائية');
    // The database row opens the data folder, not the file.
    fireEvent.click(within(card).getAllByText('فتح المجلد في مدير الملفات')[0]!);
    await waitFor(() => expect(host.calls.filter((c) => c.cmd === 'open_external')).toEqual([{ cmd: 'open_external', args: { path: INFO.data_dir } }]));
  });

  it.each([
    ['2', undefined],
    ['31', undefined],
    ['', undefined],
    ['3', '3'],
    ['30', '30'],
    ['7.6', '8'],
  ])('the automatic-copy count %j is stored as %s', async (typed, stored) => {
    const storage = new MemoryAdapter({ users: [OWNER] });
    const { toasts } = mount(storage);
    const card = await archive();
    fireEvent.change(within(card).getByTestId('retention-input'), { target: { value: typed } });
    await act(async () => fireEvent.click(within(card).getByTestId('retention-save')));
    const setting = storage.rows('applicationSettings').find((row) => row.key === 'auto_backup_count');
    expect(setting?.value).toBe(stored);
    const input = within(card).getByTestId('retention-input');
    if (stored === undefined) {
      expect(toasts.shown).toEqual([['عدد النسخ التلقائية يجب أن يكون بين 3 و 30.', 'error']]);
      // Said beside the field too, and gone once the count is typed again.
      expect(input.getAttribute('aria-invalid')).toBe('true');
      expect(document.getElementById(input.getAttribute('aria-describedby')!)?.textContent).toBe('عدد النسخ التلقائية يجب أن يكون بين 3 و 30.');
      fireEvent.change(input, { target: { value: '5' } });
      expect(input.getAttribute('aria-invalid')).toBeNull();
    } else {
      expect(input.getAttribute('aria-invalid')).toBeNull();
      expect(toasts.shown).toEqual([[`سيُحتفظ بأحدث ${stored} نسخ تلقائية عند الإقلاع والخروج.`, 'success']]);
      expect((within(card).getByTestId('retention-input') as HTMLInputElement).value).toBe(stored);
    }
  });

  it('Enter in the automatic-copy count saves it, once', async () => {
    const storage = new MemoryAdapter({ users: [OWNER] });
    const writes = vi.spyOn(storage, 'setSetting');
    const { toasts } = mount(storage);
    const card = await archive();
    const input = within(card).getByTestId('retention-input');
    fireEvent.change(input, { target: { value: '12' } });
    await act(async () => {
      fireEvent.keyDown(input, { key: 'Enter' });
      fireEvent.keyDown(input, { key: 'Enter' });
    });
    expect(storage.rows('applicationSettings').find((row) => row.key === 'auto_backup_count')?.value).toBe('12');
    expect(writes.mock.calls.filter(([key]) => key === 'auto_backup_count')).toHaveLength(1);
    expect(toasts.shown).toEqual([['سيُحتفظ بأحدث 12 نسخ تلقائية عند الإقلاع والخروج.', 'success']]);
  });

  it('a sound copy shows its counts of the listed tables only; a damaged one replaces it in red without counts', async () => {
    mount(new MemoryAdapter({ users: [OWNER] }));
    const card = await archive();
    const [first, second] = within(card).getAllByTestId('backup-row');
    await act(async () => fireEvent.click(within(first!).getByTestId('verify-backup')));
    const sound = await within(first!).findByTestId('verification');
    expect(sound.textContent).toContain('النسخة سليمة تماماً (integrity: ok)');
    expect(sound.textContent).toContain('customers: 35');
    expect(sound.textContent).toContain('users: 2');
    expect(sound.textContent).not.toContain('auditLogs');

    await act(async () => fireEvent.click(within(second!).getByTestId('verify-backup')));
    const damaged = await within(second!).findByTestId('verification');
    expect(damaged.textContent).toBe('النسخة تالفة! نتيجة الفحص: database disk image is malformed');
    expect(within(first!).queryByTestId('verification')).toBeNull();
  });

  it('a restore waits for the word, then reloads, lists again and hands the user back to login', async () => {
    const refreshAllData = vi.fn(async () => {});
    const { toasts, onDataReplaced } = mount(new MemoryAdapter({ users: [OWNER] }), { refreshAllData });
    const card = await archive();
    fireEvent.click(within(within(card).getAllByTestId('backup-row')[0]!).getByTestId('restore-backup'));
    const dialog = screen.getByTestId('restore-dialog');
    const confirm = within(dialog).getByTestId('confirm-restore') as HTMLButtonElement;
    for (const [typed, enabled] of [['استعاد', false], ['استعادةة', false], ['  استعادة ', true]] as const) {
      fireEvent.change(within(dialog).getByTestId('typed-word'), { target: { value: typed } });
      expect(confirm.disabled).toBe(!enabled);
    }
    const listsBefore = host.calls.filter((c) => c.cmd === 'list_backups').length;
    await act(async () => fireEvent.click(confirm));
    await waitFor(() => expect(onDataReplaced).toHaveBeenCalledTimes(1));
    expect(host.calls.filter((c) => c.cmd === 'restore_backup')).toEqual([{ cmd: 'restore_backup', args: { backupPath: '/b/one.db' } }]);
    expect(refreshAllData).toHaveBeenCalledTimes(1);
    expect(host.calls.filter((c) => c.cmd === 'list_backups').length).toBe(listsBefore + 1);
    expect(toasts.shown).toEqual([['تمت استعادة قاعدة البيانات بنجاح وجارٍ تحديث الواجهة...', 'success']]);
    expect(screen.queryByTestId('restore-dialog')).toBeNull();
  });

  it('a failed restore says so, keeps the dialog open and keeps the user logged in', async () => {
    const { toasts, onDataReplaced } = mount(new MemoryAdapter({ users: [OWNER] }));
    const card = await archive();
    host.answer((cmd) => {
      if (cmd === 'restore_backup') throw 'Backup file is not a valid SQLite database';
      return null;
    });
    fireEvent.click(within(within(card).getAllByTestId('backup-row')[0]!).getByTestId('restore-backup'));
    fireEvent.change(screen.getByTestId('typed-word'), { target: { value: 'استعادة' } });
    await act(async () => fireEvent.click(screen.getByTestId('confirm-restore')));
    await waitFor(() =>
      expect(toasts.shown).toEqual([['فشلت استعادة النسخة الاحتياطية: Backup file is not a valid SQLite database', 'error']]),
    );
    expect(screen.getByTestId('restore-dialog')).toBeTruthy();
    expect((screen.getByTestId('confirm-restore') as HTMLButtonElement).disabled).toBe(false);
    expect(onDataReplaced).not.toHaveBeenCalled();
  });
});

describe('in a plain browser', () => {
  it('has no data environment card and never calls the host', async () => {
    mount(new MemoryAdapter({ users: [OWNER] }));
    await screen.findByText('مدير النظام');
    expect(screen.queryByTestId('card-data-environment')).toBeNull();
  });

  it('a new user is refused when the users cannot be read again for the PIN check', async () => {
    const storage = new MemoryAdapter({ users: [OWNER] });
    const { toasts } = mount(storage);
    await screen.findByText('مدير النظام');
    storage.failWhen({ op: 'getAll', collection: 'users' }, 'database is locked');
    fireEvent.click(screen.getByText('إضافة'));
    fireEvent.change(screen.getByTestId('new-user-name'), { target: { value: 'نور' } });
    fireEvent.change(screen.getByTestId('new-user-pin'), { target: { value: '5678' } });
    await act(async () => fireEvent.click(screen.getByText('حفظ المستخدم')));
    await waitFor(() => expect(toasts.shown.map(([, type]) => type)).toEqual(['error']));
    expect(toasts.shown[0]![0]).toContain('تعذر قراءة قائمة المستخدمين للتحقق من تفرد رمز الدخول');
    expect(storage.rows('users').map((u) => u.name)).toEqual(['مدير النظام']);
    expect(screen.getByTestId('add-user-dialog')).toBeTruthy();
  });

  it('a PIN kept in plain text by an older row counts as taken', async () => {
    const storage = new MemoryAdapter({ users: [OWNER, { ...OWNER, id: 'user-old', name: 'قديم', pin_hash: '5678', role: 'reception', active: 0 }] });
    const { toasts } = mount(storage);
    await screen.findByText('قديم');
    fireEvent.click(screen.getByText('إضافة'));
    fireEvent.change(screen.getByTestId('new-user-name'), { target: { value: 'نور' } });
    fireEvent.change(screen.getByTestId('new-user-pin'), { target: { value: '5678' } });
    await act(async () => fireEvent.click(screen.getByText('حفظ المستخدم')));
    await waitFor(() => expect(toasts.shown).toEqual([['رمز الدخول مستخدم من قبل مستخدم آخر! يجب أن يكون كل رمز فريداً.', 'error']]));
    expect(storage.rows('users')).toHaveLength(2);
  });

  it('a cancelled save before a reset deletes nothing and keeps the dialog at its last step', async () => {
    const clearDemoDataAndStartFresh = vi.fn(async () => true);
    const exportBackup = vi.fn(async () => '{"appName":"Zelvora"}');
    // Only the desktop save dialog can be cancelled; a browser download cannot.
    const fake = createFakeHost(() => null);
    fake.dialogAnswers.save = null;
    fake.install();
    try {
      const { toasts } = mount(new MemoryAdapter({ users: [OWNER] }), { clearDemoDataAndStartFresh, exportBackup });
      fireEvent.click(screen.getByTestId('open-reset'));
      fireEvent.click(screen.getByTestId('reset-next'));
      fireEvent.change(screen.getByTestId('typed-word'), { target: { value: 'تصفير' } });
      await act(async () => fireEvent.click(screen.getByTestId('reset-with-backup')));
      await waitFor(() => expect(toasts.shown).toEqual([['أُلغي التصفير بالكامل — لا حذف قبل اكتمال حفظ النسخة الاحتياطية.', 'info']]));
      expect(clearDemoDataAndStartFresh).not.toHaveBeenCalled();
      expect(screen.getByTestId('reset-dialog').textContent).toContain('التأكيد النهائي');
    } finally {
      fake.uninstall();
    }
  });

  it('an export the host refuses to save shows its Arabic refusal and can be tried again', async () => {
    const refusal = 'لا يمكن الحفظ في /d/Backups/x.json: هذا المكان مخصص لقاعدة بيانات زلفورا ونسخها الاحتياطية. اختر مجلداً آخر لحفظ الملف.';
    const exportBackup = vi.fn(async () => '{"appName":"Zelvora"}');
    const fake = createFakeHost((cmd) => {
      if (cmd === 'save_text_file') throw refusal;
      return null;
    });
    fake.dialogAnswers.save = '/d/Backups/x.json';
    fake.install();
    try {
      const { toasts } = mount(new MemoryAdapter({ users: [OWNER] }), { exportBackup });
      await act(async () => fireEvent.click(screen.getByTestId('export-json')));
      await waitFor(() => expect(toasts.shown).toEqual([[refusal, 'error']]));
      expect((screen.getByTestId('export-json') as HTMLButtonElement).disabled).toBe(false);
    } finally {
      fake.uninstall();
    }
  });

  it('a reset that fails adds nothing to the store toast and stays at its last step', async () => {
    const clearDemoDataAndStartFresh = vi.fn(async () => false);
    const { toasts } = mount(new MemoryAdapter({ users: [OWNER] }), { clearDemoDataAndStartFresh });
    fireEvent.click(screen.getByTestId('open-reset'));
    fireEvent.click(screen.getByTestId('reset-next'));
    fireEvent.change(screen.getByTestId('typed-word'), { target: { value: 'تصفير' } });
    await act(async () => fireEvent.click(screen.getByTestId('reset-direct')));
    expect(clearDemoDataAndStartFresh).toHaveBeenCalledTimes(1);
    expect(toasts.shown).toEqual([]);
    expect(screen.getByTestId('reset-dialog').textContent).toContain('التأكيد النهائي');
    expect((screen.getByTestId('reset-direct') as HTMLButtonElement).disabled).toBe(false);
  });
});
