// Desktop end-to-end test of printed reports in the real program over the
// demonstration data and a customer with a long account: every report prints
// on A4 without a blank sheet, a table that runs over several sheets shows its
// heading row on each of them, and no row is cut between two sheets. The
// printed pages are kept as PNG pictures in the artifacts folder.
//   node printing.e2e.mjs --binary <zelvora> --xwindow <helper> --artifacts <dir>

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { decodePng } from './png.mjs';
import { clickElement, logInAsOwner, openTab, pageText, seedAndLogIn, settledFile } from './pageActions.mjs';
import { assert, commandLineOptions, eventually, finishTests, programWindows, programWithOwnData, startProgramSession, test } from './webdriver.mjs';

const { binary, xwindow, artifacts } = commandLineOptions();
const { count: windowCount } = programWindows(xwindow);
mkdirSync(artifacts, { recursive: true });
const prints = mkdtempSync(join(tmpdir(), 'zelvora-printing-'));
const { program, env } = programWithOwnData('printing', binary, { ZELVORA_TEST_PRINT_DIR: prints });

// The long account: enough obligations for its statement and its aging group to run over several sheets.
const LONG = 60;
// Each row carries a Latin mark of its own, which the PDF's text keeps in one piece.
const rowMark = (n) => `ROW${n}END`;

let printed = 0;
/** Prints the report on screen and answers its PDF, once the file has stopped growing. */
async function printReport(driver) {
  await clickElement(driver, '[data-testid="print-report"]');
  return settledFile(join(prints, `print-${++printed}.pdf`));
}

/** The text of each page of a PDF. */
function pageTexts(file) {
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  return Array.from({ length: pages }, (_, i) =>
    execFileSync('pdftotext', ['-f', String(i + 1), '-l', String(i + 1), '-layout', file, '-'], { encoding: 'utf8' }));
}

/** Keeps the pages as PNG and answers, for each, the share of pixels that are not white. */
function keepPages(file, name) {
  execFileSync('pdftoppm', ['-png', '-r', '60', file, join(artifacts, `print-${name}`)]);
  return readdirSync(artifacts)
    .filter((f) => f.startsWith(`print-${name}-`) && f.endsWith('.png'))
    .sort()
    .map((f) => {
      const picture = decodePng(readFileSync(join(artifacts, f)));
      let ink = 0;
      for (let y = 0; y < picture.height; y += 2) {
        for (let x = 0; x < picture.width; x += 2) {
          const [r, g, b] = picture.rgb(x, y);
          if (r < 235 || g < 235 || b < 235) ink += 1;
        }
      }
      return ink / ((picture.width * picture.height) / 4);
    });
}

// pdftotext gives Arabic in presentation forms and visual order; digits and Latin stay as they are.
const hasText = (page, latin) => page.replace(/\s+/g, ' ').includes(latin);

let driver;
try {
  driver = await startProgramSession(program.script, { env });
  await eventually('the window on screen', () => windowCount() === 1);
  await logInAsOwner(driver);
  await seedAndLogIn(
    driver,
    `const [customer] = await window.appStorage.getAll('customers');
    const stamp = '2025-01-01T00:00:00.000Z';
    for (let n = 1; n <= ${LONG}; n++) {
      await window.appStorage.create('financialObligations', { id: 'ob-long-' + n, customerId: customer.id, type: 'fixed',
        description: 'قسط شهري لخدمة الاستضافة السحابية ROW' + n + 'END', amountMinor: 1000 + n, currencyCode: 'USD',
        exchangeRate: 1, issueDate: '2025-0' + (1 + (n % 9)) + '-' + String(10 + (n % 18)), dueDate: '2025-06-01', status: 'pending',
        createdAt: stamp, updatedAt: stamp });
    }`,
  );
  await openTab(driver, 'reports');

  for (const report of ['p_l', 'ledger', 'forecast', 'aging']) {
    await test(`the ${report} report prints on A4 without a blank sheet, each table's heading on every sheet, no row cut`, async () => {
      await clickElement(driver, `[data-testid="report-${report}"]`);
      await eventually(`the ${report} report`, async () => (await pageText(driver, `[data-testid="report-${report}-view"]`)).length > 0);
      const file = await printReport(driver);
      const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
      assert(/Page size:.*\(A4\)/.test(info), `not A4\n${info}`);
      const pages = pageTexts(file);
      const ink = keepPages(file, report);
      assert(ink.length === pages.length, `${ink.length} pictures of ${pages.length} pages`);
      ink.forEach((share, i) => assert(share > 0.005, `page ${i + 1} of ${pages.length} is blank`));
      pages.forEach((text, i) => assert(text.trim().length > 0, `page ${i + 1} of ${pages.length} holds no text`));
      assert(hasText(pages.at(-1), 'sales@norvixlabs.com'), 'the footer line is not on the last page');
      if (report === 'p_l' || report === 'forecast') assert(pages.length === 1, `${report} spilled over ${pages.length} pages`);

      if (report === 'ledger' || report === 'aging') {
        assert(pages.length >= 2, `the long account fits one page (${pages.length})`);
        // Each row of the long account whole on one page: its reference and its amount together.
        for (let n = 1; n <= LONG; n += 1) {
          const holding = pages.filter((text) => hasText(text, rowMark(n)));
          assert(holding.length === 1, `row ${n} is on ${holding.length} pages`);
          const amount = (10 + n / 100).toFixed(2).replace('.', '٫').replace(/\d/g, (d) => '٠١٢٣٤٥٦٧٨٩'[d]);
          assert(hasText(holding[0], amount), `row ${n} lost its amount ${amount} to another page`);
        }
        // Every page with rows of the account carries the table's heading row: its amount column names USD.
        pages.forEach((text, i) => {
          if (/ROW\d+END/.test(text)) assert(hasText(text, 'USD'), `page ${i + 1} has rows without the heading row`);
        });
      }
    });
  }
} finally {
  await driver?.quit();
  await eventually('the window to go', () => windowCount() === 0).catch(() => {});
}
finishTests();
