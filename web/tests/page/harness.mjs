// The page tests' own small registry: spec files call `test(name, fn)`; run.mjs
// runs each test in a fresh browser context against the built page.
const registered = [];

/**
 * @param {string} name
 * @param {(ctx: { page: import('playwright-core').Page, context: import('playwright-core').BrowserContext,
 *   baseUrl: string, pageErrors: Error[], requests: string[] }) => Promise<void>} fn
 */
export function test(name, fn) {
  registered.push({ name, fn });
}

export function registeredTests() {
  return registered;
}

export class AssertionError extends Error {}

export function assert(condition, message) {
  if (!condition) throw new AssertionError(message);
}

export function assertEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new AssertionError(`${what}: expected ${e}, got ${a}`);
}
