// Start-up to the login screen of the real program under WebKitWebDriver: from
// the moment the process starts to the moment the login screen is drawn, the
// splash being skipped by a click as soon as it shows. Two cases per run: a
// first start on an empty folder (the store writes the demonstration data) and
// a later start on the same folder (the demonstration data is read back).
//   node login_startup_bench.mjs --binary <zelvora built with automation> --runs N --target-ms T
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const options = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (i % 2 ? pairs : [...pairs, [arg.slice(2), all[i + 1]]]), []),
);
const binary = options.binary;
const runs = Number(options.runs ?? 5);
const targetMs = Number(options['target-ms'] ?? 1500);

async function eventually(what, probe, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const value = await probe();
    if (value) return value;
    await sleep(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function call(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: body ? { 'content-type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json().catch(() => ({}));
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
  return json.value;
}

// Notes (on the page's wall clock) when the splash and the login screen appear,
// skipping the splash at once; answers what was seen so far.
const WATCH = `
  const bench = (window.__bench = window.__bench || {});
  const check = () => {
    const splash = document.querySelector('[data-screen="splash"]');
    if (splash && !bench.splashAt) { bench.splashAt = Date.now(); splash.click(); }
    if (!bench.loginAt && document.querySelector('[data-screen="login"]')) bench.loginAt = Date.now();
  };
  if (!bench.installedAt) {
    bench.installedAt = Date.now();
    bench.lateStart = !!document.querySelector('[data-screen="splash"], [data-screen="login"]');
    check();
    new MutationObserver(check).observe(document.documentElement, { subtree: true, childList: true });
  }
  check();
  return bench;`;

/** One program start on `dataHome`; answers milliseconds from process start to splash and to login. */
async function measure(work, dataHome) {
  const startFile = join(work, 'started-at');
  const statusFile = join(work, 'status');
  rmSync(startFile, { force: true });
  rmSync(statusFile, { force: true });
  const wrapper = join(work, 'zelvora-wrapper');
  writeFileSync(wrapper, '#!/bin/sh\ndate +%s%3N > "$BENCH_START"\n"$BENCH_PROGRAM" "$@"\necho $? > "$BENCH_STATUS"\n');
  chmodSync(wrapper, 0o755);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, BENCH_PROGRAM: binary, BENCH_START: startFile, BENCH_STATUS: statusFile };
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  let session;
  try {
    await eventually('WebKitWebDriver', async () => {
      try {
        return (await call(base, 'GET', '/status')).ready;
      } catch {
        return false;
      }
    });
    const value = await call(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] } } },
    });
    session = `/session/${value.sessionId}`;
    const seen = await eventually('the login screen', async () => {
      const bench = await call(base, 'POST', `${session}/execute/sync`, { script: WATCH, args: [] });
      return bench.loginAt ? bench : null;
    });
    if (seen.lateStart) throw new Error('the page had passed the loading screen before it could be watched');
    const startedAt = Number(readFileSync(startFile, 'utf8').trim());
    await call(base, 'POST', `${session}/execute/sync`, {
      script: "window.__ZELVORA__.invoke('exit_app', {}).catch(() => {}); return true;",
      args: [],
    });
    await eventually('the program to end', () => existsSync(statusFile));
    return { splash: seen.splashAt - startedAt, login: seen.loginAt - startedAt };
  } finally {
    try {
      if (session) await call(base, 'DELETE', session);
    } catch {
      // the program has ended
    }
    driverProcess.kill('SIGTERM');
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

const first = [];
const later = [];
for (let run = 0; run < runs; run += 1) {
  const work = mkdtempSync(join(tmpdir(), 'zelvora-login-bench-'));
  const dataHome = join(work, 'data');
  mkdirSync(dataHome);
  try {
    first.push(await measure(work, dataHome));
    later.push(await measure(work, dataHome));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

const report = (name, list) => {
  const login = median(list.map((m) => m.login));
  const splash = median(list.map((m) => m.splash));
  console.log(
    `${name}: process start to login screen median ${login} ms (splash shown at ${splash} ms; runs: ${list
      .map((m) => m.login)
      .join(', ')} ms), target < ${targetMs} ms`,
  );
  return login;
};
const firstMedian = report('first start, writing the demonstration data', first);
const laterMedian = report('later start, demonstration data in the database', later);
process.exit(firstMedian < targetMs && laterMedian < targetMs ? 0 : 1);
