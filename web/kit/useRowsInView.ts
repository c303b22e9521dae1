// The rows of a long page mounted only as far down as they can be seen: the
// rows down to a little below the bottom of the window are in the page, and an
// empty box of about the others' height keeps the scrollbar where it would be.
// Scrolling down, focus entering the list and printing mount the rest. Counts,
// pagers and filters stay the caller's, over the whole list.
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { rowsFilling } from './listWindow';

/** How far below the visible bottom rows are mounted ahead of the scroll, px. */
const AHEAD = 400;
/** Room kept above a list brought back into view (its heading, a table's head row), px. */
const ABOVE = 72;

export interface RowsInView {
  /** How many rows, from the first, are mounted. */
  count: number;
  /** The height to keep below the mounted rows for the others (0 once all are mounted). */
  restHeight: number;
  /** On the element that holds the rows and, last, the kept height. */
  listRef: (element: HTMLElement | null) => void;
}

export interface RowShape {
  /** About how high a line of rows is, with the gap under it, px. */
  lineHeight: number;
  /** Rows side by side on a line (a grid's columns). */
  perLine?: number;
}

/**
 * The nearest box that scrolls the element up and down (the element itself if
 * it does), or null for the window. A box that only scrolls sideways holds all
 * its height, so it is passed over.
 */
function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let at: HTMLElement | null = element; at && at !== document.body; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if ((overflowY === 'auto' || overflowY === 'scroll') && at.scrollHeight > at.clientHeight + 1) return at;
  }
  return null;
}

/**
 * The rows of `total` to mount. `restart` names what is shown (the page, the
 * search, the filter): when it changes, the list starts again from a window's
 * worth of rows and is brought back into view if it was scrolled past.
 */
export function useRowsInView(total: number, { lineHeight, perLine = 1 }: RowShape, restart: unknown): RowsInView {
  const fill = () => rowsFilling(window.innerHeight + AHEAD, lineHeight, perLine, total);
  // What is shown starts again from a window's worth of rows (set while rendering: the same answer every time).
  const held = useRef<{ restart: unknown; count: number } | null>(null);
  if (held.current === null || !Object.is(held.current.restart, restart)) held.current = { restart, count: fill() };
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const setHeld = useCallback((next: { restart: unknown; count: number }) => {
    if (!held.current || !Object.is(held.current.restart, next.restart) || next.count <= held.current.count) return;
    held.current = next;
    redraw();
  }, []);
  const count = Math.min(total, held.current.count);
  const restHeight = count >= total ? 0 : Math.ceil((total - count) / perLine) * lineHeight;
  const [element, setElement] = useState<HTMLElement | null>(null);

  const latest = useRef({ count, total, restart, restHeight });
  latest.current = { count, total, restart, restHeight };

  /** Mounts the rows that reach below the visible bottom, if some are missing. */
  const fillView = useCallback(() => {
    const { count, total, restart, restHeight } = latest.current;
    if (!element || count >= total) return;
    const box = element.getBoundingClientRect();
    // Nothing laid out (no engine measures it): every row.
    if (box.width === 0 && box.height === 0) {
      setHeld({ restart, count: total });
      return;
    }
    const scroller = scrollerOf(element);
    const bottom = Math.min(window.innerHeight, scroller ? scroller.getBoundingClientRect().bottom : window.innerHeight);
    // Where the mounted rows end: a list that scrolls itself holds them past its own bottom.
    const end = (scroller === element ? box.top - element.scrollTop + element.scrollHeight : box.bottom) - restHeight;
    const missing = bottom + AHEAD - end;
    if (missing > 0) setHeld({ restart, count: count + rowsFilling(missing, lineHeight, perLine, total - count) });
  }, [element, lineHeight, perLine, setHeld]);

  // Something else shown from its top: a list scrolled past comes back into view.
  const shownRestart = useRef(restart);
  useLayoutEffect(() => {
    if (Object.is(shownRestart.current, restart)) return;
    shownRestart.current = restart;
    if (!element) return;
    const scroller = scrollerOf(element);
    if (!scroller) return;
    if (scroller === element) {
      scroller.scrollTop = 0;
      return;
    }
    const past = scroller.getBoundingClientRect().top - element.getBoundingClientRect().top + ABOVE;
    if (past > 0) scroller.scrollTop = Math.max(0, scroller.scrollTop - past);
  }, [restart, element]);

  useLayoutEffect(fillView, [fillView, count, total, restart]);

  useEffect(() => {
    if (!element) return;
    let frame = 0;
    const onScroll = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          fillView();
        });
    };
    const mountAll = () => {
      const { count, total, restart } = latest.current;
      if (count < total) setHeld({ restart, count: total });
    };
    // Printing draws every row before the page is laid out for paper.
    const beforePrint = () => flushSync(mountAll);
    // Scrolls do not bubble: the window hears those of every box while capturing.
    window.addEventListener('scroll', onScroll, { capture: true, passive: true });
    window.addEventListener('resize', onScroll);
    // The keyboard walks every row: focus inside the list mounts them all.
    element.addEventListener('focusin', mountAll);
    window.addEventListener('beforeprint', beforePrint);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('scroll', onScroll, { capture: true });
      window.removeEventListener('resize', onScroll);
      element.removeEventListener('focusin', mountAll);
      window.removeEventListener('beforeprint', beforePrint);
    };
  }, [element, fillView, setHeld]);

  return { count, restHeight, listRef: setElement };
}
