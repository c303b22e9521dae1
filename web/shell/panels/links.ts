// Opening the maker's links from the panels. Unlike openExternal, a failure here
// tries nothing else: the link simply does not open.
import { invoke, isDesktopHost, opener } from '../../data/host';

function openBrowserWindow(link: string): void {
  try {
    globalThis.open?.(link, '_blank', 'noopener');
  } catch {
    // nothing opens
  }
}

/** A news link: the host's open command, or a browser window. */
export async function openNewsLink(link: string): Promise<void> {
  if (!isDesktopHost()) return openBrowserWindow(link);
  await invoke('open_external', { path: link }).catch(() => undefined);
}

/** A contact link of the about box (web, mailto:, tel:): the host's URL opener, or a browser window. */
export async function openUrlViaOpener(link: string): Promise<void> {
  if (!isDesktopHost()) return openBrowserWindow(link);
  await opener.openUrl(link).catch(() => undefined);
}
