// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { fillSheets } from './printSheets';

// Blocks of a report written as HTML; each element's height is its data-h,
// a sheet holds 10.
function blocksOf(html: string): Element[] {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  return Array.from(holder.children);
}

const heightOf = (element: Element): number =>
  Number(element.getAttribute('data-h') ?? 0) + Array.from(element.children).reduce((sum, child) => sum + heightOf(child), 0);

function fill(html: string, footer = '<p class="print-footer" data-h="1">footer</p>') {
  const sheets = fillSheets(blocksOf(html), blocksOf(footer)[0] ?? null, () => document.createElement('section'), (sheet) => heightOf(sheet) <= 10);
  return sheets.map((sheet) =>
    Array.from(sheet.children).map((block) => {
      const rows = Array.from(block.querySelectorAll('tbody tr')).map((row) => row.textContent);
      const heads = block.querySelectorAll('thead').length;
      return rows.length > 0 || block.querySelector('table') ? `${block.getAttribute('id') ?? block.tagName}[${heads ? 'head ' : ''}${rows.join(' ')}]` : block.textContent;
    }),
  );
}

const table = (id: string, rows: number, rowHeight = 1, head = '') =>
  `<div id="${id}">${head}<table><thead data-h="1"><tr><th>h</th></tr></thead><tbody>${Array.from(
    { length: rows },
    (_, i) => `<tr data-h="${rowHeight}"><td>r${i + 1}</td></tr>`,
  ).join('')}</tbody></table></div>`;

describe('laying a report out on sheets', () => {
  it('keeps a short report and its footer on one sheet, with no empty sheet after it', () => {
    expect(fill('<h2 data-h="2">title</h2>' + table('t', 3))).toEqual([['title', 't[head r1 r2 r3]', 'footer']]);
  });

  it('continues a long table on the next sheets under a copy of its heading row, each row whole', () => {
    expect(fill('<div data-h="3">top</div>' + table('t', 22))).toEqual([
      ['top', 't[head r1 r2 r3 r4 r5 r6]'],
      ['t[head r7 r8 r9 r10 r11 r12 r13 r14 r15]'],
      ['t[head r16 r17 r18 r19 r20 r21 r22]', 'footer'],
    ]);
  });

  it('never ends a sheet with a heading: it goes over with what follows it', () => {
    expect(fill('<div data-h="6">top</div><h3 data-h="2">list</h3><div data-h="4">block</div>')).toEqual([['top'], ['list', 'block', 'footer']]);
  });

  it('starts a block on the next sheet rather than splitting it, and its table too when not a row fits under its title', () => {
    expect(fill('<div data-h="7">top</div>' + table('g', 4, 1, '<p data-h="2">customer</p>'))).toEqual([['top'], ['g[head r1 r2 r3 r4]', 'footer']]);
  });

  it('repeats a group\'s own title above the rest of its rows on the next sheet', () => {
    expect(fill(table('g', 12, 1, '<p data-h="2">customer</p>'))).toEqual([
      ['g[head r1 r2 r3 r4 r5 r6 r7]'],
      ['g[head r8 r9 r10 r11 r12]', 'footer'],
    ]);
  });

  it('puts the footer on a sheet of its own only when the last sheet is full', () => {
    expect(fill('<div data-h="10">full</div>')).toEqual([['full'], ['footer']]);
  });

  it('lets the footer take the last sheet\'s bottom spacing', () => {
    const [footer] = blocksOf('<p data-h="1">footer</p>');
    const sheets = fillSheets(blocksOf('<div data-h="9">body</div>'), footer!, () => document.createElement('section'), (sheet) => heightOf(sheet) + 1 <= 10, (sheet) => heightOf(sheet) <= 10);
    expect(sheets.map((sheet) => sheet.textContent)).toEqual(['bodyfooter']);
  });

  it('lets a block taller than a sheet go on a sheet of its own', () => {
    expect(fill('<div data-h="2">a</div><div data-h="14">huge</div><div data-h="2">b</div>')).toEqual([['a'], ['huge'], ['b', 'footer']]);
  });
});
