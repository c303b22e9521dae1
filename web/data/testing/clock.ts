// A fixed "now" for tests of date rules; only Date is faked, timers stay real.
import { afterEach, beforeEach, vi } from 'vitest';

/** Sets the clock to `now` before each test of the enclosing suite and back to the real one after. */
export function freezeDateEachTest(now: Date | number): void {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}
