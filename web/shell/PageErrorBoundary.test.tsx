// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { PageErrorBoundary, TEXT_PAGE_FAILED, TEXT_PAGE_RETRY } from './PageErrorBoundary';

afterEach(cleanup);

test('a page that throws while drawing shows the message; its sibling stays; retry draws it again', () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  let broken = true;
  function Page() {
    if (broken) throw new RangeError('Invalid time value');
    return <p>الصفحة</p>;
  }
  render(
    <div>
      <nav>القائمة</nav>
      <PageErrorBoundary>
        <Page />
      </PageErrorBoundary>
    </div>,
  );
  expect(screen.getByRole('alert').textContent).toContain(TEXT_PAGE_FAILED);
  expect(screen.getByText('القائمة')).toBeTruthy();

  broken = false;
  fireEvent.click(screen.getByText(TEXT_PAGE_RETRY));
  expect(screen.getByText('الصفحة')).toBeTruthy();
  vi.restoreAllMocks();
});
