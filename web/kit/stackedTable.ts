// A table that turns into labelled cards in a narrow box (stackedTable.css):
// the box and the table take these classes, the table the headings as style.
import type { CSSProperties } from 'react';
import './stackedTable.css';

export const STACKED_TABLE_BOX = 'stacked-table-box';
export const STACKED_TABLE = 'stacked-table';
/** A cell that takes two places of a card (a description). */
export const STACK_WIDE = 'stack-wide';
/** A cell that takes a card's whole width (its actions). */
export const STACK_WHOLE = 'stack-whole';

/** The headings as the custom properties that label each cell of a card. */
export function stackedLabels(headings: readonly string[]): CSSProperties {
  return Object.fromEntries(headings.map((heading, i) => [`--column-${i + 1}`, JSON.stringify(heading)])) as CSSProperties;
}
