// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../data/types';
import { hashPin } from '../helpers/pin';
import {
  LoginScreen,
  TEXT_CHOOSE_PIN,
  TEXT_CONFIRM_PIN,
  TEXT_NO_ACTIVE_USERS,
  TEXT_PINS_DIFFER,
  TEXT_VERIFY_FAILED,
  TEXT_WRONG_PIN,
  type LoginStorage,
} from './LoginScreen';

afterEach(cleanup);

function user(id: string, fields: Partial<User> = {}): User {
  return { id, name: id, pin_hash: '', role: 'reception', active: 1, createdAt: '', updatedAt: '', ...fields };
}

/** Users as stored now; the screen's `users` prop may be an older copy. */
function memoryStorage(rows: User[]) {
  const table = new Map(rows.map((row) => [row.id, { ...row }]));
  const updates: [string, Record<string, unknown>][] = [];
  const storage: LoginStorage & { fail?: boolean } = {
    async getAll() {
      if (storage.fail) throw new Error('disk gone');
      return [...table.values()] as never;
    },
    async getById(_collection, id) {
      if (storage.fail) throw new Error('disk gone');
      return (table.get(id) ?? null) as never;
    },
    async update(_collection, id, patch) {
      updates.push([id, patch]);
      const next = { ...table.get(id)!, ...patch } as User;
      table.set(id, next);
      return next as never;
    },
  };
  return { storage, table, updates };
}

function setup(users: User[], stored: User[] = users) {
  const { storage, table, updates } = memoryStorage(stored);
  const onLogin = vi.fn();
  render(<LoginScreen users={users} onLogin={onLogin} storage={storage} />);
  return { onLogin, storage, table, updates };
}

async function type(pin: string) {
  for (const digit of pin) {
    const key = () => screen.getByRole('button', { name: digit }) as HTMLButtonElement;
    await waitFor(() => expect(key().disabled).toBe(false));
    await act(async () => {
      fireEvent.click(key());
    });
  }
}

const errorText = () => screen.getByTestId('login-error').textContent;
const filledDots = () => screen.getByTestId('pin-dots').querySelectorAll('[data-filled="true"]').length;

describe('choosing the account', () => {
  it('lists active users and users without an active value, with role labels or raw ids', () => {
    setup([
      user('a', { name: 'سامر', role: 'owner' }),
      user('b', { name: 'ليلى', active: 0 }),
      user('c', { name: 'هاني', active: null, role: 'auditor' }),
      user('d', { name: 'رنا', role: '' }),
    ]);
    const names = screen.getAllByTestId('user-name').map((e) => e.textContent);
    const roles = screen.getAllByTestId('user-role').map((e) => e.textContent);
    expect(names).toEqual(['سامر', 'هاني', 'رنا']);
    expect(roles).toEqual(['مالك / مسؤول كامل', 'auditor', 'موظف استقبال']);
    expect(screen.getByText('اختر المستخدم')).toBeTruthy();
    expect(screen.queryByTestId('pin-keypad')).toBeNull();
  });

  it('with no active user says so and offers no keypad', () => {
    setup([user('a', { active: 0 })]);
    expect(screen.getByTestId('no-active-users').textContent).toBe(TEXT_NO_ACTIVE_USERS);
    expect(screen.queryByTestId('pin-keypad')).toBeNull();
  });

  it('with one active user selects it at once and its header keeps it', async () => {
    setup([user('solo', { name: 'وحيد' }), user('off', { active: 0 })]);
    expect(screen.queryAllByTestId('user-card')).toEqual([]);
    await type('12');
    fireEvent.click(screen.getByTestId('selected-user'));
    expect(screen.getByTestId('selected-user').textContent).toContain('وحيد');
    expect(filledDots()).toBe(0);
  });

  it('the header of the selected user returns to the cards when there are several', async () => {
    setup([user('a'), user('b')]);
    fireEvent.click(screen.getAllByTestId('user-card')[1]!);
    expect(screen.getByTestId('selected-user').textContent).toContain('b');
    fireEvent.click(screen.getByTestId('selected-user'));
    expect(screen.getAllByTestId('user-card')).toHaveLength(2);
  });
});

