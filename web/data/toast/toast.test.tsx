// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { ToastProvider } from './ToastProvider';
import { useToast, type ToastContextValue } from './toastContext';
import { ToastQueue } from './toastQueue';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ToastQueue', () => {
  test('a toast shown with a message and a type leaves after 4,000 ms', () => {
    vi.useFakeTimers();
    const queue = new ToastQueue();
    queue.show('تم الحفظ', 'success');
    expect(queue.getToasts()).toMatchObject([{ message: 'تم الحفظ', type: 'success', duration: 4000 }]);
    vi.advanceTimersByTime(3999);
    expect(queue.getToasts()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(queue.getToasts()).toEqual([]);
  });

  test.each([0, -1])('duration %d keeps the toast until it is closed', (duration) => {
    vi.useFakeTimers();
    const queue = new ToastQueue();
    queue.show('ثابت', 'error', duration);
    vi.advanceTimersByTime(24 * 3_600_000);
    expect(queue.getToasts()).toHaveLength(1);
    queue.remove(queue.getToasts()[0]!.id);
    expect(queue.getToasts()).toEqual([]);
  });

  test('three toasts keep their order; closing the middle one leaves the others in place', () => {
    vi.useFakeTimers();
    vi.setSystemTime(1_718_000_000_000);
    const queue = new ToastQueue();
    queue.show('أول', 'info');
    queue.show('ثان', 'info');
    queue.show('ثالث', 'info');
    const [first, second, third] = queue.getToasts();
    expect(new Set([first!.id, second!.id, third!.id]).size).toBe(3);
    expect(first!.id).toMatch(/^toast-1718000000000-0\.\d+/);
    queue.remove(second!.id);
    expect(queue.getToasts().map((t) => t.message)).toEqual(['أول', 'ثالث']);
  });

  test('closing by hand before the timer fires: the timer finds nothing and nothing is announced', () => {
    vi.useFakeTimers();
    const queue = new ToastQueue();
    const changes = vi.fn();
    queue.subscribe(changes);
    queue.show('x', 'warning');
    queue.show('y', 'warning', 10_000);
    queue.remove(queue.getToasts()[0]!.id);
    changes.mockClear();
    expect(() => vi.advanceTimersByTime(4000)).not.toThrow();
    expect(changes).not.toHaveBeenCalled();
    queue.remove('toast-unknown');
    expect(changes).not.toHaveBeenCalled();
    expect(queue.getToasts().map((t) => t.message)).toEqual(['y']);
  });
});

function Probe({ onValue }: { onValue(value: ToastContextValue): void }) {
  onValue(useToast());
  return null;
}

function renderProvider() {
  let latest!: ToastContextValue;
  render(
    <ToastProvider>
      <Probe onValue={(value) => (latest = value)} />
    </ToastProvider>,
  );
  return () => latest;
}

const drawn = () => [...document.querySelectorAll<HTMLElement>('[data-toast-id]')];

describe('ToastProvider', () => {
  test('draws toasts top to bottom in the order shown, each with its colours and icon', async () => {
    const toast = renderProvider();
    act(() => {
      toast().showToast('نجاح', 'success');
      toast().showToast('تحذير', 'warning');
      toast().showToast('خطأ', 'error');
      toast().showToast('معلومة', 'info');
      toast().showToast('نوع آخر', 'debug' as never);
    });
    const items = drawn();
    expect(items.map((el) => el.textContent)).toEqual(['نجاح', 'تحذير', 'خطأ', 'معلومة', 'نوع آخر']);
    const looks = items.map((el) => ({
      colour: /bg-(\w+)-50/.exec(el.className)?.[1],
      icons: [...el.querySelectorAll('svg')].map((svg) => [...svg.classList].find((c) => c.startsWith('lucide-'))),
    }));
    expect(looks).toEqual([
      { colour: 'green', icons: ['lucide-circle-check', 'lucide-x'] },
      { colour: 'amber', icons: ['lucide-triangle-exclamation-point', 'lucide-x'] },
      { colour: 'red', icons: ['lucide-circle-x', 'lucide-x'] },
      { colour: 'blue', icons: ['lucide-info', 'lucide-x'] },
      { colour: 'blue', icons: ['lucide-x'] },
    ]);
    expect(items[0]!.className).toMatch(/text-green-800/);
    expect(items[0]!.className).toMatch(/border-green-300/);
    expect(items.every((el) => el.className.includes('pointer-events-auto'))).toBe(true);
    expect(items[0]!.querySelector('p')!.className).toMatch(/text-right/);

    const column = document.querySelector<HTMLElement>('[data-toast-viewport]')!;
    for (const cls of ['fixed', 'top-20', 'left-4', 'gap-2', 'max-w-sm', 'flex-col', 'pointer-events-none']) {
      expect(column.classList.contains(cls), cls).toBe(true);
    }
  });

  test('the close button removes its toast only', async () => {
    const toast = renderProvider();
    act(() => {
      toast().showToast('أول', 'info', 0);
      toast().showToast('ثان', 'info', 0);
      toast().showToast('ثالث', 'info', 0);
    });
    const middle = drawn()[1]!;
    fireEvent.click(middle.querySelector('button')!);
    expect(toast().toasts.map((t) => t.message)).toEqual(['أول', 'ثالث']);
    await waitFor(() => expect(drawn().map((el) => el.textContent)).toEqual(['أول', 'ثالث']));
  });

  test('showToast and removeToast keep their identity across changes', () => {
    const toast = renderProvider();
    const { showToast, removeToast } = toast();
    act(() => toast().showToast('x', 'info'));
    expect(toast().showToast).toBe(showToast);
    expect(toast().removeToast).toBe(removeToast);
  });

  test('useToast outside a ToastProvider fails with its text', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Probe onValue={() => undefined} />)).toThrow('useToast must be used within a ToastProvider');
    vi.restoreAllMocks();
  });

  test('messages are shown as text, never as markup', () => {
    const toast = renderProvider();
    act(() => toast().showToast('<b>عريض</b>', 'info'));
    expect(screen.getByText('<b>عريض</b>')).toBeTruthy();
    expect(drawn()[0]!.querySelector('b')).toBeNull();
  });
});
