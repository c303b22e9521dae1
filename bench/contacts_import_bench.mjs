// The contacts import's parsers in headless Chromium, bundled from the page's
// sources: a file of 5,000 vCards with 45 KB photos (about 310 MB of text) read
// as the dialog reads it, in stretches, while a timer measures how long the
// page goes without answering; and one card with a 2 MB folded photo read at
// once. Targets: the longest pause and the 2 MB card (median) under 100 ms.
//   node ../bench/contacts_import_bench.mjs [--target-ms T] [--cards N]
import { resolve } from 'node:path';
import { webDir } from './lib.mjs';

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const at = argv.indexOf(`--${name}`);
  return at >= 0 ? Number(argv[at + 1]) : fallback;
};
const TARGET_MS = option('target-ms', 100);
const CARDS = option('cards', 5_000);
const PHOTO_BYTES = 45 * 1024;

const { chromium } = await import(resolve(webDir, 'node_modules/playwright-core/index.mjs'));
const { build } = await import(resolve(webDir, 'node_modules/vite/dist/node/index.js'));

const bundle = await build({
  root: webDir,
  configFile: false,
  logLevel: 'error',
  build: {
    write: false,
    minify: true,
    lib: { entry: resolve(webDir, 'customers/contacts/index.ts'), formats: ['iife'], name: 'Contacts' },
  },
});
const code = (Array.isArray(bundle) ? bundle[0] : bundle).output[0].code;

const browser = await chromium.launch({ executablePath: process.env.ZELVORA_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
let failed = false;
const report = (name, ms, extra = '') => {
  const ok = ms < TARGET_MS;
  failed ||= !ok;
  console.log(`${name.padEnd(34)} ${ms.toFixed(1).padStart(7)} ms  (target < ${TARGET_MS} ms) ${ok ? 'ok' : 'MISSED'}${extra}`);
};
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><html><body></body></html>');
  await page.addScriptTag({ content: code });

  const big = await page.evaluate(async ({ cards, photoBytes }) => {
    // Base64 of the photo folded at 75 characters, as phones write it.
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    const folded = (bytes) => {
      let base64 = '';
      for (let i = 0; i < Math.ceil(bytes / 3) * 4; i++) base64 += alphabet[(i * 7919 + (i >> 5)) % 64];
      return base64.replace(/(.{74})/g, '$1\r\n ');
    };
    const photo = folded(photoBytes);
    const parts = [];
    for (let i = 0; i < cards; i++) {
      parts.push(
        `BEGIN:VCARD\r\nVERSION:3.0\r\nN:الحلبي;سامر ${i};;;\r\nFN:سامر ${i} الحلبي\r\nTEL;TYPE=HOME:011 2233445\r\nTEL;TYPE=CELL:0944${String(i).padStart(6, '0')}\r\n` +
          `EMAIL:s${i}@example.com\r\nPHOTO;ENCODING=b;TYPE=JPEG:${photo}\r\nEND:VCARD\r\n`,
      );
    }
    const text = parts.join('');

    // How long the page goes without answering: a timer asked for every 5 ms.
    let longest = 0;
    let last = performance.now();
    let beating = true;
    const beat = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (beating) setTimeout(beat, 5);
    };
    setTimeout(beat, 5);
    const start = performance.now();
    let updates = 0;
    const { contacts } = await window.Contacts.readContactsFile('contacts.vcf', text, { onProgress: () => updates++ });
    const took = performance.now() - start;
    beating = false;
    const candidates = window.Contacts.buildImportCandidates(contacts, []);
    return { chars: text.length, took, longest, updates, contacts: contacts.length, ticked: candidates.filter((c) => c.selected).length };
  }, { cards: CARDS, photoBytes: PHOTO_BYTES });
  if (big.contacts !== CARDS || big.ticked !== CARDS) throw new Error(`expected ${CARDS} ticked contacts, got ${big.contacts} (${big.ticked} ticked)`);
  console.log(`${CARDS} cards with 45 KB photos: ${(big.chars / 1e6).toFixed(0)} M characters read in ${(big.took / 1000).toFixed(2)} s, ${big.updates} progress updates`);
  report('longest pause while reading', big.longest);

  const single = await page.evaluate(() => {
    const photo = 'QUJD'.repeat(500_000).replace(/(.{74})/g, '$1\r\n ');
    const text = `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big Photo\r\nPHOTO;ENCODING=b;TYPE=JPEG:${photo}\r\nTEL;TYPE=CELL:0944123456\r\nEND:VCARD\r\n`;
    const times = [];
    for (let run = 0; run < 9; run++) {
      const start = performance.now();
      const contacts = window.Contacts.parseContacts(text, 'vcard');
      times.push(performance.now() - start);
      if (contacts.length !== 1) throw new Error('the 2 MB card gave no contact');
    }
    return times.sort((a, b) => a - b)[4];
  });
  report('one card with a 2 MB photo (median)', single);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
