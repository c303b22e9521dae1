// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { OnboardingTour, SETTING_ONBOARDING_DONE } from './OnboardingTour';

afterEach(cleanup);

it('holds the keys like a dialog: focus inside, Tab kept in, Escape skips the tour and records it', async () => {
  const setSetting = vi.fn(async () => {});
  const onClose = vi.fn();
  render(
    <>
      <button type="button">خلف الجولة</button>
      <OnboardingTour open onClose={onClose} storage={{ setSetting }} />
    </>,
  );
  const tour = screen.getByRole('dialog', { name: 'الجولة التعريفية' });
  expect(tour.contains(document.activeElement)).toBe(true);
  act(() => screen.getByRole('button', { name: 'خلف الجولة', hidden: true }).focus());
  expect(tour.contains(document.activeElement)).toBe(true);
  await act(async () => {
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
  });
  expect(setSetting).toHaveBeenCalledWith(SETTING_ONBOARDING_DONE, '1');
  expect(onClose).toHaveBeenCalledTimes(1);
});