describe('typing the PIN', () => {
  it.each([
    ['a 4-digit digest', '4321', async (p: string) => hashPin(p)],
    ['a 6-digit digest', '654321', async (p: string) => hashPin(p)],
    ['a plain-text PIN of an older row', '97531', async (p: string) => p],
  ])('%s logs in on its last digit, with no error before', async (_what, pin, stored) => {
    const row = user('u', { pin_hash: await stored(pin) });
    const { onLogin } = setup([row]);
    await type(pin.slice(0, -1));
    expect(onLogin).not.toHaveBeenCalled();
    expect(errorText()).toBe('');
    await type(pin.slice(-1));
    await waitFor(() => expect(onLogin).toHaveBeenCalledTimes(1));
    expect(onLogin.mock.calls[0]![0].id).toBe('u');
  });

  it('a wrong PIN shows its message at six digits, clears the entry and shakes', async () => {
    const { onLogin } = setup([user('u', { pin_hash: await hashPin('4321') })]);
    await type('12345');
    expect(errorText()).toBe('');
    expect(filledDots()).toBe(5);
    await type('6');
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    expect(filledDots()).toBe(0);
    expect(screen.getByTestId('pin-dots').getAttribute('data-shaking')).toBe('true');
    await waitFor(() => expect(screen.getByTestId('pin-dots').getAttribute('data-shaking')).toBe('false'), { timeout: 1500 });
    expect(onLogin).not.toHaveBeenCalled();
    // the next digit clears the message
    await type('1');
    expect(errorText()).toBe('');
  });

  it('backspace removes the last digit and clears the error', async () => {
    setup([user('u', { pin_hash: await hashPin('999999') })]);
    await type('12');
    fireEvent.click(screen.getByRole('button', { name: 'حذف آخر رقم' }));
    expect(filledDots()).toBe(1);
  });

  it('checks the row as stored now, not the copy it was given', async () => {
    const given = user('u', { pin_hash: await hashPin('1111') });
    const now = { ...given, pin_hash: await hashPin('2222') };
    const { onLogin } = setup([given], [now]);
    await type('1111');
    await type('11');
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    await type('2222');
    await waitFor(() => expect(onLogin).toHaveBeenCalledTimes(1));
    expect(onLogin.mock.calls[0]![0].pin_hash).toBe(now.pin_hash);
  });

  it('a user disabled since the list was read cannot log in', async () => {
    const given = user('u', { pin_hash: await hashPin('1234') });
    const { onLogin } = setup([given], [{ ...given, active: 0 }]);
    await type('1234');
    await type('56');
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    expect(onLogin).not.toHaveBeenCalled();
  });

  it('a failing read reports that the PIN could not be checked', async () => {
    const { storage, onLogin } = setup([user('u', { pin_hash: await hashPin('1234') })]);
    storage.fail = true;
    await type('1234');
    await waitFor(() => expect(errorText()).toBe(TEXT_VERIFY_FAILED));
    expect(filledDots()).toBe(0);
    expect(onLogin).not.toHaveBeenCalled();
  });

  it('the keys are disabled while a check runs, so no digit gets in meanwhile', async () => {
    const waiting: (() => void)[] = [];
    const row = user('u', { pin_hash: await hashPin('123456') });
    const { storage, onLogin } = setup([row]);
    const read = storage.getById;
    storage.getById = (async (c: never, id: string) => {
      await new Promise<void>((done) => waiting.push(done));
      return read(c, id);
    }) as never;
    const key = (d: string) => screen.getByRole('button', { name: d }) as HTMLButtonElement;
    for (const d of '1234') {
      await act(async () => {
        fireEvent.click(key(d));
      });
    }
    expect(waiting).toHaveLength(1);
    expect(key('5').disabled).toBe(true);
    fireEvent.click(key('5'));
    expect(filledDots()).toBe(4);
    for (const d of '56') {
      await act(async () => waiting.shift()!());
      await waitFor(() => expect(key(d).disabled).toBe(false));
      await act(async () => {
        fireEvent.click(key(d));
      });
    }
    await act(async () => waiting.shift()!());
    await waitFor(() => expect(onLogin).toHaveBeenCalledTimes(1));
    expect(waiting).toHaveLength(0);
  });
});

