// Desktop end-to-end tests: the real program under WebKitWebDriver.
// Started by run.sh inside Xvfb and a private D-Bus session.
//   node e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  assert, commandLineOptions, eventually, finishTests, programWindows, startProgramSession, test,
} from './webdriver.mjs';
import { decodePng } from './png.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const APP_ID = 'com.norvixlabs.zelvora';
const SEEDED_OWNER = 'مدير النظام';
const { count: windowCount, pids: windowPids, close: closeWindows } = programWindows(xwindow);

function runProgram(args, env = process.env, { ownBus = false, timeoutMs = 20000 } = {}) {
  return new Promise((resolve) => {
    const [file, argv] = ownBus ? ['dbus-run-session', ['--', binary, ...args]] : [binary, args];
    const child = spawn(file, argv, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

// The program notes its first bridge answer here (inherited through the driver).
const probe = join(mkdtempSync(join(tmpdir(), 'zelvora-e2e-probe-')), 'first-answer');
process.env.ZELVORA_STARTUP_PROBE = probe;

mkdirSync(artifacts, { recursive: true });
const driver = await startProgramSession(binary);

try {
  await test('the program starts and shows one window on its own origin', async () => {
    const url = await driver.url();
    assert(url.startsWith('zelvora://localhost/'), `url is ${url}`);
    assert((await driver.handles()).length === 1, 'one browsing context');
    await eventually('the window on screen', () => windowCount() === 1);
  });

  await test('the embedded page loads and is answered through the bridge', async () => {
    await eventually('the first bridge answer', () => existsSync(probe));
    // Either the placeholder's application information or the seeded owner
    // account read from the database: both only come through the bridge.
    const text = await eventually('page content from the native side', async () => {
      const shown = await driver.run('return document.body ? document.body.innerText : "";');
      return shown.includes(APP_ID) || shown.includes(SEEDED_OWNER) ? shown : '';
    }, 30000);
    assert(text.length > 0, 'the page shows something');
    // Key order is read inside the page: the driver's own JSON does not keep it.
    const reply = await driver.runAsync(`
      const info = await window.__ZELVORA__.invoke('get_app_info', {});
      return { info, keys: Object.keys(info) };`);
    assert(!reply.error, reply.error);
    const { info, keys } = reply.value;
    assert(JSON.stringify(keys) === JSON.stringify([
      'backup_dir', 'data_dir', 'db_path', 'identifier', 'is_portable', 'name', 'nameArabic', 'tagline', 'version',
    ]), `keys in byte order: ${keys}`);
    assert(info.identifier === APP_ID && info.version === '1.2.0', JSON.stringify(info));
    assert(info.data_dir.startsWith(process.env.XDG_DATA_HOME), info.data_dir);
  });

  await test('the shell reports its own name and version', async () => {
    const reply = await driver.runAsync(
      'return [await window.__ZELVORA__.app.getName(), await window.__ZELVORA__.app.getVersion()];');
    assert(JSON.stringify(reply.value) === JSON.stringify(['زلفورا', '1.3.0']), JSON.stringify(reply));
  });

  await test('the page is served from the embedded files, unknown paths are 404', async () => {
    const reply = await driver.runAsync(`
      const page = await fetch('/index.html');
      const missing = await fetch('/no/such/file.js');
      return [page.status, page.headers.get('content-type'), missing.status];`);
    assert(!reply.error, reply.error);
    const [status, type, missingStatus] = reply.value;
    assert(status === 200 && String(type).startsWith('text/html') && missingStatus === 404, JSON.stringify(reply.value));
  });

  await test('a screenshot of the window is kept', async () => {
    // After the fonts and a couple of frames, so the picture shows the page.
    const size = await driver.runAsync(`
      await document.fonts.ready;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      await new Promise((r) => setTimeout(r, 1000));
      return [innerWidth, innerHeight, devicePixelRatio];`);
    const file = join(artifacts, 'desktop-main.png');
    await driver.saveScreenshot(file);
    assert(!size.error, size.error);
    const [width, height, ratio] = size.value;
    const picture = decodePng(readFileSync(file));
    assert(picture.width === Math.round(width * ratio) && picture.height === Math.round(height * ratio),
      `picture ${picture.width}x${picture.height}, page ${width}x${height} at ${ratio}`);
    // Not blank: no single colour covers nearly all of a sample grid.
    const counts = new Map();
    let samples = 0;
    for (let y = 0; y < picture.height; y += 8) {
      for (let x = 0; x < picture.width; x += 8) {
        const key = picture.rgb(x, y).join(',');
        counts.set(key, (counts.get(key) ?? 0) + 1);
        samples += 1;
      }
    }
    const commonest = Math.max(...counts.values());
    assert(counts.size > 8 && commonest < samples * 0.98, `${counts.size} colours, the commonest on ${commonest}/${samples}`);
  });

  await test('window queries, events and path services answer from the real window', async () => {
    const reply = await driver.runAsync(`
      const service = window.__ZELVORA__.service;
      const names = ['window:inner_size', 'window:title', 'window:is_visible', 'window:is_minimized',
                     'window:scale_factor', 'window:list'];
      const answers = [];
      for (const name of names) answers.push(await service(name));
      let heard;
      const payload = new Promise((resolve) => { heard = resolve; });
      await window.__ZELVORA__.event.listen('e2e-ping', (e) => heard(e.payload));
      await service('event:emit', { event: 'e2e-ping', payload: { n: 7 } });
      answers.push(await Promise.race([payload, new Promise((r) => setTimeout(() => r('no event'), 5000))]));
      answers.push(await service('path:join', { paths: ['/a', 'b', '..', 'c.txt'] }));
      return [answers, innerWidth, innerHeight, devicePixelRatio];`);
    assert(!reply.error, reply.error);
    const [[size, title, visible, minimized, scale, list, payload, joined], width, height, ratio] = reply.value;
    assert(Math.abs(size.width - width * ratio) <= 2 && Math.abs(size.height - height * ratio) <= 80,
      `window ${JSON.stringify(size)}, page ${width}x${height} at ${ratio}`);
    // The configured size, untouched at the first start.
    assert(size.width === 1400 * ratio && size.height === 900 * ratio, `window ${JSON.stringify(size)}`);
    assert(title === 'زلفورا 2026 — إدارة خدمات العملاء والاشتراكات', JSON.stringify(title));
    assert(visible === true && minimized === false && scale === ratio, JSON.stringify([visible, minimized, scale]));
    assert(JSON.stringify(list) === '["main"]' && payload.n === 7 && joined === '/a/c.txt',
      JSON.stringify([list, payload, joined]));
  });

  await test('a close request reaches the page once per request and the window stays', async () => {
    const listen = await driver.runAsync(`
      window.__closeEvents = [];
      await window.__ZELVORA__.event.listen('app-close-requested', (e) => window.__closeEvents.push(e.payload));
      return true;`);
    assert(listen.value === true, JSON.stringify(listen));
    for (const expected of [1, 2]) {
      assert(closeWindows() === '1', 'one window to close');
      await eventually(`close event ${expected}`, async () => (await driver.run('return window.__closeEvents.length;')) >= expected);
      await sleep(500);
      const events = await driver.run('return window.__closeEvents;');
      assert(events.length === expected && events.every((p) => p === null), JSON.stringify(events));
      assert(windowCount() === 1, 'the window is still open');
      assert((await driver.handles()).length === 1, 'the page is still there');
    }
  });

  await test('a second launch exits and leaves one window', async () => {
    for (const args of [[], ['--minimized']]) {
      const second = await runProgram(args);
      assert(second.code === 0, `second launch ended with ${second.code}/${second.signal}: ${second.stderr}`);
      assert(windowCount() === 1, `windows: ${windowCount()}`);
    }
    const reply = await driver.runAsync("return (await window.__ZELVORA__.invoke('get_app_info')).identifier;");
    assert(reply.value === APP_ID, 'the first instance still answers');
  });

  const refusals = [
    ['writing a file through the shell', "window.__ZELVORA__.fs.writeTextFile(path, 'x')", ' not allowed by ACL'],
    ['opening a file: URL', "window.__ZELVORA__.opener.openUrl('file:///etc/passwd')",
      'Not allowed to open url file:///etc/passwd'],
    ['opening a javascript: URL', "window.__ZELVORA__.opener.openUrl('javascript:alert(1)')",
      'Not allowed to open url javascript:alert(1)'],
  ];
  for (const [name, call, expected] of refusals) {
    await test(`a refused shell operation answers its text: ${name}`, async () => {
      const path = join(mkdtempSync(join(tmpdir(), 'zelvora-e2e-')), 'refused.txt');
      const reply = await driver.runAsync(`const path = arguments[0]; return await ${call};`, path);
      assert(typeof reply.error === 'string' && reply.error.endsWith(expected), JSON.stringify(reply));
      assert(!existsSync(path), 'nothing was written');
    });
  }

  await test('native commands: unknown or wrongly cased names are not found', async () => {
    for (const name of ['no_such_command', 'GET_APP_INFO']) {
      const reply = await driver.runAsync('return await window.__ZELVORA__.invoke(arguments[0], {});', name);
      assert(reply.error === `Command ${name} not found`, JSON.stringify(reply));
    }
  });

  await test('a message without the page token is refused', async () => {
    const reply = await driver.runAsync(`
      const raw = await window.webkit.messageHandlers.zelvora.postMessage(
        JSON.stringify({ kind: 'cmd', name: 'get_app_info', args: {} }));
      return JSON.parse(raw);`);
    assert(reply.value && reply.value.ok === false && /own page/.test(reply.value.error), JSON.stringify(reply));
  });

  await test('navigation away from the page is cancelled', async () => {
    await driver.run("window.location.href = 'https://example.invalid/';");
    await sleep(1000);
    const url = await driver.url();
    assert(url.startsWith('zelvora://localhost/'), `url is ${url}`);
    const reply = await driver.runAsync("return (await window.__ZELVORA__.invoke('get_app_info')).name;");
    assert(reply.value === 'Zelvora', JSON.stringify(reply));
  });

  await test('restart_app hands the instance to a new process', async () => {
    const [before] = windowPids();
    assert(before > 0, 'the window names its process');
    await driver.run("window.__ZELVORA__.invoke('restart_app', {}).catch(() => {}); return true;");
    const after = await eventually('a window of a new process', () => {
      const pids = windowPids();
      return pids.length === 1 && pids[0] !== before ? pids[0] : 0;
    }, 20000);
    await eventually('the old process to end', () => {
      try {
        process.kill(before, 0);
        return false;
      } catch {
        return true;
      }
    });
    // The new process owns the single instance: a further launch only knocks.
    const third = await runProgram([]);
    assert(third.code === 0 && windowCount() === 1 && windowPids()[0] === after, `launch after restart: ${third.code}`);
    process.kill(after, 'SIGTERM');
    await eventually('the restarted program to end', () => windowCount() === 0);
  });

  await test('exit_app closes the window', async () => {
    // A fresh session: the restart above left the first one without its program.
    await driver.endSession();
    await driver.startProgram(binary);
    await eventually('the window on screen', () => windowCount() === 1);
    const reply = await driver.runAsync("return (await window.__ZELVORA__.invoke('get_app_info')).name;");
    assert(reply.value === 'Zelvora', JSON.stringify(reply));
    // Asked a moment after this script has answered, so the driver is not left
    // waiting on a program that has already gone.
    await driver.run("setTimeout(() => window.__ZELVORA__.invoke('exit_app', {}).catch(() => {}), 200); return true;");
    await eventually('the window to go', () => windowCount() === 0, 20000);
  });

  await test('without a session bus a lock file keeps one instance', async () => {
    const scratch = mkdtempSync(join(tmpdir(), 'zelvora-e2e-nobus-'));
    const runtime = join(scratch, 'runtime');
    mkdirSync(runtime, { mode: 0o700 });
    const env = {
      ...process.env,
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(scratch, 'no-bus')}`,
      XDG_RUNTIME_DIR: runtime,
      XDG_DATA_HOME: join(scratch, 'data'),
    };
    const first = spawn(binary, [], { env, stdio: 'ignore' });
    try {
      await eventually('the first window', () => windowCount() === 1, 20000);
      assert(existsSync(join(runtime, `${APP_ID}.lock`)), 'the lock file is in the runtime folder');
      const second = await runProgram(['--minimized'], env);
      assert(second.code === 0, `second launch ended with ${second.code}: ${second.stderr}`);
      assert(windowCount() === 1 && windowPids()[0] === first.pid, 'the first window stays the only one');
    } finally {
      first.kill('SIGTERM');
    }
    await eventually('the program to end', () => windowCount() === 0);
  });

  await test('a set-up failure ends the program with status 101 and the reason', async () => {
    const data = mkdtempSync(join(tmpdir(), 'zelvora-e2e-data-'));
    mkdirSync(join(data, APP_ID), { recursive: true });
    writeFileSync(join(data, APP_ID, 'Data'), 'a file where the data folder belongs');
    // A bus of its own, so no running instance can answer in its place.
    const run = await runProgram([], { ...process.env, XDG_DATA_HOME: data }, { ownBus: true });
    assert(run.code === 101, `status ${run.code}/${run.signal}`);
    assert(run.stderr.includes('Cannot create data dir: '), run.stderr);
  });
} finally {
  await driver.quit();
}

finishTests();
