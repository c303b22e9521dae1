// Page-wide rules for number fields: the mouse wheel never changes an amount
// (nor scrolls the page over one), and focusing a field selects its text.

function isNumberInput(target: EventTarget | null): target is HTMLInputElement {
  return target instanceof HTMLInputElement && target.type === 'number';
}

/** Installs both listeners on the document; answers the function that removes them. */
export function installNumberInputGuards(doc: Document = document): () => void {
  const onWheel = (event: WheelEvent) => {
    if (!isNumberInput(event.target)) return;
    event.preventDefault();
    event.target.blur();
  };
  const onFocusIn = (event: FocusEvent) => {
    if (isNumberInput(event.target)) event.target.select();
  };
  doc.addEventListener('wheel', onWheel, { capture: true, passive: false });
  doc.addEventListener('focusin', onFocusIn);
  return () => {
    doc.removeEventListener('wheel', onWheel, { capture: true });
    doc.removeEventListener('focusin', onFocusIn);
  };
}
