import { expect, test } from 'vitest';
import { oneAtATime } from './oneAtATime';

function deferred() {
  let resolve!: () => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

test('a call starts only after the one before it has settled, in call order', async () => {
  const events: string[] = [];
  const gates = [deferred(), deferred()];
  const run = oneAtATime(async (n: number) => {
    events.push(`start ${n}`);
    await gates[n]!.promise;
    events.push(`end ${n}`);
    return n;
  });
  const first = run(0);
  const second = run(1);
  await Promise.resolve();
  expect(events).toEqual(['start 0']);
  gates[1]!.resolve();
  gates[0]!.resolve();
  expect(await Promise.all([first, second])).toEqual([0, 1]);
  expect(events).toEqual(['start 0', 'end 0', 'start 1', 'end 1']);
});

test('a failed call reaches its caller and the next call still runs', async () => {
  const run = oneAtATime(async (fail: boolean) => {
    if (fail) throw new Error('refused');
    return 'done';
  });
  const failed = run(true);
  const next = run(false);
  await expect(failed).rejects.toThrow('refused');
  await expect(next).resolves.toBe('done');
});
