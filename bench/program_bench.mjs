// The real program (the test build, driven through WebKitWebDriver) over a
// busy shop's database (bench/business.mjs) prepared by program_bench.sh:
// start-up, login, every tab and report, keystrokes, filters and pages, writes
// from the dialogs, and the web process's memory over two rounds of tabs.
// Each step is timed on the page's own clock, from the event to the second
// frame after what it shows is in the page; after each tab the page is watched
// for the longest stretch it stayed busy. Writes a JSON file of figures.
//   node program_bench.mjs --binary <zelvora built with automation> --work <folder> --data <data home>
//                          --scale N --rounds N --out <file.json>
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { commandLineOptions, eventually, startProgramSession, wrappedProgram } from '../tests/desktop/webdriver.mjs';

const options = commandLineOptions();
const rounds = Number(options.rounds ?? 3);
const program = wrappedProgram(options.work, options.binary);
const env = { ...process.env, ...program.env, XDG_DATA_HOME: options.data };

const median = (values) => (values.length === 0 ? NaN : [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]);
const figures = {};
const note = (step, value) => {
  (figures[step] ??= []).push(value);
};

// The page's own helpers for timing: polls on every frame, clicks and types as
// a user does, and watches how long the page stays busy.
const HELPERS = `
  if (!window.__bench) {
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const b = {
      async until(test, what, timeout = 120000) {
        const end = performance.now() + timeout;
        for (;;) {
          const value = test();
          if (value) return value;
          if (performance.now() > end) throw new Error('timed out waiting for ' + what);
          await new Promise((r) => setTimeout(r, 2));
        }
      },
      // Drawn: two frames after it is in the page.
      async drawn() { await frame(); await frame(); },
      button(label, scope = 'body') {
        return Array.from(document.querySelectorAll(scope + ' button')).find((e) => e.innerText.includes(label) && !e.disabled);
      },
      fill(selector, value) {
        const e = typeof selector === 'string' ? document.querySelector(selector) : selector;
        const proto = e instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : e instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
        Object.getOwnPropertyDescriptor(proto, 'value').set.call(e, value);
        e.dispatchEvent(new Event(e instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
      },
      toast(text) {
        return Array.from(document.querySelectorAll('[data-toast-id]')).some((t) => t.innerText.includes(text));
      },
      // The longest stretch, over 'ms', in which a task queued by the page waited: how long it stayed busy.
      async busy(ms) {
        const end = performance.now() + ms;
        let last = performance.now();
        let longest = 0;
        while (performance.now() < end) {
          await new Promise((r) => setTimeout(r, 0));
          const now = performance.now();
          longest = Math.max(longest, now - last);
          last = now;
        }
        return longest;
      },
      async timed(act, done, what) {
        const start = performance.now();
        act();
        await b.until(done, what);
        await b.drawn();
        return performance.now() - start;
      },
    };
    window.__bench = b;
  }`;

/** Runs `body` (an async function body using `b`, the helpers) in the page. */
async function inPage(body, ...args) {
  const answer = await driver.runAsync(`${HELPERS}\nconst b = window.__bench;\n${body}`, ...args);
  if (answer.error) throw new Error(answer.error);
  return answer.value;
}

/** The resident memory, in MB, of the program's web process. */
function webProcessMegabytes() {
  const own = execFileSync('pgrep', ['-f', '-x', `${options.binary} --automation`], { encoding: 'utf8' }).trim().split('\n')[0];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      if (!/^Name:\s*WebKitWebProces/m.test(status)) continue;
      if (status.match(/^PPid:\s*(\d+)/m)[1] !== own) continue;
      return Number(status.match(/^VmRSS:\s*(\d+)/m)[1]) / 1024;
    } catch {
      // the process ended meanwhile
    }
  }
  return NaN;
}

const TABS = ['dashboard', 'customers', 'customer-services', 'services', 'tasks', 'finance', 'communications', 'reports', 'settings'];
// What each tab shows once it is drawn.
const TAB_READY = {
  dashboard: '[data-testid="dashboard-counters"]',
  customers: '[data-testid="customer-card"]',
  'customer-services': '[data-testid="subscription-row"]',
  services: 'h1',
  tasks: 'h1',
  finance: '[data-testid="receivables-list"]',
  communications: '[data-testid="inbox-list"]',
  reports: '[data-testid="report-p_l-view"]',
  settings: 'h1',
};

