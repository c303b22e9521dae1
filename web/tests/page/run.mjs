// Page tests: serves the built dist/ on localhost and drives Debian's Chromium
// with playwright-core. Usage: node tests/page/run.mjs [name filter]
import { createServer } from 'node:http';
import { readFile, readdir, stat } from 'node:fs/promises';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { registeredTests } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const distDir = resolve(here, '../../../dist');
const chromiumPath = process.env.ZELVORA_CHROMIUM ?? '/usr/bin/chromium';
const filter = process.argv[2] ?? '';
const TEST_TIMEOUT_MS = 30_000;

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

/** A static server for dist/ on 127.0.0.1; never serves anything outside it. */
async function serveDist() {
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname);
      const file = normalize(join(distDir, path === '/' ? 'index.html' : path));
      if (file !== distDir && !file.startsWith(distDir + sep)) throw new Error('outside');
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
      response.end(body);
    } catch {
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not found');
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return { server, baseUrl: `http://127.0.0.1:${port}` };
}

async function loadSpecs() {
  const files = (await readdir(here)).filter((name) => name.endsWith('.page.mjs')).sort();
  for (const file of files) await import(pathToFileURL(join(here, file)).href);
  return registeredTests().filter((t) => t.name.includes(filter));
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function main() {
  try {
    await stat(join(distDir, 'index.html'));
  } catch {
    console.error(`No built page at ${distDir}; run "npm run build" first.`);
    process.exit(2);
  }
  const tests = await loadSpecs();
  const { server, baseUrl } = await serveDist();
  // launch() gives every run a fresh temporary profile (its own user data folder).
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: CHROMIUM_ARGS });

  let passed = 0;
  let failed = 0;
  try {
    for (const { name, fn } of tests) {
      const context = await browser.newContext({ locale: 'ar-SY', timezoneId: 'Asia/Damascus' });
      const page = await context.newPage();
      const pageErrors = [];
      const requests = [];
      page.on('pageerror', (error) => pageErrors.push(error));
      page.on('request', (request) => requests.push(request.url()));
      try {
        await withTimeout(fn({ page, context, baseUrl, pageErrors, requests }), TEST_TIMEOUT_MS, name);
        passed += 1;
        console.log(`ok - ${name}`);
      } catch (error) {
        failed += 1;
        console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed > 0 || tests.length === 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
