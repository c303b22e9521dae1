// What the screen suites check of a window's layout, run in the page through
// WebDriver: nothing scrolls sideways, no control is outside the window or cut
// by a box around it, and the window itself is never scrolled, not even when
// focus reaches a control.

/**
 * The layout's faults as a list of texts, empty when there are none. Only what
 * is drawn counts: controls of no size (hidden inputs) and those under
 * `display: none` are skipped.
 */
export const LAYOUT_FAULTS = `
  const faults = [];
  const describe = (e) => {
    const label = (e.getAttribute('data-testid') || e.getAttribute('aria-label') || e.getAttribute('title') || e.innerText || e.value || e.placeholder || '').trim().replace(/\\s+/g, ' ').slice(0, 40);
    return e.tagName.toLowerCase() + (label ? ' "' + label + '"' : '');
  };
  const round = (r) => [r.left, r.top, r.right, r.bottom].map(Math.round).join(',');
  const root = document.scrollingElement || document.documentElement;
  if (scrollX !== 0 || scrollY !== 0 || root.scrollLeft !== 0 || root.scrollTop !== 0) {
    faults.push('the window is scrolled to ' + scrollX + ',' + scrollY);
  }
  if (root.scrollWidth > innerWidth + 1) faults.push('the window is ' + root.scrollWidth + 'px wide');
  if (root.scrollHeight > innerHeight + 1) faults.push('the window is ' + root.scrollHeight + 'px high');

  for (const e of document.querySelectorAll('body *')) {
    if (e.clientWidth === 0) continue;
    const style = getComputedStyle(e);
    if ((style.overflowX === 'auto' || style.overflowX === 'scroll') && e.scrollWidth > e.clientWidth + 1) {
      faults.push(describe(e).slice(0, 60) + ' scrolls sideways by ' + (e.scrollWidth - e.clientWidth) + 'px');
    }
  }

  const controls = document.querySelectorAll('button, a[href], input:not([type="hidden"]), select, textarea, [role="tab"], [tabindex]:not([tabindex="-1"])');
  for (const e of controls) {
    const r = e.getBoundingClientRect();
    if (r.width <= 1 || r.height <= 1) continue;
    if (getComputedStyle(e).visibility === 'hidden') continue;
    if (r.left < -0.5 || r.right > innerWidth + 0.5) {
      faults.push(describe(e) + ' lies outside the window at ' + round(r));
      continue;
    }
    // Sideways nothing may be cut or need scrolling; up and down a box that scrolls may hold
    // more, and what it holds is reached by scrolling it.
    let scrolledInto = false;
    for (let a = e.parentElement; a && a !== document.body; a = a.parentElement) {
      const style = getComputedStyle(a);
      const box = a.getBoundingClientRect();
      const cutX = style.overflowX !== 'visible' && (r.left < box.left - 0.5 || r.right > box.right + 0.5);
      const cutY = !scrolledInto && (style.overflowY === 'hidden' || style.overflowY === 'clip') && (r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5);
      if (style.overflowY === 'auto' || style.overflowY === 'scroll') scrolledInto = true;
      if (cutX || cutY) {
        faults.push(describe(e) + ' at ' + round(r) + ' is cut by ' + describe(a).slice(0, 40) + ' at ' + round(box));
        break;
      }
      if (style.position === 'fixed') break;
    }
  }
  return faults;`;

/**
 * Focuses every control of the page in turn, as Tab would, each for a frame,
 * and answers those after which the window had moved, as texts. The body of an
 * async script (`runAsync`): the web view scrolls to a focused control in its
 * next frame, and the page puts the window back when it sees it scrolled, so
 * the scroll is caught as it happens, before that listener runs.
 */
export const FOCUS_MOVES_WINDOW = `
  const moved = [];
  const root = document.scrollingElement || document.documentElement;
  let seen = null;
  const record = () => {
    if (scrollX !== 0 || scrollY !== 0) seen = scrollX + ',' + scrollY;
  };
  window.addEventListener('scroll', record, true);
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const before = document.activeElement;
  try {
    const controls = document.querySelectorAll('button, a[href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])');
    for (const e of controls) {
      if (e.disabled) continue;
      seen = null;
      e.focus();
      await frame();
      record();
      if (seen) {
        moved.push((e.getAttribute('data-testid') || e.tagName.toLowerCase() + ' "' + (e.innerText || e.placeholder || '').trim().slice(0, 30) + '"') + ' moved the window to ' + seen);
        window.scrollTo(0, 0);
        root.scrollTop = 0;
        root.scrollLeft = 0;
      }
      e.blur();
    }
  } finally {
    window.removeEventListener('scroll', record, true);
    if (before && before.focus) before.focus();
  }
  return moved;`;
