// What the desktop end-to-end suites and the login start-up benchmark share:
// the command line, a small test runner, waiting, and the real program started
// under WebKitWebDriver.

import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

/** The `--name value` pairs of the command line, as an object. */
export function commandLineOptions(argv = process.argv.slice(2)) {
  return Object.fromEntries(
    argv.reduce((pairs, arg, i, all) => (i % 2 ? pairs : [...pairs, [arg.slice(2), all[i + 1]]]), []),
  );
}

let passed = 0;
let failed = 0;

/** Runs one test, printing `ok` or `not ok` with the reason; a failure does not stop the suite. */
export async function test(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok - ${name}`);
  } catch (err) {
    failed += 1;
    console.log(`not ok - ${name}\n  ${String(err && err.stack ? err.stack : err).replace(/\n/g, '\n  ')}`);
  }
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

/** Prints the count and ends the process, successfully only if tests ran and none failed. */
export function finishTests() {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

/** Polls `probe` until it answers something truthy, which is returned. */
export async function eventually(what, probe, timeoutMs = 20000, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const value = await probe();
    if (value) return value;
    await sleep(everyMs);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Types a PIN on the login keypad, each key once the previous check has let go of the keys. */
export async function typePin(driver, pin) {
  for (const digit of pin) {
    // Each key waits until the previous check has finished and the keys are enabled again.
    await eventually(`key ${digit}`, () =>
      driver.run(
        `const key = Array.from(document.querySelectorAll('[data-testid="pin-keypad"] button'))
           .find((b) => b.textContent.trim() === arguments[0]);
         if (!key || key.disabled) return false;
         key.click();
         return true;`,
        digit,
      ),
    );
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriver {
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
  }
  async call(method, path, body) {
    const res = await fetch(this.base + path, {
      method,
      headers: body ? { 'content-type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
    return json.value;
  }
  /** A session that starts `program` with automation allowed. */
  async startProgram(program) {
    const value = await this.call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } },
    });
    this.session = `/session/${value.sessionId}`;
  }
  async endSession() {
    try {
      if (this.session) await this.call('DELETE', this.session);
    } catch {
      // the program has already ended
    }
    this.session = undefined;
  }
  /** Ends the session and the driver process. */
  async quit() {
    await this.endSession();
    this.process?.kill('SIGTERM');
  }
  url() {
    return this.call('GET', `${this.session}/url`);
  }
  handles() {
    return this.call('GET', `${this.session}/window/handles`);
  }
  run(script, ...args) {
    return this.call('POST', `${this.session}/execute/sync`, { script, args });
  }
  // `script` is the body of an async function; answers { value } or { error }.
  runAsync(script, ...args) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${script} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    return this.call('POST', `${this.session}/execute/async`, { script: wrapped, args });
  }
  /** Writes a PNG picture of the window to `file`. */
  async saveScreenshot(file) {
    const bytes = Buffer.from(await this.call('GET', `${this.session}/screenshot`), 'base64');
    assert(bytes.subarray(1, 4).toString() === 'PNG', 'a PNG image');
    writeFileSync(file, bytes);
  }
}

/**
 * Starts WebKitWebDriver on a free port and in it a session of `program`.
 * `env` goes to the driver and through it to the program.
 */
export async function startProgramSession(program, { env = process.env, stdio = ['ignore', 'inherit', 'inherit'] } = {}) {
  const port = await freePort();
  const driver = new WebDriver(port);
  driver.process = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio });
  try {
    await eventually('WebKitWebDriver', async () => {
      try {
        return (await driver.call('GET', '/status')).ready;
      } catch {
        return false;
      }
    });
    await driver.startProgram(program);
  } catch (err) {
    await driver.quit();
    throw err;
  }
  return driver;
}

/**
 * A script in `dir` that starts `program` and notes when it started (ms since
 * the epoch) and its exit status, which the driver does not report. Its `env`
 * must reach the script, e.g. through the driver's environment.
 */
export function wrappedProgram(dir, program) {
  const script = join(dir, 'zelvora-wrapper');
  const startFile = join(dir, 'started-at');
  const statusFile = join(dir, 'status');
  rmSync(startFile, { force: true });
  rmSync(statusFile, { force: true });
  writeFileSync(
    script,
    '#!/bin/sh\ndate +%s%3N > "$ZELVORA_WRAPPED_START"\n"$ZELVORA_WRAPPED_PROGRAM" "$@"\necho $? > "$ZELVORA_WRAPPED_STATUS"\n',
  );
  chmodSync(script, 0o755);
  const noted = (file) => (existsSync(file) ? readFileSync(file, 'utf8').trim() || null : null);
  return {
    script,
    env: { ZELVORA_WRAPPED_PROGRAM: program, ZELVORA_WRAPPED_START: startFile, ZELVORA_WRAPPED_STATUS: statusFile },
    startedAt: () => Number(noted(startFile)),
    /** The exit status as text, or null while the program runs. */
    exitStatus: () => noted(statusFile),
  };
}

/**
 * One suite's run of the program over data of its own: a new folder with the
 * data home, the database file the program will create there, the wrapped
 * program, the environment pointing it at them (first owner PIN 2468) and a
 * reader of the database while the program runs.
 */
export function programWithOwnData(name, program, extraEnv = {}) {
  const work = mkdtempSync(join(tmpdir(), `zelvora-${name}-e2e-`));
  const dataHome = join(work, 'data');
  mkdirSync(dataHome);
  const database = join(dataHome, 'com.norvixlabs.zelvora', 'Data', 'zelvora.sqlite');
  const wrapped = wrappedProgram(work, program);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ZELVORA_FIRST_OWNER_PIN: '2468', ...extraEnv, ...wrapped.env };
  /** Rows of a query on the program's database file. */
  const query = (sql) => JSON.parse(execFileSync('sqlite3', ['-json', database, sql], { encoding: 'utf8' }).trim() || '[]');
  return { work, dataHome, database, program: wrapped, env, query };
}

/** The program's top-level windows on the display, through the xwindow helper. */
export function programWindows(xwindow, windowClass = 'zelvora') {
  const ask = (command) => execFileSync(xwindow, [command, windowClass], { encoding: 'utf8' });
  return {
    count: () => Number(ask('count').trim()),
    pids: () => ask('pid').split('\n').filter(Boolean).map(Number),
    /** Asks each to close as a window manager does; answers how many were asked, as text. */
    close: () => ask('close').trim(),
  };
}
