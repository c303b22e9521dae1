// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { SPLASH_DURATION_MS, SplashScreen } from './SplashScreen';

// Frames are held back until the test lets them through, as a stalled page would.
let frames: FrameRequestCallback[] = [];
beforeEach(() => {
  vi.useFakeTimers();
  frames = [];
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
  vi.stubGlobal('cancelAnimationFrame', () => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function paintFrame() {
  const due = frames;
  frames = [];
  act(() => due.forEach((cb) => cb(performance.now())));
}

test('the three seconds count from the splash being on screen, not from its making', () => {
  const onDone = vi.fn();
  render(<SplashScreen facilityName="" onDone={onDone} />);

  // The page is stalled for longer than the splash lasts: nothing is counted yet.
  act(() => vi.advanceTimersByTime(SPLASH_DURATION_MS + 500));
  expect(onDone).not.toHaveBeenCalled();

  paintFrame();
  paintFrame();
  act(() => vi.advanceTimersByTime(SPLASH_DURATION_MS - 50));
  expect(onDone).not.toHaveBeenCalled();
  act(() => vi.advanceTimersByTime(100));
  expect(onDone).toHaveBeenCalledTimes(1);
});
