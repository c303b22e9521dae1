// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { StorageAdapter } from '../data/storage/adapter';
import type { AppContextValue } from '../data/store/appContext';
import { installFakeHostEachTest, type FakeHost } from '../data/testing/fakeHost';
import type { NotificationInstance, User } from '../data/types';
import { NAV_GROUPS, SHELL_TABS } from '../tabs';
import { AppShell, CLOSE_REQUESTED_EVENT } from './AppShell';
import { recordToasts, stubStore, withStore } from './testing';

afterEach(cleanup);

function memoryStorage(users: User[], settings: Record<string, string> = {}): StorageAdapter {
  return {
    getAll: async () => users,
    getById: async (_c: string, id: string) => users.find((u) => u.id === id) ?? null,
    getSetting: async (key: string) => settings[key] ?? null,
  } as unknown as StorageAdapter;
}

function user(id: string, role: string | null, pin = '1234'): User {
  return { id, name: `name-${id}`, pin_hash: pin, role: role as User['role'], active: 1, createdAt: '', updatedAt: '' };
}

function mount(storage: StorageAdapter, store: Partial<AppContextValue> = {}) {
  const toasts = recordToasts();
  const view = render(withStore(stubStore(store), toasts, <AppShell tabs={SHELL_TABS} navGroups={NAV_GROUPS} storage={storage} />));
  return {
    ...view,
    update: (next: Partial<AppContextValue>) => view.rerender(withStore(stubStore(next), toasts, <AppShell tabs={SHELL_TABS} navGroups={NAV_GROUPS} storage={storage} />)),
  };
}

async function logIn(pin: string) {
  fireEvent.click(document.querySelector('[data-screen="splash"]')!);
  await screen.findByTestId('pin-keypad');
  for (const digit of pin) {
    await waitFor(() => expect((screen.getByRole('button', { name: digit }) as HTMLButtonElement).disabled).toBe(false));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: digit })));
  }
  await waitFor(() => expect(document.querySelector('[data-screen="main"]')).not.toBeNull());
}

const tabIds = () => Array.from(document.querySelectorAll('[data-testid="nav-sidebar"] [data-tab-id]')).map((e) => (e as HTMLElement).dataset.tabId);
const groups = () => Array.from(document.querySelectorAll('[data-testid="nav-sidebar"] [data-nav-group]')).map((e) => (e as HTMLElement).dataset.navGroup);

describe('screens', () => {
  it('stays on the loading screen until storage is open, then shows the splash once, while the lists still load', async () => {
    const view = mount(memoryStorage([]), { loading: true, opened: false });
    expect(screen.getByText('جاري تهيئة زلفورا...')).toBeTruthy();
    view.update({ loading: true, opened: true });
    await waitFor(() => expect(document.querySelector('[data-screen="splash"]')).not.toBeNull());
    fireEvent.click(document.querySelector('[data-screen="splash"]')!);
    expect(document.querySelector('[data-screen="login"]')).not.toBeNull();
    view.update({ loading: false, opened: true });
    // A later load (reset, import) does not bring the loading screen back.
    view.update({ loading: true, opened: true });
    expect(document.querySelector('[data-screen="login"]')).not.toBeNull();
    expect(document.querySelector('[data-screen="loading"]')).toBeNull();
  });

  it('a login before the lists have loaded shows the page once they have, and a later load does not hide it', async () => {
    const view = mount(memoryStorage([user('u1', 'owner')]), { loading: true, opened: true });
    await logIn('1234');
    expect(screen.getByTestId('lists-loading')).toBeTruthy();
    expect(document.querySelector('[data-testid="dashboard-counters"]')).toBeNull();
    view.update({ loading: false, opened: true });
    // The page's code arrives apart from the shell's.
    await screen.findByTestId('dashboard-counters', undefined, { timeout: 10_000 });
    view.update({ loading: true, opened: true });
    expect(screen.queryByTestId('lists-loading')).toBeNull();
  });

  it('shows the facility name on the splash', async () => {
    mount(memoryStorage([], { company_name: 'مركز الشهباء' }));
    expect(await screen.findByText('مركز الشهباء')).toBeTruthy();
  });
});

