// What the desktop suites do on the page through WebDriver: find screens and
// text, press buttons, type into fields, wait for toasts, log in as the owner,
// keep screenshots once the page has settled, seed data through the page's
// storage and wait for a printed file.
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { assert, eventually } from './webdriver.mjs';

export const screenIs = (driver, name) => driver.run('return !!document.querySelector(arguments[0]);', `[data-screen="${name}"]`);
export const pageText = (driver, selector) => driver.run('const e = document.querySelector(arguments[0]); return e ? e.innerText : "";', selector);

/** Clicks the first button inside `scope` whose text contains `label`, once it is enabled. */
export const click = (driver, label, scope = 'body') =>
  eventually(`the button "${label}"`, () =>
    driver.run(
      `const b = Array.from(document.querySelectorAll(arguments[1] + ' button')).find((b) => b.innerText.includes(arguments[0]));
       if (!b || b.disabled) return false;
       b.click();
       return true;`,
      label,
      scope,
    ),
  );

/** Types into a React-held field as a user would: the value, then an input event. */
export const fill = (driver, selector, value) =>
  driver.run(
    `const e = document.querySelector(arguments[0]);
     const proto = e instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, 'value').set.call(e, arguments[1]);
     e.dispatchEvent(new Event('input', { bubbles: true }));
     return true;`,
    selector,
    value,
  );

export const toastShown = (driver, text) =>
  eventually(`the toast "${text}"`, () =>
    driver.run('return Array.from(document.querySelectorAll("[data-toast-id]")).some((t) => t.innerText.includes(arguments[0]));', text),
  );

export async function settleAndShoot(driver, artifacts, name) {
  await driver.runAsync(`
    await document.fonts.ready;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await new Promise((r) => setTimeout(r, 600));`);
  await driver.saveScreenshot(join(artifacts, name));
}

export async function logInAsOwner(driver) {
  await eventually('the splash', () => screenIs(driver, 'splash'), 30000);
  await driver.run('document.querySelector(\'[data-screen="splash"]\').click(); return true;');
  await eventually('the login screen', () => screenIs(driver, 'login'));
  for (const digit of '2468') await click(driver, digit, '[data-testid="pin-keypad"]');
  await eventually('the main screen', () => screenIs(driver, 'main'), 30000);
}

/**
 * Runs `writes` (statements of an async script, reading `args` as `arguments`)
 * on the page's own storage with the tour marked as seen, then starts the page
 * again and logs in anew.
 */
export async function seedAndLogIn(driver, writes, ...args) {
  const seeded = await driver.runAsync(
    `await window.appStorage.setSetting('onboarding_done', '1');
     ${writes}
     location.reload();
     return true;`,
    ...args,
  );
  assert(!seeded.error, seeded.error);
  await logInAsOwner(driver);
}

/** The file, once it is there and its size has stopped changing (a print being written). */
export async function settledFile(file) {
  let last = -1;
  await eventually(`the printed file ${file}`, () => {
    if (!existsSync(file)) return false;
    const size = statSync(file).size;
    const settled = size > 0 && size === last;
    last = size;
    return settled;
  }, 30000, 300);
  return file;
}

/** Clicks the element matching `selector`, once it is there. */
export const clickElement = (driver, selector) =>
  eventually(`the element ${selector}`, () =>
    driver.run('const e = document.querySelector(arguments[0]); if (!e) return false; e.click(); return true;', selector),
  );

/** Opens a tab from the sidebar and waits for its page. */
export async function openTab(driver, tabId) {
  await clickElement(driver, `[data-tab-id="${tabId}"]`);
  await eventually(`the page ${tabId}`, () => driver.run('return !!document.querySelector(arguments[0]);', `[data-page="${tabId}"]`), 30000);
}

/** Resizes the window and waits until the page has the new size. */
export async function resize(driver, width, height) {
  await driver.call('POST', `${driver.session}/window/rect`, { width, height });
  await eventually(`the page at ${width}x${height}`, async () => {
    const size = await driver.run('return [innerWidth, innerHeight];');
    return size[0] === width && size[1] === height;
  });
  await new Promise((r) => setTimeout(r, 300));
}

/**
 * Moves the page's clock to `iso` (it keeps running from there), so a suite can
 * live through months in minutes. Only the page's clock moves; the program's
 * own timestamps stay real. A reload of the page brings the real clock back.
 */
export const setPageClock = (driver, iso) =>
  driver.run(
    `const Real = window.__realDate ?? Date;
     window.__realDate = Real;
     const offset = Date.parse(arguments[0]) - Real.now();
     class Shifted extends Real {
       constructor(...args) { super(...(args.length > 0 ? args : [Real.now() + offset])); }
       static now() { return Real.now() + offset; }
     }
     window.Date = Shifted;
     return new Date().toISOString();`,
    iso,
  );
