// Desktop end-to-end test of the keyboard in the real window: the owner logs in
// typing the PIN in Arabic-Indic digits, and one dialog of every screen that
// has one is walked by keys alone: it opens on Enter with the focus on its
// first field, an empty submission says in Arabic beside the field what is
// wrong, Tab and Shift+Tab stay inside, Escape closes it and the focus goes
// back to the button that opened it. The web view speaks Arabic, and a toast
// leaves the header free.
//   node keyboard.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { mkdirSync } from 'node:fs';
import { openTab, screenIs, settleAndShoot } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);
mkdirSync(artifacts, { recursive: true });
const { program, env } = programWithOwnData('keyboard', binary);

// W3C WebDriver key values.
const KEY = { Tab: '\uE004', Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Shift: '\uE008' };

/** Presses each key in turn, as the keyboard does; a [modifier, key] pair holds the modifier down. */
async function press(driver, ...keys) {
  const actions = [];
  for (const key of keys) {
    if (Array.isArray(key)) {
      const [modifier, inner] = key;
      actions.push({ type: 'keyDown', value: modifier }, { type: 'keyDown', value: inner }, { type: 'keyUp', value: inner }, { type: 'keyUp', value: modifier });
    } else {
      actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    }
  }
  await driver.call('POST', `${driver.session}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions }] });
}

/** Where the focus is, and the top dialog with its messages. */
const where = (driver) =>
  driver.run(`
    const dialogs = [...document.querySelectorAll('[role="dialog"]')];
    const dialog = dialogs[dialogs.length - 1] ?? null;
    const active = document.activeElement;
    const focusable = dialog ? [...dialog.querySelectorAll('a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled])')].filter((e) => e.getClientRects().length > 0) : [];
    return {
      dialog: dialog ? dialog.getAttribute('data-testid') : null,
      inside: !!dialog && dialog.contains(active),
      tag: active ? active.tagName : null,
      type: active && active.type ? active.type : null,
      opener: !!active && active.hasAttribute('data-kbd-opener'),
      focusable: focusable.length,
      messages: dialog ? [...dialog.querySelectorAll('[role="alert"]')].map((e) => e.innerText.trim()).filter(Boolean) : [],
    };`);

/** Marks the button holding `label` inside `scope` as the opener and puts the focus on it. */
async function focusOpener(driver, scope, label) {
  const found = await eventually(`the button "${label}"`, () =>
    driver.run(
      `document.querySelectorAll('[data-kbd-opener]').forEach((e) => e.removeAttribute('data-kbd-opener'));
       const button = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.innerText.includes(arguments[1]) && !b.disabled);
       if (!button) return false;
       button.setAttribute('data-kbd-opener', '');
       button.focus();
       return document.activeElement === button;`,
      scope,
      label,
    ),
  );
  assert(found, `no button "${label}"`);
}

/**
 * Walks one dialog by keys: Enter on its opener, focus on its first field,
 * (for a form) Enter in an empty single-line field, Tab and Shift+Tab around
 * it, Escape, and the focus back on the opener.
 */
async function walkDialog(driver, { scope, opener, testId, form = true, message, shot }) {
  await focusOpener(driver, scope, opener);
  await press(driver, KEY.Enter);
  const opened = await eventually(`the dialog ${testId}`, async () => {
    const now = await where(driver);
    return now.dialog === testId && now.inside ? now : null;
  });
  if (form) assert(['INPUT', 'SELECT', 'TEXTAREA'].includes(opened.tag), `${testId}: focus on ${opened.tag}, not a field`);

  if (form) {
    // To the first single-line text field, by Tab, then Enter on the empty form.
    for (let i = 0; i < 6; i++) {
      const now = await where(driver);
      if (now.tag === 'INPUT' && ['text', 'password', 'search', 'email', 'tel', 'number'].includes(now.type)) break;
      await press(driver, KEY.Tab);
    }
    await press(driver, KEY.Enter);
    const said = await eventually(`${testId}: a message beside a field`, async () => {
      const now = await where(driver);
      return now.messages.length > 0 ? now : null;
    });
    assert(said.dialog === testId, `${testId}: the dialog closed on an empty submission`);
    assert(said.messages.includes(message), `${testId}: messages ${JSON.stringify(said.messages)} lack ${message}`);
    assert(said.messages.every((text) => /[\u0600-\u06FF]/.test(text) && !/[A-Za-z]{3}/.test(text)), `${testId}: not Arabic: ${JSON.stringify(said.messages)}`);
    assert(said.inside, `${testId}: the focus left the dialog after the messages`);
    if (shot) await settleAndShoot(driver, artifacts, shot);
  }

  const { focusable } = await where(driver);
  assert(focusable > 0, `${testId}: nothing to focus`);
  for (const direction of ['forward', 'back']) {
    for (let i = 0; i <= focusable + 1; i++) {
      await press(driver, direction === 'forward' ? KEY.Tab : [KEY.Shift, KEY.Tab]);
      const now = await where(driver);
      assert(now.inside, `${testId}: ${direction} Tab ${i + 1} of ${focusable + 2} left the dialog (focus on ${now.tag})`);
    }
  }

  await press(driver, KEY.Escape);
  const closed = await eventually(`${testId} to close on Escape`, async () => {
    const now = await where(driver);
    return now.dialog === null ? now : null;
  });
  assert(closed.opener, `${testId}: the focus did not go back to "${opener}" (it is on ${closed.tag})`);
}

let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await eventually('the login screen', () => screenIs(driver, 'login'), 30000);

  await test('the web view takes Arabic as its language', async () => {
    const languages = await driver.run('return [document.documentElement.lang, navigator.language, ...navigator.languages];');
    assert(languages.every((language) => language === 'ar'), `languages ${JSON.stringify(languages)}`);
  });

  await test('the recovery dialog over the login screen is walked by keys alone', async () => {
    await focusOpener(driver, '[data-screen="login"]', 'نسيت رمز الدخول؟');
    await press(driver, KEY.Enter);
    await eventually('the recovery dialog', async () => (await where(driver)).dialog === 'pin-recovery-dialog');
    const opened = await where(driver);
    assert(opened.inside && opened.tag === 'TEXTAREA', `focus on ${opened.tag}`);
    // Digits typed into the dialog's field stay there: the keypad behind takes none.
    await press(driver, '1', '2', '3', '4');
    const dots = await driver.run('return document.querySelectorAll(\'[data-testid="pin-dots"] [data-filled="true"]\').length;');
    assert(dots === 0, `${dots} PIN dots filled from the dialog's field`);
    await press(driver, KEY.Escape);
    await eventually('the dialog to close', async () => (await where(driver)).dialog === null);
    assert((await where(driver)).opener, 'the focus did not go back to the link');
  });

  await test('the owner logs in with the PIN typed in Arabic-Indic digits, correcting one with Backspace', async () => {
    await driver.run('document.activeElement?.blur(); return true;');
    await press(driver, '٢', '٤', '٩', KEY.Backspace);
    const dots = await driver.run('return document.querySelectorAll(\'[data-testid="pin-dots"] [data-filled="true"]\').length;');
    assert(dots === 2, `${dots} dots after three digits and Backspace`);
    await press(driver, '٦', '٨');
    await eventually('the main screen', () => screenIs(driver, 'main'), 30000);
  });

  // The tour is marked seen, and the page starts again: once more the login, by keys.
  await driver.runAsync(`await window.appStorage.setSetting('onboarding_done', '1'); location.reload(); return true;`);
  await eventually('the splash', () => screenIs(driver, 'splash'), 30000);
  await eventually('the login screen', () => screenIs(driver, 'login'), 30000);
  await press(driver, '2', '4', '6', '8');
  await eventually('the main screen', () => screenIs(driver, 'main'), 30000);
  assert(await driver.run('return !document.querySelector(\'[data-testid="onboarding-tour"]\');'), 'the tour is shown again');

  const walks = [
    { tab: 'dashboard', scope: '[data-page="dashboard"]', opener: 'استعرض منتجاتنا', testId: 'products-panel', form: false },
    { tab: 'customers', scope: '[data-page="customers"]', opener: 'إضافة عميل جديد', testId: 'customer-form', message: 'الاسم يجب أن يكون 3 حروف على الأقل', shot: 'keyboard-customer-form.png' },
    { tab: 'tasks', scope: '[data-page="tasks"]', opener: 'إضافة مهمة عمل', testId: 'task-form', message: 'هذا الحقل مطلوب.' },
    { tab: 'services', scope: '[data-page="services"]', opener: 'إنشاء تعريف خدمة جديد', testId: 'definition-form', message: 'الرجاء إدخال اسم تعريف الخدمة الجديد.' },
    { tab: 'customer-services', scope: '[data-page="customer-services"]', opener: 'تفعيل خدمة لعميل', testId: 'activation-form', message: 'هذا الحقل مطلوب.' },
    { tab: 'finance', list: 'payables', scope: '[data-page="finance"]', opener: 'تسجيل التزام مالي علينا', testId: 'payable-form', message: 'هذا الحقل مطلوب.', shot: 'keyboard-payable-form.png' },
    { tab: 'settings', scope: '[data-testid="card-users"]', opener: 'إضافة', testId: 'add-user-dialog', message: 'هذا الحقل مطلوب.' },
  ];
  for (const walk of walks) {
    await test(`${walk.tab}: the dialog "${walk.testId}" is walked by keys alone`, async () => {
      await openTab(driver, walk.tab);
      if (walk.list) await driver.run('document.querySelector(arguments[0]).click(); return true;', `[data-testid="list-${walk.list}"]`);
      await walkDialog(driver, walk);
    });
  }

  await test('a form filled and saved by keys alone; its toast leaves the header free', async () => {
    await openTab(driver, 'services');
    await driver.run(`[...document.querySelectorAll('[data-page="services"] [role="tab"]')].find((b) => b.innerText.includes('تصنيفات')).click(); return true;`);
    await focusOpener(driver, '[data-page="services"]', 'إضافة تصنيف جديد');
    await press(driver, KEY.Enter);
    await eventually('the category form', async () => (await where(driver)).inside);
    await press(driver, ...'Hosting', KEY.Enter);
    await eventually('the form to close', async () => (await where(driver)).dialog === null);
    const boxes = await eventually('the toast', () =>
      driver.run(`
        const toasts = [...document.querySelectorAll('[data-toast-id]')];
        const toast = toasts.find((t) => t.innerText.includes(arguments[0]));
        const header = document.querySelector('header');
        if (!toast || !header) return null;
        return { toast: Math.min(...toasts.map((t) => t.getBoundingClientRect().top)), header: header.getBoundingClientRect().bottom };`, 'تمت إضافة التصنيف بنجاح.'),
    );
    assert(boxes.toast >= boxes.header, `a toast starts at ${boxes.toast}, above the header's bottom ${boxes.header}`);
    await settleAndShoot(driver, artifacts, 'keyboard-toast.png');
  });
} finally {
  await driver?.quit();
}

finishTests();
