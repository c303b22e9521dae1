// The window itself never scrolls: only the page area does. Focus or a wheel
// reaching something that sticks out of the frame would otherwise shift the
// whole window, sidebar and header included.

/** Puts the window back at its origin whenever it scrolls; answers the function that stops it. */
export function keepWindowAtOrigin(win: Window = window): () => void {
  const onScroll = () => {
    if (win.scrollX !== 0 || win.scrollY !== 0) win.scrollTo(0, 0);
  };
  win.addEventListener('scroll', onScroll);
  return () => win.removeEventListener('scroll', onScroll);
}
