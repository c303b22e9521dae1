// Start-up to the login screen of the real program under WebKitWebDriver: from
// the moment the process starts to the moment the login screen is drawn, the
// splash being skipped by a click as soon as it shows. Two cases per run: a
// first start on an empty folder (the store writes the demonstration data) and
// a later start on the same folder (the demonstration data is read back).
//   node login_startup_bench.mjs --binary <zelvora built with automation> --runs N --target-ms T
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { commandLineOptions, eventually, startProgramSession, wrappedProgram } from '../tests/desktop/webdriver.mjs';

const options = commandLineOptions();
const binary = options.binary;
const runs = Number(options.runs ?? 5);
const targetMs = Number(options['target-ms'] ?? 1500);

// Polled often: the watch below must be in place before the splash shows.
const waitFor = (what, probe) => eventually(what, probe, 30000, 20);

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
  const program = wrappedProgram(work, binary);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ...program.env };
  const driver = await startProgramSession(program.script, { env, stdio: 'ignore' });
  try {
    const seen = await waitFor('the login screen', async () => {
      const bench = await driver.run(WATCH);
      return bench.loginAt ? bench : null;
    });
    if (seen.lateStart) throw new Error('the page had passed the loading screen before it could be watched');
    const startedAt = program.startedAt();
    await driver.run("window.__ZELVORA__.invoke('exit_app', {}).catch(() => {}); return true;");
    await waitFor('the program to end', () => program.exitStatus() !== null);
    return { splash: seen.splashAt - startedAt, login: seen.loginAt - startedAt };
  } finally {
    await driver.quit();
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