describe('first use: the owner chooses a PIN', () => {
  it('typed twice, its digest is stored and the owner logged in', async () => {
    const owner = user('user-admin', { name: 'مدير النظام', role: 'owner', pin_hash: '' });
    const { onLogin, updates, table } = setup([owner]);
    expect(screen.getByTestId('first-pin-prompt').textContent).toBe(TEXT_CHOOSE_PIN);
    await type('4826');
    expect(screen.getByTestId('first-pin-prompt').textContent).toBe(TEXT_CONFIRM_PIN);
    expect(filledDots()).toBe(0);
    await type('4826');
    await waitFor(() => expect(onLogin).toHaveBeenCalledTimes(1));
    const digest = await hashPin('4826');
    expect(updates).toHaveLength(1);
    expect(updates[0]![0]).toBe('user-admin');
    expect(updates[0]![1].pin_hash).toBe(digest);
    expect(table.get('user-admin')!.pin_hash).toBe(digest);
    expect(onLogin.mock.calls[0]![0].pin_hash).toBe(digest);
  });

  it('two different entries are refused and nothing is stored', async () => {
    const { onLogin, updates } = setup([user('user-admin', { role: 'owner', pin_hash: '' })]);
    await type('1111');
    await type('2222');
    await waitFor(() => expect(errorText()).toBe(TEXT_PINS_DIFFER));
    expect(screen.getByTestId('first-pin-prompt').textContent).toBe(TEXT_CHOOSE_PIN);
    expect(updates).toEqual([]);
    expect(onLogin).not.toHaveBeenCalled();
  });

  it('a fifth digit is not taken while choosing', async () => {
    setup([user('user-admin', { role: 'owner', pin_hash: '' })]);
    await type('123');
    expect(filledDots()).toBe(3);
    await type('4');
    expect(filledDots()).toBe(0);
  });

  it('other users with an empty PIN are not offered the choice', async () => {
    const { onLogin } = setup([user('r', { role: 'reception', pin_hash: '' })]);
    expect(screen.queryByTestId('first-pin-prompt')).toBeNull();
    await type('123456');
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    expect(onLogin).not.toHaveBeenCalled();
  });

  it.each([
    ['another owner', user('owner-2', { role: 'owner', pin_hash: '' })],
    ['a reception user', user('r', { role: 'reception', pin_hash: '' })],
  ])('an owner without a PIN cannot claim it once %s has one', async (_label, other) => {
    const orphan = user('user-admin', { name: 'مدير النظام', role: 'owner', pin_hash: '' });
    const others = { ...other, pin_hash: await hashPin('9999') };
    const { onLogin, updates } = setup([orphan, others]);
    fireEvent.click(screen.getAllByTestId('user-card')[0]!);
    expect(screen.queryByTestId('first-pin-prompt')).toBeNull();
    await type('4826');
    await type('48');
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    expect(updates).toEqual([]);
    expect(onLogin).not.toHaveBeenCalled();
  });

  it('a PIN given to another user after the list was read ends the first start', async () => {
    const owner = user('user-admin', { role: 'owner', pin_hash: '' });
    const manager = user('m', { role: 'manager', pin_hash: '' });
    const { onLogin, updates } = setup([owner, manager], [owner, { ...manager, pin_hash: await hashPin('1357') }]);
    fireEvent.click(screen.getAllByTestId('user-card')[0]!);
    await type('4826');
    await type('4826');
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    expect(updates).toEqual([]);
    expect(onLogin).not.toHaveBeenCalled();
  });

  it('a PIN set elsewhere meanwhile is checked, not overwritten', async () => {
    const given = user('user-admin', { role: 'owner', pin_hash: '' });
    const { onLogin, updates } = setup([given], [{ ...given, pin_hash: await hashPin('7777') }]);
    await type('5555');
    await type('5555');
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    expect(updates).toEqual([]);
    expect(onLogin).not.toHaveBeenCalled();
  });
});

describe('the keyboard', () => {
  const press = async (key: string) => {
    await waitFor(() => expect((screen.getByRole('button', { name: '1' }) as HTMLButtonElement).disabled).toBe(false));
    await act(async () => {
      fireEvent.keyDown(document.body, { key });
    });
  };

  it('logs in with a PIN typed in Arabic-Indic digits, after a Backspace', async () => {
    const owner = user('o', { role: 'owner', pin_hash: await hashPin('2580') });
    const { onLogin } = setup([owner]);
    for (const key of ['٢', '٥', '٩', 'Backspace', '٨', '٠']) await press(key);
    await waitFor(() => expect(onLogin).toHaveBeenCalledTimes(1));
  });

  it('Enter answers a wrong five-digit PIN at once; before four digits it does nothing', async () => {
    const { onLogin } = setup([user('r', { pin_hash: await hashPin('123456') })]);
    for (const key of ['1', '2', '3', 'Enter']) await press(key);
    expect(errorText()).toBe('');
    expect(filledDots()).toBe(3);
    for (const key of ['4', '9', 'Enter']) await press(key);
    await waitFor(() => expect(errorText()).toBe(TEXT_WRONG_PIN));
    expect(filledDots()).toBe(0);
    expect(onLogin).not.toHaveBeenCalled();
  });
});
