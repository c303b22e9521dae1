// One page of a long list: only its rows are drawn, while counts and filters
// stay over the whole list.

export interface ListWindow<T> {
  /** The rows of the page shown. */
  rows: readonly T[];
  /** The page shown, 1-based, capped at the number of pages. */
  page: number;
  pages: number;
  /** 1-based positions of the first and last row shown (0 and 0 for an empty list). */
  first: number;
  last: number;
  total: number;
}

/** The requested page of `list` (capped to the pages there are), `size` rows to a page. */
export function pageOf<T>(list: readonly T[], requested: number, size: number): ListWindow<T> {
  const pages = Math.max(1, Math.ceil(list.length / size));
  const page = Math.min(Math.max(1, Math.floor(requested) || 1), pages);
  const start = (page - 1) * size;
  const rows = list.slice(start, start + size);
  return { rows, page, pages, first: rows.length === 0 ? 0 : start + 1, last: start + rows.length, total: list.length };
}

/** The page that holds the row at `index` (0-based). */
export function pageHolding(index: number, size: number): number {
  return index < 0 ? 1 : Math.floor(index / size) + 1;
}

/**
 * How many rows, from the first, fill `height` px at `perLine` rows to a line
 * of about `lineHeight` px: at least one line, never more than `total`.
 */
export function rowsFilling(height: number, lineHeight: number, perLine: number, total: number): number {
  const lines = Math.max(1, Math.ceil(Math.max(0, height) / Math.max(1, lineHeight)));
  return Math.max(0, Math.min(total, lines * Math.max(1, Math.floor(perLine))));
}