let driver;
const startedAt = Date.now();
driver = await startProgramSession(program.script, { env, stdio: 'ignore' });
try {
  // ------------------------------------------------------------- start-up
  const screen = (name) => driver.run('return !!document.querySelector(arguments[0]);', `[data-screen="${name}"]`).catch(() => false);
  await eventually('the splash', () => screen('splash'), 180000, 10);
  const splashAt = Date.now();
  // What the web process holds before the lists arrive: the engine's own share of the memory figures.
  note('reference: web process memory at the splash (MB)', webProcessMegabytes());
  await driver.run('document.querySelector(\'[data-screen="splash"]\').click(); return true;');
  await eventually('the login screen', () => screen('login'), 30000, 10);
  const loginAt = Date.now();
  const launched = program.startedAt() || startedAt;
  note('start to splash', splashAt - launched);
  note('start to login screen (splash skipped)', loginAt - launched);

  // Typing the PIN at once: the lists may still be loading, and the dashboard waits for them.
  const typePinTimed = () =>
    inPage(`
      const keys = () => Array.from(document.querySelectorAll('[data-testid="pin-keypad"] button'));
      for (const digit of '246') {
        const key = await b.until(() => keys().find((k) => k.innerText.trim() === digit && !k.disabled), 'key ' + digit);
        key.click();
      }
      const last = await b.until(() => keys().find((k) => k.innerText.trim() === '8' && !k.disabled), 'key 8');
      return b.timed(() => last.click(), () => document.querySelector('[data-testid="dashboard-counters"]'), 'the dashboard');`);
  const quick = await typePinTimed();
  note('login at once to dashboard drawn (lists still loading)', quick);
  note('start to dashboard drawn (splash skipped, PIN typed at once)', Date.now() - launched);
  // The tour asks to be seen once; it is not what is measured.
  await inPage(`
    await b.until(() => document.querySelector('[data-screen="main"]'), 'the main screen');
    await new Promise((r) => setTimeout(r, 800));
    const skip = b.button('تخطي') ?? b.button('إغلاق');
    if (skip && skip.closest('[role="dialog"]')) skip.click();
    return true;`);

  // A login with the lists loaded, as after the splash's three seconds and a PIN typed by hand.
  for (let round = 0; round < rounds; round++) {
    await inPage(`document.querySelector('[data-testid="logout-button"]').click();
      await b.until(() => document.querySelector('[data-testid="pin-keypad"]'), 'the login screen');
      await new Promise((r) => setTimeout(r, 500));
      return true;`);
    note('login to dashboard drawn', await typePinTimed());
  }

  // What any step costs at least on this machine: two frames of the idle page.
  for (let i = 0; i < 5; i++) note('reference: two frames of the idle page', await inPage('const start = performance.now(); await b.drawn(); return performance.now() - start;'));

  // ----------------------------------------------------------------- tabs
  const openTab = (tab) =>
    inPage(
      `const [tab, ready] = arguments;
       const shown = () => document.querySelector('[data-page="' + tab + '"]')?.querySelector(ready);
       if (shown()) return [0, 0];
       const drawn = await b.timed(() => document.querySelector('[data-tab-id="' + tab + '"]').click(), shown, tab);
       return [drawn, await b.busy(1500)];`,
      tab,
      TAB_READY[tab],
    );
  const memory = [];
  for (let round = 0; round < Math.max(2, rounds); round++) {
    for (const tab of [...TABS.slice(1), 'dashboard']) {
      const [drawn, busy] = await openTab(tab);
      note(`tab ${tab}: click to drawn`, drawn);
      note(`tab ${tab}: longest busy after`, busy);
    }
    memory.push(webProcessMegabytes());
  }
  note('web process memory after a round of tabs (MB)', memory[0]);
  note('web process memory growth on the next rounds (MB)', memory.at(-1) - memory[0]);

  // -------------------------------------------------------------- reports
  await openTab('reports');
  for (let round = 0; round < rounds; round++) {
    for (const report of ['ledger', 'forecast', 'aging', 'p_l']) {
      const [drawn, busy] = await inPage(
        `const drawn = await b.timed(() => document.querySelector('[data-testid="report-' + arguments[0] + '"]').click(),
           () => document.querySelector('[data-testid="report-' + arguments[0] + '-view"]'), arguments[0]);
         return [drawn, await b.busy(800)];`,
        report,
      );
      note(`report ${report}: click to drawn`, drawn);
      note(`report ${report}: longest busy after`, busy);
    }
  }

  // ------------------------------------------- keystrokes, filters, pages
  await openTab('customers');
  for (let round = 0; round < rounds; round++) {
    for (const text of ['ا', 'أح', 'أحمد', '']) {
      note(
        'customers: search keystroke',
        await inPage(
          `const input = document.querySelector('[data-testid="customers-page"] input[type="search"]');
           return b.timed(() => b.fill(input, arguments[0]), () => true, 'the list');`,
          text,
        ),
      );
    }
    note(
      'customers: next page',
      await inPage(`
        const before = document.querySelector('[data-testid="list-footer"]').innerText;
        return b.timed(() => b.button('التالي', '[data-testid="customers-page"]').click(), () => document.querySelector('[data-testid="list-footer"]').innerText !== before, 'the next page');`),
    );
    await inPage("b.button('السابق', '[data-testid=\"customers-page\"]')?.click(); await b.drawn(); return true;");
  }
  await openTab('customer-services');
  for (let round = 0; round < rounds; round++) {
    for (const text of ['ا', 'خدمة', 'خدمة 1', '']) {
      note(
        'subscriptions: search keystroke',
        await inPage(
          `const input = document.querySelector('[data-testid="subscriptions-page"] input[type="search"]');
           return b.timed(() => b.fill(input, arguments[0]), () => true, 'the list');`,
          text,
        ),
      );
    }
  }
  await openTab('finance');
  for (let round = 0; round < rounds; round++) {
    for (const code of ['USD', 'SYP', 'all']) {
      note(
        'finance: currency filter',
        await inPage(`return b.timed(() => b.fill('[data-testid="currency-filter"]', arguments[0]), () => true, 'the list');`, code),
      );
    }
    for (const list of ['cash_in', 'payables', 'cash_out', 'receivables']) {
      note(
        'finance: another list',
        await inPage(
          `const id = arguments[0] === 'cash_in' ? 'cash-in-list' : arguments[0] === 'cash_out' ? 'cash-out-list' : arguments[0] + '-list';
           return b.timed(() => document.querySelector('[data-testid="list-' + arguments[0] + '"]').click(), () => document.querySelector('[data-testid="' + id + '"]'), arguments[0]);`,
          list,
        ),
      );
    }
    note(
      'finance: next page',
      await inPage(`
        const before = document.querySelector('[data-testid="finance-footer"]').innerText;
        return b.timed(() => b.button('التالي', '[data-testid="finance-footer"]').click(), () => document.querySelector('[data-testid="finance-footer"]').innerText !== before, 'the next page');`),
    );
  }
  await openTab('communications');
  for (let round = 0; round < rounds; round++) {
    note(
      'communications: next page of the inbox',
      await inPage(`
        const footer = () => document.querySelector('[data-testid="inbox-footer"]');
        const before = footer().innerText;
        return b.timed(() => b.button('التالي', '[data-testid="inbox-footer"]').click(), () => footer().innerText !== before, 'the next page');`),
    );
    for (const tab of ['archive', 'logs', 'inbox']) {
      note(
        'communications: inner tab',
        await inPage(`return b.timed(() => document.querySelector('[data-testid="comm-tab-' + arguments[0] + '"]').click(), () => true, arguments[0]);`, tab),
      );
    }
  }

  // --------------------------------------------------------------- writes
  const write = (name, body) => inPage(body).then((ms) => note(`write: ${name}, click to toast`, ms));
  for (let round = 0; round < rounds; round++) {
    await openTab('customers');
    await write(
      'new customer',
      `b.button('إضافة عميل جديد').click();
       const dialog = await b.until(() => document.querySelector('[role="dialog"]'), 'the customer dialog');
       const inputs = dialog.querySelectorAll('input');
       b.fill(inputs[0], 'عميل القياس ' + Date.now());
       const mobile = Array.from(inputs).find((i) => (i.placeholder || '').includes('09')) ?? inputs[1];
       b.fill(mobile, '0933' + String(Date.now()).slice(-6));
       await b.drawn();
       const save = Array.from(dialog.querySelectorAll('button[type="submit"]')).at(-1);
       return b.timed(() => save.click(), () => b.toast('تمت إضافة العميل بنجاح'), 'the toast');`,
    );
    await inPage(`await b.until(() => !document.querySelector('[role="dialog"]'), 'the dialog to close'); await new Promise((r) => setTimeout(r, 300)); return true;`);
    await write(
      'payment',
      `document.querySelector('[data-testid="customer-card"]').click();
       await b.until(() => b.button('تسجيل دفعة مقبوضة'), 'the profile');
       b.button('تسجيل دفعة مقبوضة').click();
       const dialog = await b.until(() => document.querySelector('[data-testid="payment-dialog"]'), 'the payment dialog');
       b.fill(dialog.querySelector('input[placeholder="مثال: 120.00"]'), '5');
       await b.drawn();
       return b.timed(() => b.button('تسجيل وتوزيع آلي', '[data-testid="payment-dialog"]').click(), () => b.toast('تم قبض الدفعة'), 'the toast');`,
    );
    await inPage(`await new Promise((r) => setTimeout(r, 300)); b.button('الرجوع لكافة العملاء')?.click(); return true;`);
    await openTab('customer-services');
    await write(
      'activation',
      `b.button('تفعيل خدمة لعميل').click();
       const form = await b.until(() => document.querySelector('[data-testid="activation-form"]'), 'the activation form');
       const cost = form.querySelector('input[placeholder="مثال: 120"]');
       if (cost) b.fill(cost, '120');
       for (const input of form.querySelectorAll('[data-testid="custom-values"] input')) b.fill(input, input.type === 'url' ? 'https://example.sy' : 'قياس');
       await b.drawn();
       return b.timed(() => b.button('تفعيل وحفظ الاشتراك', '[data-testid="activation-form"]').click(), () => b.toast('تم حجز الاشتراك'), 'the toast');`,
    );
    await inPage(`await new Promise((r) => setTimeout(r, 300)); return true;`);
    await write(
      'renewal',
      `document.querySelector('[data-testid="subscription-row"]').click();
       const renew = await b.until(() => b.button('تجديد دورة العقد', '[data-testid="subscription-panel"]'), 'the subscription panel');
       renew.click();
       const form = await b.until(() => document.querySelector('[data-testid="renewal-form"]'), 'the renewal form');
       b.fill(form.querySelector('input[placeholder="مثال: 130"]'), '130');
       await b.drawn();
       return b.timed(() => b.button('حفظ وتدوير الدورة', '[data-testid="renewal-form"]').click(), () => b.toast('تم تجديد الاشتراك'), 'the toast');`,
    );
    await inPage(`await new Promise((r) => setTimeout(r, 300)); return true;`);
    await openTab('communications');
    await write(
      'send',
      `const card = await b.until(() => document.querySelector('[data-testid="inbox-card"]'), 'a reminder');
       card.click();
       const send = await b.until(() => b.button('فتح واتساب وتسجيل عملية التواصل', '[data-testid="composer"]'), 'the composer');
       const number = document.querySelector('[data-testid="recipient"]');
       if (number && number.value.trim() === '') b.fill(number, '0933123456');
       await b.drawn();
       return b.timed(() => send.click(), () => b.toast('تم فتح محادثة الواتساب'), 'the toast');`,
    );
    await inPage(`await new Promise((r) => setTimeout(r, 300)); return true;`);
    await openTab('finance');
    await write(
      'periodic run',
      `const run = await b.until(() => b.button('توليد فواتير التجديد الدورية'), 'the periodic run button');
       return b.timed(() => run.click(), () => b.toast('فاتورة') || b.toast('لا توجد اشتراكات'), 'the toast');`,
    );
    await inPage(`await new Promise((r) => setTimeout(r, 300)); return true;`);
  }

  await driver.run("window.__ZELVORA__.invoke('exit_app', {}).catch(() => {}); return true;").catch(() => undefined);
} finally {
  await driver.quit();
}

const summary = Object.fromEntries(Object.entries(figures).map(([step, values]) => [step, { median: median(values), worst: Math.max(...values), runs: values.length }]));
writeFileSync(options.out, JSON.stringify({ scale: Number(options.scale ?? 1), figures: summary }, null, 2));
console.log(`scale ${options.scale}: ${Object.keys(summary).length} figures written to ${options.out}`);
