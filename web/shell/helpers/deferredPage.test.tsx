// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, test } from 'vitest';
import { deferredPage } from './deferredPage';

afterEach(cleanup);

function Counter({ label }: { label: string }) {
  const [count, setCount] = useState(0);
  return (
    <button type="button" onClick={() => setCount(count + 1)}>
      {label} {count}
    </button>
  );
}

/** A page whose code arrives when `arrive` is called. */
function held() {
  let arrive!: () => void;
  const page = deferredPage(() => new Promise<typeof Counter>((resolve) => (arrive = () => resolve(Counter))));
  return { ...page, arrive: () => arrive() };
}

describe('a page kept out of the start-up script', () => {
  test('its code fetched beforehand, it is drawn in the first render', async () => {
    const page = held();
    const loading = page.preload();
    page.arrive();
    await loading;
    render(<page.Page label="صفحة" />);
    expect(screen.getByRole('button').textContent).toBe('صفحة 0');
  });

  test('opened before its code is there, it is drawn when the code arrives, and stays one page through later draws', async () => {
    const page = held();
    const view = render(<page.Page label="أ" />);
    expect(screen.queryByRole('button')).toBeNull();
    await act(async () => page.arrive());
    fireEvent.click(await screen.findByRole('button', {}, { timeout: 3000 }));
    view.rerender(<page.Page label="ب" />);
    expect(screen.getByRole('button').textContent).toBe('ب 1');
  });

  test('its code is fetched once, however often it is asked for', async () => {
    let fetched = 0;
    const page = deferredPage(async () => {
      fetched += 1;
      return Counter;
    });
    await Promise.all([page.preload(), page.preload()]);
    render(<page.Page label="x" />);
    expect(fetched).toBe(1);
  });
});
