// Click-to-drawn time of every tab in the real program: from the click on the
// tab's sidebar entry to the frame after its page is in place, timed on the
// page's clock, tab after tab, for a few rounds. Prints each tab's median and
// worst time; with --target-ms, exits 1 when a median misses it.
//   node tab_switch_bench.mjs --binary <zelvora built with automation> --work <folder> --label <text> [--rounds N] [--target-ms T]
import { logInAsOwner } from '../tests/desktop/pageActions.mjs';
import { commandLineOptions, eventually, startProgramSession, wrappedProgram } from '../tests/desktop/webdriver.mjs';

const options = commandLineOptions();
const rounds = Number(options.rounds ?? 5);
const warmUp = options['warm-up'] !== 'no';
const target = options['target-ms'] === undefined ? null : Number(options['target-ms']);
const program = wrappedProgram(options.work, options.binary);
const TABS = ['dashboard', 'customers', 'tasks', 'services', 'customer-services', 'finance', 'communications', 'reports', 'settings'];

// Runs in the page: one click, then the frame after the page is there. Started
// here and awaited apart: on a large database one switch may take longer than
// a script call may wait.
const SWITCH = `
  const [tab] = arguments;
  window.__tabSwitch = null;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  window.__tabSwitchDone = (async () => {
    // After this script has answered: the click's own work may hold the page for long.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const entry = document.querySelector('[data-testid="nav-sidebar"] [data-tab-id="' + tab + '"]');
    const start = performance.now();
    entry.click();
    await frame();
    while (!document.querySelector('[data-page="' + tab + '"]')) await frame();
    return performance.now() - start;
  })().then((value) => (window.__tabSwitch = { value }), (error) => (window.__tabSwitch = { error: String(error) }));
  return true;`;
// Waits in the page for the switch, for a while: no polling while a quick switch is measured.
const AWAIT_SWITCH = `
  await Promise.race([window.__tabSwitchDone, new Promise((resolve) => setTimeout(resolve, 20000))]);
  return window.__tabSwitch;`;
const LONGEST_MS = 180000;

/** One switch to `tab`, in ms; Infinity when its page was not drawn within LONGEST_MS. */
async function switchTo(tab) {
  // The page may still be busy with the last page; the call waits for it, within the same limit.
  const started = await eventually(`the click on ${tab}`, () => driver.run(SWITCH, tab).catch(() => null), LONGEST_MS, 20).catch(() => null);
  if (!started) return Infinity;
  const waited = await driver.runAsync(AWAIT_SWITCH).catch(() => ({}));
  // A slow page: polled, each poll waiting while the page is busy; one that gives up counts as not yet.
  const answer = waited.value ?? await eventually(`the ${tab} page`, () => driver.run('return window.__tabSwitch;').catch(() => null), LONGEST_MS, 1000)
    .catch(() => ({ value: Infinity }));
  if (answer.error) throw new Error(`${tab}: ${answer.error}`);
  return answer.value;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const driver = await startProgramSession(program.script, { env: { ...process.env, ...program.env }, stdio: 'ignore' });
let failed = false;
try {
  await logInAsOwner(driver);
  // The first-login tour is marked as seen, and the page starts again without it.
  await driver.runAsync("await window.appStorage.setSetting('onboarding_done', '1'); location.reload(); return true;");
  await logInAsOwner(driver);
  const customers = await driver.runAsync("return (await window.appStorage.getAll('customers')).length;");
  // Each tab once before timing: the first visit of a page loads its code and fonts.
  if (warmUp) for (const tab of [...TABS.slice(1), TABS[0]]) await switchTo(tab);
  const times = Object.fromEntries(TABS.map((tab) => [tab, []]));
  // A page not drawn within the limit ends the measures: the page is held up, later clicks would measure that.
  let stuck = false;
  for (let round = 0; round < rounds && !stuck; round += 1) {
    for (const tab of [...TABS.slice(1), TABS[0]]) {
      const ms = await switchTo(tab);
      times[tab].push(ms);
      stuck = ms === Infinity;
      if (stuck) break;
      // The page settles (its own reads, a scan) before the next click.
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
  }
  console.log(`${options.label} (${customers.value} customers), ${rounds} rounds:`);
  for (const tab of TABS) {
    if (times[tab].length === 0) {
      console.log(`  ${tab.padEnd(18)} not measured`);
      failed ||= target !== null;
      continue;
    }
    if (times[tab].includes(Infinity)) {
      console.log(`  ${tab.padEnd(18)} not drawn within ${LONGEST_MS / 1000} s of the click`);
      failed ||= target !== null;
      continue;
    }
    const ms = median(times[tab]);
    const ok = target === null || ms < target;
    failed ||= !ok;
    console.log(`  ${tab.padEnd(18)} median ${ms.toFixed(0).padStart(5)} ms  worst ${Math.max(...times[tab]).toFixed(0).padStart(5)} ms` +
      (target === null ? '' : `  (target < ${target} ms) ${ok ? 'ok' : 'MISSED'}`));
  }
  await driver.run("window.__ZELVORA__.invoke('exit_app', {}).catch(() => {}); return true;").catch(() => {});
  await eventually('the program to end', () => program.exitStatus() !== null, 30000, 100).catch(() => {});
} finally {
  await driver.quit();
}
process.exit(failed ? 1 : 0);
