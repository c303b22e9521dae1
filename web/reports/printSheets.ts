// A report laid out on A4 sheets before it is printed. The web view neither
// repeats a table's heading row on the next page nor keeps a row whole, so the
// report is cut into sheets here: a copy of it is measured at the paper's
// width and filled in sheet by sheet, a table that runs over continues on the
// next sheet under a copy of its heading, and a heading never ends a sheet.
// print.css prints the sheets in place of the report on screen.

/** What a sheet may hold: a check of the sheet as filled so far. */
export type SheetFits = (sheet: HTMLElement) => boolean;

const HEADING = /^H[1-6]$/;

function isHeading(block: Element): boolean {
  return HEADING.test(block.tagName) || block.hasAttribute('data-print-heading');
}

/** The table a block is or holds, when its rows may go on several sheets. */
function rowsOf(block: Element): { table: HTMLTableElement; body: HTMLTableSectionElement } | null {
  const table = block instanceof HTMLTableElement ? block : block.querySelector('table');
  const body = table?.tBodies[0];
  return table && body && body.rows.length > 1 ? { table, body } : null;
}

/**
 * Places `blocks` (copies, moved into the sheets) on sheets made by
 * `newSheet`, each holding what `fits` allows, and `footer` after the last
 * block where `fitsLast` allows it (the last sheet may give up its bottom
 * spacing to it). Answers the sheets, none of them empty.
 */
export function fillSheets(
  blocks: readonly Element[],
  footer: Element | null,
  newSheet: () => HTMLElement,
  fits: SheetFits,
  fitsLast: SheetFits = fits,
): HTMLElement[] {
  const sheets: HTMLElement[] = [];
  let sheet = newSheet();
  sheets.push(sheet);
  const nextSheet = () => {
    sheet = newSheet();
    sheets.push(sheet);
  };

  /** Puts `block` on the sheet; answers false (and takes it off) when it does not fit. */
  const tryPlace = (block: Element): boolean => {
    sheet.appendChild(block);
    if (fits(sheet)) return true;
    block.remove();
    return false;
  };

  /** Starts a new sheet, taking along the headings that would otherwise end this one. */
  const turnPage = () => {
    const children = Array.from(sheet.children);
    let cut = children.length;
    while (cut > 0 && isHeading(children[cut - 1]!)) cut -= 1;
    // A sheet of headings alone keeps them: they have nothing to go with.
    const carried = cut > 0 ? children.slice(cut) : [];
    carried.forEach((heading) => heading.remove());
    nextSheet();
    carried.forEach((heading) => sheet.appendChild(heading));
  };

  const placeRows = (block: Element) => {
    const { body } = rowsOf(block)!;
    const rows = Array.from(body.rows);
    // The block as it stands above its rows (a title, the heading row), copied for each sheet it reaches.
    rows.forEach((row) => row.remove());
    const head = block.cloneNode(true) as Element;
    let part = block;
    let partBody = body;
    let placed = 0;
    const startPart = (onNewSheet: boolean) => {
      if (onNewSheet) turnPage();
      part = head.cloneNode(true) as Element;
      partBody = rowsOf(part)?.body ?? (part instanceof HTMLTableElement ? part.tBodies[0]! : part.querySelector('tbody')!);
      sheet.appendChild(part);
      placed = 0;
    };
    sheet.appendChild(part);
    for (const row of rows) {
      partBody.appendChild(row);
      if (fits(sheet)) {
        placed += 1;
        continue;
      }
      row.remove();
      if (placed === 0) {
        // Not even one row under the heading: the whole part starts on the next sheet.
        part.remove();
        startPart(sheet.childElementCount > 0);
      } else {
        startPart(true);
      }
      partBody.appendChild(row);
      placed = 1;
    }
  };

  for (const block of blocks) {
    if (tryPlace(block)) continue;
    if (rowsOf(block)) {
      placeRows(block);
      continue;
    }
    if (sheet.childElementCount > 0) turnPage();
    // Taller than a sheet on its own: it goes as it is, and the printer cuts it.
    sheet.appendChild(block);
  }

  if (footer) {
    sheet.appendChild(footer);
    if (!fitsLast(sheet)) {
      footer.remove();
      nextSheet();
      sheet.appendChild(footer);
    }
  }
  return sheets.filter((s) => s.childElementCount > 0);
}

// The page the program prints on: A4 within the print set-up's default margins
// (6.35 mm). The web view lays a printed page out at 1.25 CSS pixels a point
// (and draws it shrunk to fit), so that is its size in pixels here. A sheet is
// filled to a little less than that, for rounding.
const POINTS_A_MM = 72 / 25.4;
const PIXELS_A_POINT = 1.25;
export const SHEET_WIDTH_PX = (210 - 2 * 6.35) * POINTS_A_MM * PIXELS_A_POINT;
export const SHEET_HEIGHT_PX = (297 - 2 * 6.35) * POINTS_A_MM * PIXELS_A_POINT * 0.97;

const SHEETS_CLASS = 'print-sheets';

/** Takes away the sheets of an earlier print. */
export function removePrintSheets(doc: Document = document): void {
  doc.querySelectorAll(`.${SHEETS_CLASS}`).forEach((sheets) => sheets.remove());
}

/**
 * Lays a copy of `area` (the report on screen and its footer line) out on
 * sheets, in a box of the page that print.css prints instead of `area`, and
 * answers that box. It stays until the next print or `removePrintSheets`: the
 * print operation may draw the pages after the call that started it returns.
 */
export function buildPrintSheets(area: HTMLElement, doc: Document = document): HTMLElement {
  removePrintSheets(doc);
  const box = doc.createElement('div');
  box.className = `${SHEETS_CLASS} printable-area`;
  box.dir = 'rtl';
  box.style.width = `${SHEET_WIDTH_PX}px`;
  doc.body.appendChild(box);

  const footerSource = area.querySelector('.print-footer');
  const footer = footerSource ? (footerSource.cloneNode(true) as Element) : null;
  const blocks: Element[] = [];
  for (const child of Array.from(area.children)) {
    if (child === footerSource) continue;
    // A report is one element of blocks; each of them may start a sheet.
    const parts = child.children.length > 0 ? Array.from(child.children) : [child];
    parts.forEach((part) => blocks.push(part.cloneNode(true) as Element));
  }

  const newSheet = () => {
    const sheet = doc.createElement('section');
    sheet.className = 'print-sheet';
    box.appendChild(sheet);
    return sheet;
  };
  const height = (sheet: HTMLElement) => sheet.getBoundingClientRect().height;
  // The last sheet prints without its bottom spacing (print.css), which the footer line may take.
  const bottomSpacing = (sheet: HTMLElement) => parseFloat(getComputedStyle(sheet).paddingBottom) || 0;
  fillSheets(
    blocks,
    footer,
    newSheet,
    (sheet) => height(sheet) <= SHEET_HEIGHT_PX,
    (sheet) => height(sheet) - bottomSpacing(sheet) <= SHEET_HEIGHT_PX,
  );
  box.style.width = '';
  box.querySelectorAll('.print-sheet:empty').forEach((sheet) => sheet.remove());
  return box;
}
