// Opening things outside the page: links and folders through the desktop host's
// opener command, help pages from the local resources or, failing that, online.
import { invoke, isDesktopHost } from '../../data/host';

const DEFAULT_ONLINE_HELP_BASE_URL = 'https://norvixlabs.com/zelvora/help/';

/** The online help pages; a build may point it elsewhere with VITE_ONLINE_HELP_BASE_URL. */
export const ONLINE_HELP_BASE_URL: string = withTrailingSlash(
  (import.meta.env?.VITE_ONLINE_HELP_BASE_URL as string | undefined) || DEFAULT_ONLINE_HELP_BASE_URL,
);

function withTrailingSlash(url: string): string {
  return url.endsWith('/') ? url : `${url}/`;
}

function openInBrowserWindow(target: string): void {
  try {
    globalThis.open?.(target, '_blank');
  } catch {
    // nothing more can be done: the worst case is that nothing opens
  }
}

/** Opens a web address, "mailto:"/"tel:" link or folder; never fails. */
export async function openExternal(target: string): Promise<void> {
  if (isDesktopHost()) {
    try {
      await invoke('open_external', { path: target });
      return;
    } catch {
      // fall through to a browser window
    }
  }
  openInBrowserWindow(target);
}

/** Opens a help page ("index.html", "01.html" … "09.html"); never fails. */
export async function openHelp(page: string): Promise<void> {
  if (isDesktopHost()) {
    try {
      await invoke('open_help', { page });
      return;
    } catch {
      // the local page is missing or could not be opened: use the online one
    }
  }
  await openExternal(ONLINE_HELP_BASE_URL + page);
}

export function openHelpIndex(): Promise<void> {
  return openHelp('index.html');
}
