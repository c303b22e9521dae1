// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ToastProvider } from '../toast/ToastProvider';
import { ToastQueue } from '../toast/toastQueue';
import { customer } from '../testing/records';
import { storeHarness } from '../testing/storeHarness';
import type { AppContextValue } from './appContext';
import { AppProvider } from './AppProvider';
import { useApp } from './useApp';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Screen({ onValue }: { onValue?(value: AppContextValue): void }) {
  const app = useApp();
  onValue?.(app);
  return <p data-testid="state">{app.loading ? 'loading' : `customers:${app.customers.length}`}</p>;
}

describe('AppProvider', () => {
  test('starts the store once under StrictMode, shows its toasts and re-renders after each change', async () => {
    const queue = new ToastQueue();
    const h = storeHarness({}, { showToast: queue.show });
    h.deps.seedDemoData = vi.fn(async (adapter) => {
      await adapter.create('customers', customer('cust-1'));
    });
    let latest!: AppContextValue;
    const { store } = h;

    render(
      <StrictMode>
        <ToastProvider queue={queue}>
          <AppProvider store={store}>
            <Screen onValue={(value) => (latest = value)} />
          </AppProvider>
        </ToastProvider>
      </StrictMode>,
    );
    expect(screen.getByTestId('state').textContent).toBe('loading');
    await waitFor(() => expect(screen.getByTestId('state').textContent).toBe('customers:1'));
    expect(h.deps.seedDemoData).toHaveBeenCalledTimes(1);
    expect(screen.getByText('أهلاً بك! تم تحميل البيانات التجريبية العربية بنجاح.')).toBeTruthy();

    await act(async () => {
      await latest.createEntity('customers', customer('cust-2'));
    });
    expect(screen.getByTestId('state').textContent).toBe('customers:2');
    expect(latest.auditLogs.map((row) => row.action)).toEqual(['create']);
  });

  test('useApp outside an AppProvider fails with its text', () => {
    expect(() => render(<Screen />)).toThrow('useApp must be used within an AppProvider');
  });

  test('AppProvider outside a ToastProvider fails with the toast text', () => {
    expect(() => render(<AppProvider store={storeHarness().store} />)).toThrow('useToast must be used within a ToastProvider');
  });
});
