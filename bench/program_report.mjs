// Prints the figures of program_bench.mjs (one JSON file per scale) beside
// their goals, the scales side by side, and exits 1 when a figure of the
// smallest scale misses its goal.
//   node program_report.mjs figures-x1.json figures-x2.json ...
import { readFileSync } from 'node:fs';

const runs = process.argv
  .slice(2)
  .map((file) => JSON.parse(readFileSync(file, 'utf8')))
  .sort((a, b) => a.scale - b.scale);

/** The goal of a step: [limit, unit, what is compared]; steps without one are shown only. */
function goalOf(step) {
  if (step === 'start to login screen (splash skipped)') return [1500, 'ms'];
  if (step === 'login to dashboard drawn') return [500, 'ms'];
  if (step.startsWith('reference') || step.startsWith('start to dashboard') || step.startsWith('login at once')) return undefined;
  if (step.endsWith('click to drawn')) return [300, 'ms'];
  if (step.endsWith('longest busy after')) return [100, 'ms'];
  if (/keystroke|filter|page|another list|inner tab/.test(step)) return [100, 'ms'];
  if (step.startsWith('write:')) return [200, 'ms'];
  if (step === 'web process memory after a round of tabs (MB)') return [400, 'MB'];
  if (step === 'web process memory growth on the next rounds (MB)') return [0, 'MB', 'about'];
  return undefined;
}

const steps = [];
for (const run of runs) for (const step of Object.keys(run.figures)) if (!steps.includes(step)) steps.push(step);

const cell = (run, step) => {
  const figure = run.figures[step];
  if (!figure) return '—';
  return `${Math.round(figure.median)}`;
};

const width = Math.max(...steps.map((s) => s.length)) + 2;
console.log('the real program over a busy shop (1x = 10,000 customers, 50,000 obligations, 50,000 payments, 100,000 audit rows); medians');
console.log(`${'step'.padEnd(width)}${runs.map((r) => `${r.scale}x`.padStart(9)).join('')}   goal`);
let missed = 0;
for (const step of steps) {
  const goal = goalOf(step);
  const first = runs[0].figures[step]?.median;
  let verdict = '';
  if (goal && first !== undefined) {
    const [limit, unit, kind] = goal;
    // Memory may grow by a few MB between rounds without leaking; more is a leak.
    const ok = kind === 'about' ? first <= 25 : first < limit;
    if (!ok) missed += 1;
    verdict = `${kind === 'about' ? '≈' : '<'} ${limit} ${unit} ${ok ? 'ok' : 'MISSED'}`;
  }
  console.log(`${step.padEnd(width)}${runs.map((r) => cell(r, step).padStart(9)).join('')}   ${verdict}`);
}
console.log(missed === 0 ? `every figure at ${runs[0].scale}x within its goal` : `${missed} figure(s) at ${runs[0].scale}x missed their goal`);
process.exit(missed === 0 ? 0 : 1);
