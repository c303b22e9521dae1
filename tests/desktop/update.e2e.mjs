// Desktop end-to-end test of updating: the real program, a copy of the test
// build, finds a release on a manifest server on this machine, refuses a
// package that does not match its signature and keeps running unchanged, then
// downloads a signed package with progress, installs it over its own file and
// restarts. Started by run.sh (Xvfb, D-Bus).
//   node update.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { minisignSignature } from './testKeys.mjs';
import { click, logInAsOwner, pageText as text } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, startProgramSession, test, wrappedProgram } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount, pids: windowPids } = programWindows(xwindow);
mkdirSync(artifacts, { recursive: true });

// The test build's second manifest address (its first is a closed port).
const MANIFEST_PORT = 8787;
const OFFERED = '9.9.0';
const MARKER = Buffer.from(`\nzelvora test package ${OFFERED}\n`);

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const present = (driver, selector) => driver.run('return !!document.querySelector(arguments[0]);', selector);

/**
 * The release server: the manifest names the package and carries the signature
 * of `signed`; the package served is `served`, sent in slices so progress shows.
 */
async function releaseServer() {
  const release = { signed: Buffer.alloc(0), served: Buffer.alloc(0) };
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (path === '/zelvora/latest.json') {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(
        JSON.stringify({
          version: OFFERED,
          notes: 'تحسينات في التقارير\nإصلاحات في النسخ الاحتياطي',
          pub_date: '2026-12-01T10:00:00Z',
          platforms: { 'linux-x86_64': { url: `http://localhost:${MANIFEST_PORT}/zelvora/package`, signature: minisignSignature(release.signed, { fileName: 'package', version: OFFERED }) } },
        }),
      );
      return;
    }
    if (path === '/zelvora/package') {
      const body = release.served;
      response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
      const slices = 40;
      const size = Math.ceil(body.length / slices);
      for (let at = 0; at < body.length; at += size) {
        response.write(body.subarray(at, at + size));
        await sleep(60);
      }
      response.end();
      return;
    }
    response.writeHead(404);
    response.end();
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(MANIFEST_PORT, resolve);
  });
  return { release, close: () => new Promise((done) => server.close(done)) };
}

await test('an offered update: a tampered package is refused, a signed one is installed and the program restarts', async () => {
  const work = mkdtempSync(join(tmpdir(), 'zelvora-update-e2e-'));
  const dataHome = join(work, 'data');
  mkdirSync(dataHome);
  // The updater replaces the running program's own file: run a copy of it.
  const program = join(work, 'zelvora');
  copyFileSync(binary, program);
  chmodSync(program, 0o755);
  const original = readFileSync(program);
  // A trailing marker leaves the program runnable and shows that the file was replaced.
  const signedPackage = Buffer.concat([original, MARKER]);

  const server = await releaseServer();
  server.release.signed = signedPackage;
  server.release.served = Buffer.concat([original, Buffer.from('\ntampered\n')]);
  const wrapped = wrappedProgram(work, program);
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ZELVORA_FIRST_OWNER_PIN: '2468', ...wrapped.env };
  let driver;
  let restarted = 0;
  try {
    driver = await startProgramSession(wrapped.script, { env });
    await eventually('the window on screen', () => windowCount() === 1);
    const [before] = windowPids();
    await logInAsOwner(driver);
    await click(driver, 'تخطي الجولة');

    await eventually('the update banner', () => present(driver, '[data-testid="update-banner"]'), 30000);
    assert((await text(driver, '[data-testid="update-banner"]')).includes(OFFERED), 'the banner names the version');
    await sleep(400);
    await driver.saveScreenshot(join(artifacts, 'desktop-update-banner.png'));
    await click(driver, 'التفاصيل والتثبيت');
    await eventually('the update dialog', () => present(driver, '[data-testid="update-dialog"]'));
    await sleep(500);
    await driver.saveScreenshot(join(artifacts, 'desktop-update-dialog.png'));

    await click(driver, '⬇️ تنزيل وتثبيت');
    await eventually('the download progress', async () => /^[1-9]\d*%/.test((await text(driver, '[data-testid="update-progress-text"]')) ?? ''));
    await driver.saveScreenshot(join(artifacts, 'desktop-update-progress.png'));
    await eventually('the refusal', () => present(driver, '[data-testid="update-error"]'), 60000);
    const refusal = await text(driver, '[data-testid="update-error"]');
    await driver.saveScreenshot(join(artifacts, 'desktop-update-refused.png'));
    assert(sha256(readFileSync(program)) === sha256(original), `the program file changed after: ${refusal}`);
    assert(windowCount() === 1 && windowPids()[0] === before, 'the program did not keep running');

    // The signed package this time.
    server.release.served = signedPackage;
    await click(driver, 'إعادة المحاولة');
    restarted = await eventually(
      'a window of a new process',
      () => {
        const pids = windowPids();
        return pids.length === 1 && pids[0] !== before ? pids[0] : 0;
      },
      90000,
    );
    const installed = readFileSync(program);
    assert(installed.subarray(-MARKER.length).equals(MARKER) && sha256(installed) === sha256(signedPackage), 'the installed file is not the package');
  } finally {
    await driver?.quit();
    if (restarted) process.kill(restarted, 'SIGTERM');
    await eventually('the window to go', () => windowCount() === 0).catch(() => {});
    await server.close();
  }
});

finishTests();