describe('tabs by role', () => {
  it('a user whose role is none of the three sees no tab and no group, and the header names the product', async () => {
    mount(memoryStorage([user('x', 'auditor')]));
    await logIn('1234');
    expect(tabIds()).toEqual([]);
    expect(groups()).toEqual(['من نورفكس لابز']);
    expect(document.querySelector('[data-page]')).toBeNull();
    expect(screen.getByTestId('header-page-label').textContent).toBe('زلفورا');
    expect(screen.getByTestId('header-role').textContent).toBe('');
  });

  it('a user without a role works as reception', async () => {
    mount(memoryStorage([user('x', null)]));
    await logIn('1234');
    expect(tabIds()).toEqual(['dashboard', 'customers', 'tasks', 'services', 'customer-services', 'communications']);
    expect(screen.getByTestId('header-role').textContent).toBe('موظف استقبال');
  });

  it('counts only new notifications, in the badge and in the header, and the header button opens communications', async () => {
    const notes = ['new', 'completed', 'new', 'cancelled'].map((status, i) => ({ id: `n${i}`, status })) as NotificationInstance[];
    mount(memoryStorage([user('m', 'manager')]), { notificationInstances: notes });
    await logIn('1234');
    expect(screen.getByTestId('tab-badge').textContent).toBe('2');
    expect(screen.getByTestId('header-notifications').textContent).toContain('2 تنبيهات ديون معلقة');
    fireEvent.click(screen.getByTestId('header-notifications'));
    await waitFor(() => expect(document.querySelector('[data-page="communications"]')).not.toBeNull());
  });

  it('shows no counter when nothing is new', async () => {
    mount(memoryStorage([user('o', 'owner')]), { notificationInstances: [{ id: 'n', status: 'completed' }] as NotificationInstance[] });
    await logIn('1234');
    expect(tabIds()).toHaveLength(9);
    expect(screen.queryByTestId('tab-badge')).toBeNull();
    expect(screen.queryByTestId('header-notifications')).toBeNull();
  });

  it('logging out and in as another user starts on that user\'s dashboard', async () => {
    mount(memoryStorage([user('o', 'owner', '1111'), user('r', 'reception', '2222')]));
    fireEvent.click(document.querySelector('[data-screen="splash"]')!);
    fireEvent.click((await screen.findAllByTestId('user-card'))[0]!);
    for (const d of '1111') await act(async () => fireEvent.click(screen.getByRole('button', { name: d })));
    await waitFor(() => expect(document.querySelector('[data-screen="main"]')).not.toBeNull());
    fireEvent.click(document.querySelector('[data-tab-id="settings"]')!);
    await waitFor(() => expect(document.querySelector('[data-page="settings"]')).not.toBeNull());
    fireEvent.click(screen.getByTestId('logout-button'));
    await waitFor(() => expect(screen.getAllByTestId('user-card')).toHaveLength(2));
    fireEvent.click(screen.getAllByTestId('user-card')[1]!);
    for (const d of '2222') await act(async () => fireEvent.click(screen.getByRole('button', { name: d })));
    await waitFor(() => expect(document.querySelector('[data-page="dashboard"]')).not.toBeNull());
    expect(tabIds()).not.toContain('settings');
  });
});

describe('changing tabs', () => {
  it('draws the chosen page at once, in place of the last, at the top of the page area', async () => {
    mount(memoryStorage([user('o', 'owner')]));
    await logIn('1234');
    await waitFor(() => expect(document.querySelector('[data-page="dashboard"]')).not.toBeNull());
    const area = screen.getByTestId('page-area');
    area.scrollTop = 640;
    expect(area.scrollTop).toBe(640);
    act(() => {
      fireEvent.click(document.querySelector('[data-tab-id="tasks"]')!);
    });
    // No wait for the old page to leave: right after the click only the new one is there.
    expect(Array.from(document.querySelectorAll('[data-page]')).map((e) => (e as HTMLElement).dataset.page)).toEqual(['tasks']);
    expect(area.scrollTop).toBe(0);
  });
});

describe('logging out', () => {
  it('shows the login screen only with the users as stored at logout, never the list read at start', async () => {
    const owner = user('o', 'owner', '1111');
    let stored: User[] = [owner];
    let answer: ((users: User[]) => void) | undefined;
    const storage = {
      ...memoryStorage([owner]),
      getAll: () => (answer ? new Promise<User[]>((resolve) => (answer = resolve)) : Promise.resolve(stored)),
    } as unknown as StorageAdapter;
    mount(storage);
    await logIn('1111');
    // Meanwhile a PIN was chosen and a user added; the next read is held back.
    stored = [{ ...owner, pin_hash: 'changed' }, user('r', 'reception', '2222')];
    answer = () => {};
    fireEvent.click(screen.getByTestId('logout-button'));
    await act(async () => {});
    expect(document.querySelector('[data-screen="login"]')).toBeNull();
    await act(async () => answer!(stored));
    await waitFor(() => expect(screen.getAllByTestId('user-card')).toHaveLength(2));
  });
});

describe('window close requests', () => {
  let host: FakeHost;
  installFakeHostEachTest((fake) => (host = fake));

  it('open the exit dialog on the loading screen with the two choices that need no login', async () => {
    mount(memoryStorage([]), { loading: true });
    await waitFor(() => expect(host.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(1));
    act(() => host.emit(CLOSE_REQUESTED_EVENT));
    const dialog = screen.getByTestId('exit-dialog');
    expect(Array.from(dialog.querySelectorAll('button')).map((b) => b.textContent)).toEqual([
      'الخروج بدون نسخة احتياطية',
      'إلغاء والبقاء في التطبيق',
    ]);
    fireEvent.click(screen.getByText('إلغاء والبقاء في التطبيق'));
    expect(screen.queryByTestId('exit-dialog')).toBeNull();
  });

  it('offer the backup once a user is logged in', async () => {
    mount(memoryStorage([user('o', 'owner')]));
    await logIn('1234');
    act(() => host.emit(CLOSE_REQUESTED_EVENT));
    expect(screen.getByText('إنشاء نسخة احتياطية ثم الخروج')).toBeTruthy();
  });

  it('stop being listened to when the shell goes, also before the subscription has completed', async () => {
    const view = mount(memoryStorage([]));
    view.unmount();
    await act(async () => {});
    expect(host.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(0);
  });
});
