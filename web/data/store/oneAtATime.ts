// Calls that must not overlap: each starts once the one before has settled, so
// it sees everything the earlier one wrote.

/** Wraps `work` so that its calls run one after another, in the order they were made. */
export function oneAtATime<A extends unknown[], R>(work: (...args: A) => Promise<R>): (...args: A) => Promise<R> {
  let last: Promise<unknown> = Promise.resolve();
  return (...args) => {
    const run = last.then(() => work(...args));
    // A failed call does not hold up the ones after it.
    last = run.catch(() => undefined);
    return run;
  };
}
