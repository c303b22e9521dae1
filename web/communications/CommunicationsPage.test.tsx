// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostEachTest, type FakeHost } from '../data/testing/fakeHost';
import { customer, instance, service } from '../data/testing/records';
import type { AppContextValue } from '../data/store/appContext';
import type { CommunicationLog } from '../data/types';
import { MSG_REQUIRED } from '../kit/fieldRules';
import { recordToasts, stubStore, withStore } from '../shell/testing';
import { CommunicationsPage } from './CommunicationsPage';
import { TEXT_EMPTY_MESSAGE, TEXT_EMPTY_RESEND, TEXT_NUMBER_WITHOUT_DIGITS } from './texts';

afterEach(cleanup);

const LOG: CommunicationLog = {
  id: 'commlog-1',
  customerId: 'c1',
  notificationId: 'notif-k1',
  channel: 'whatsapp',
  direction: 'outbound',
  message: 'رسالة سابقة',
  communicationDate: '2026-01-02T10:00:00.000Z',
  result: 'sent',
  createdAt: '2026-01-02T10:00:00.000Z',
};

function mount() {
  const toasts = recordToasts();
  const store = stubStore({
    // A customer without a number: the number field starts empty.
    customers: [customer('c1', { name: 'شركة الياسمين', mobile: '', whatsappNumber: '' })],
    customerServices: [service('s1', { customerId: 'c1' })],
    notificationInstances: [instance('k1', { entityId: 's1' })],
    communicationLogs: [LOG],
    triggerNotificationScan: vi.fn(async () => {}),
    applyChanges: vi.fn(async () => {}),
    createEntity: vi.fn(async () => LOG) as unknown as AppContextValue['createEntity'],
  });
  render(withStore(store, toasts, <CommunicationsPage />));
  return { store, toasts };
}

/** The message said beside a field, or null when none is. */
function messageOf(field: HTMLElement): string | null {
  if (field.getAttribute('aria-invalid') !== 'true') return null;
  return document.getElementById(field.getAttribute('aria-describedby')!)?.textContent ?? null;
}

describe('the composer and the resend panel say beside each field what is missing', () => {
  let host: FakeHost;
  installFakeHostEachTest((fake) => (host = fake), (cmd) => (cmd === 'open_external' ? null : Promise.reject(new Error(cmd))));

  it('the composer: toast and field messages, nothing opened or written, then one send on Enter', async () => {
    const { store, toasts } = mount();
    fireEvent.click(screen.getByTestId('inbox-card'));
    const number = screen.getByTestId('recipient');
    const text = screen.getByTestId('message');
    fireEvent.change(text, { target: { value: '  ' } });

    await act(async () => fireEvent.click(screen.getByTestId('send')));
    expect(toasts.shown).toEqual([[TEXT_EMPTY_MESSAGE, 'error']]);
    expect([messageOf(number), messageOf(text)]).toEqual([MSG_REQUIRED, MSG_REQUIRED]);
    await act(async () => {}); // focus moves on the next turn
    expect(document.activeElement).toBe(number);

    fireEvent.change(number, { target: { value: 'بدون رقم' } });
    expect(messageOf(number)).toBeNull();
    await act(async () => fireEvent.keyDown(number, { key: 'Enter' }));
    expect([messageOf(number), messageOf(text)]).toEqual([TEXT_NUMBER_WITHOUT_DIGITS, MSG_REQUIRED]);
    expect(store.applyChanges).not.toHaveBeenCalled();
    expect(host.calls).toEqual([]);

    fireEvent.change(number, { target: { value: '0944 123 456' } });
    fireEvent.change(text, { target: { value: 'مرحباً' } });
    await act(async () => fireEvent.keyDown(number, { key: 'Enter' }));
    expect(store.applyChanges).toHaveBeenCalledTimes(1);
    expect(host.calls.map((call) => call.args.path)).toEqual(['https://api.whatsapp.com/send?phone=963944123456&text=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7%D9%8B']);
  });

  it('the resend panel: toast and field messages, nothing written, until both are given', async () => {
    const { store, toasts } = mount();
    fireEvent.click(screen.getByTestId('comm-tab-logs'));
    fireEvent.click(within(screen.getByTestId('log-table')).getByText('رسالة سابقة'));
    const panel = screen.getByTestId('resend-panel');
    const [number] = within(panel).getAllByRole('textbox');
    const text = within(panel).getByDisplayValue('رسالة سابقة');

    await act(async () => fireEvent.click(within(panel).getByText('إعادة إرسال عبر واتساب')));
    expect(toasts.shown).toEqual([[TEXT_EMPTY_RESEND, 'error']]);
    expect([messageOf(number!), messageOf(text)]).toEqual([MSG_REQUIRED, null]);
    expect(store.createEntity).not.toHaveBeenCalled();

    fireEvent.change(number!, { target: { value: '+963 944 123 456' } });
    fireEvent.change(text, { target: { value: '' } });
    await act(async () => fireEvent.keyDown(number!, { key: 'Enter' }));
    expect([messageOf(number!), messageOf(text)]).toEqual([null, MSG_REQUIRED]);
    expect(store.createEntity).not.toHaveBeenCalled();

    fireEvent.change(text, { target: { value: 'مرة ثانية' } });
    await act(async () => fireEvent.click(within(panel).getByText('إعادة إرسال عبر واتساب')));
    expect(store.createEntity).toHaveBeenCalledTimes(1);
    expect(host.calls).toHaveLength(1);
  });
});
