// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { CustomerLinkCounts } from '../data/store/appContext';
import { customer } from '../data/testing/records';
import type { Customer, User } from '../data/types';
import { recordToasts, stubStore, withStore } from '../shell/testing';
import { CustomersPage } from './CustomersPage';
import { TEXT_NO_CUSTOMERS, TEXT_NO_MATCH } from './listRules';

afterEach(cleanup);

const OWNER: User = { id: 'u1', name: 'المالك', pin_hash: '', role: 'owner', active: 1, createdAt: '', updatedAt: '' };

type Counts = Map<string, CustomerLinkCounts>;

/** Link-count reads that answer only when the test says so, in any order. */
function pendingReads() {
  const waiting: ((counts: Counts) => void)[] = [];
  const read = () => new Promise<Counts>((resolve) => waiting.push(resolve));
  return { read, waiting };
}

function page(customers: Customer[], getCustomerLinkCounts: () => Promise<Counts>) {
  const toasts = recordToasts();
  const store = stubStore({ customers, getCustomerLinkCounts });
  const view = render(withStore(store, toasts, <CustomersPage currentUser={OWNER} />));
  const rerender = (next: Customer[]) => view.rerender(withStore(stubStore({ customers: next, getCustomerLinkCounts }), toasts, <CustomersPage currentUser={OWNER} />));
  return { toasts: toasts.shown, rerender };
}

describe('the customers page', () => {
  it('says there is no customer yet, not that none matches, when the list is empty', async () => {
    const { read } = pendingReads();
    page([], read);
    expect(screen.getByTestId('customers-empty').textContent).toBe(TEXT_NO_CUSTOMERS);
    cleanup();
    page([customer('1', { name: 'سامر' })], read);
    fireEvent.change(screen.getByPlaceholderText('ابحث باسم العميل، الكود، الموبايل...'), { target: { value: 'لا أحد' } });
    expect(screen.getByTestId('customers-empty').textContent).toBe(TEXT_NO_MATCH);
  });

  it('answers a delete click although a newer link-count read started while its own was in flight', async () => {
    const { read, waiting } = pendingReads();
    const samer = customer('1', { name: 'سامر' });
    const { rerender } = page([samer], read);
    fireEvent.click(screen.getByText('سامر'));
    fireEvent.click(screen.getByRole('button', { name: 'حذف نهائي' }));
    // A change elsewhere (another list reloaded) reads the counts again before the click's answer is back.
    rerender([{ ...samer }]);
    expect(waiting.length).toBe(3);
    await act(async () => waiting[1]!(new Map()));
    expect(screen.getByTestId('single-delete-dialog')).toBeTruthy();
  });
});
