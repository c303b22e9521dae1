// Keyboard rules every open dialog follows: focus moves in when it opens,
// Tab and Shift+Tab stay inside, Escape asks the top dialog to close, and the
// control that opened it gets the focus back when it closes.

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

const FIELDS = 'input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled])';

/** Without layout (a test document) every element counts as shown. */
function shown(element: HTMLElement): boolean {
  if (element.closest('[hidden], [inert]')) return false;
  const layoutless = element.ownerDocument.body.getClientRects().length === 0;
  return layoutless || element.getClientRects().length > 0;
}

export function focusables(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(shown);
}

/** Where focus lands on opening: the marked control, else the first field, else the first button that is not the closing "×". */
export function firstFocus(box: HTMLElement): HTMLElement {
  const marked = box.querySelector<HTMLElement>('[data-autofocus]');
  if (marked && shown(marked)) return marked;
  const field = [...box.querySelectorAll<HTMLElement>(FIELDS)].find(shown);
  if (field) return field;
  const all = focusables(box);
  return all.find((element) => element.getAttribute('aria-label') !== 'إغلاق') ?? all[0] ?? box;
}

interface OpenDialog {
  box: HTMLElement;
  /** Escape: answers nothing; the dialog decides whether it closes. */
  onEscape: () => void;
}

// The open dialogs, the last one on top. Only the top one takes keys.
const open: OpenDialog[] = [];

/** Whether a dialog is open: the page behind it takes no keys. */
export function isDialogOpen(): boolean {
  return open.length > 0;
}

function top(): OpenDialog | undefined {
  return open[open.length - 1];
}

function onKeyDown(event: KeyboardEvent) {
  const dialog = top();
  if (!dialog || event.defaultPrevented) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    dialog.onEscape();
    return;
  }
  if (event.key !== 'Tab') return;
  const all = focusables(dialog.box);
  if (all.length === 0) {
    event.preventDefault();
    dialog.box.focus();
    return;
  }
  const first = all[0]!;
  const last = all[all.length - 1]!;
  const active = dialog.box.ownerDocument.activeElement;
  const inside = active instanceof Node && dialog.box.contains(active);
  if (event.shiftKey ? !inside || active === first || active === dialog.box : !inside || active === last) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  }
}

// Focus that lands behind the top dialog (a click on the page, a script) is
// brought back into it.
function onFocusIn(event: FocusEvent) {
  const dialog = top();
  if (!dialog) return;
  const target = event.target;
  if (target instanceof Node && dialog.box.contains(target)) return;
  // A toast or another layer above every dialog may keep its focus.
  if (target instanceof Element && target.closest('[data-toast-viewport]')) return;
  firstFocus(dialog.box).focus();
}

/** Registers an opened dialog; answers the function to call when it closes. */
export function openDialog(box: HTMLElement, onEscape: () => void): () => void {
  const doc = box.ownerDocument;
  const opener = doc.activeElement instanceof HTMLElement && doc.activeElement !== doc.body ? doc.activeElement : null;
  const entry: OpenDialog = { box, onEscape };
  if (open.length === 0) {
    doc.addEventListener('keydown', onKeyDown);
    doc.addEventListener('focusin', onFocusIn);
  }
  open.push(entry);
  if (!box.contains(doc.activeElement)) firstFocus(box).focus();
  return () => {
    const at = open.indexOf(entry);
    if (at >= 0) open.splice(at, 1);
    if (open.length === 0) {
      doc.removeEventListener('keydown', onKeyDown);
      doc.removeEventListener('focusin', onFocusIn);
    }
    // Back to the opener, unless it is gone or focus already moved on to a
    // dialog still open.
    const below = top();
    if (opener && opener.isConnected && (!below || below.box.contains(opener))) opener.focus();
    else if (below && !below.box.contains(doc.activeElement)) firstFocus(below.box).focus();
  };
}

/**
 * After the top dialog redraws: when the control holding the focus went away
 * (a step replaced by the next), the focus moves to the dialog's first field
 * rather than falling behind it.
 */
export function keepFocusInside(box: HTMLElement): void {
  const dialog = top();
  if (!dialog || dialog.box !== box) return;
  const active = box.ownerDocument.activeElement;
  if (!active || active === box.ownerDocument.body) firstFocus(box).focus();
}
