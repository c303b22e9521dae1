// The page's one door to the desktop host. The host injects `window.__ZELVORA__`
// at document start; everything else in the page goes through this module, and
// tests put a fake object in its place (see testing/fakeHost.ts).

export type Unlisten = () => void;

/** What an event listener receives: the event's name, the listener's id and the payload. */
export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type HostEventCallback = (event: HostEvent) => void;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = 'info' | 'warning' | 'error';

export interface MessageDialogOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
}

export interface AskDialogOptions extends MessageDialogOptions {
  cancelLabel?: string;
}

/** Progress of an update download, as the host reports it. */
export type UpdateProgressEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: Record<string, never> };

/** An offered update, as answered by `updater.check()`. */
export interface HostUpdate {
  version: string;
  currentVersion?: string;
  date?: string | null;
  body?: string | null;
  downloadAndInstall(onEvent?: (event: UpdateProgressEvent) => void): Promise<void>;
}

/** The object the desktop host injects as `window.__ZELVORA__`. */
export interface ZelvoraBridge {
  /** Runs a native command; resolves with its value, rejects with its error text. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  event: {
    /** Subscribes to a host event; answers the function that ends the subscription. */
    listen(name: string, callback: HostEventCallback): Unlisten | Promise<Unlisten>;
  };
  dialog: {
    open(options?: OpenDialogOptions): Promise<string | string[] | null>;
    save(options?: SaveDialogOptions): Promise<string | null>;
    /** `options` may also be just the title. */
    message(text: string, options?: MessageDialogOptions | string): Promise<void>;
    ask(text: string, options?: AskDialogOptions | string): Promise<boolean>;
  };
  app: {
    getName(): Promise<string>;
    getVersion(): Promise<string>;
  };
  /** Absent in hosts that print through the page's own window.print(). */
  webview?: {
    /** Prints the page through the host's print dialog. */
    print(): Promise<void>;
  };
  opener: {
    openUrl(url: string): Promise<void>;
    revealItemInDir(path: string): Promise<void>;
  };
  updater: {
    check(): Promise<HostUpdate | null>;
  };
}

declare global {
  var __ZELVORA__: ZelvoraBridge | undefined;
}

export const NO_HOST_TEXT = 'The desktop host is not available on this page.';

/** The injected object, or undefined in a plain browser. Read on every call. */
export function getBridge(): ZelvoraBridge | undefined {
  const candidate = (globalThis as { __ZELVORA__?: unknown }).__ZELVORA__;
  if (candidate && typeof candidate === 'object' && typeof (candidate as ZelvoraBridge).invoke === 'function') {
    return candidate as ZelvoraBridge;
  }
  return undefined;
}

/** True when the page runs inside the desktop host (its bridge object is present). */
export function isDesktopHost(): boolean {
  return getBridge() !== undefined;
}

/**
 * The text of a failure: a text as it is, else its message, else its JSON form.
 * Host rejections are texts already; this also covers errors thrown on the page.
 */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  try {
    const json = JSON.stringify(error);
    return json === undefined ? String(error) : json;
  } catch {
    return String(error);
  }
}

function requireBridge(): ZelvoraBridge {
  const bridge = getBridge();
  if (!bridge) throw NO_HOST_TEXT;
  return bridge;
}

// Every call answers a promise that rejects with a text, whatever the bridge threw.
async function call<T>(run: (bridge: ZelvoraBridge) => T | Promise<T>): Promise<T> {
  try {
    return await run(requireBridge());
  } catch (error) {
    throw errorText(error);
  }
}

/** Runs a native command. Resolves with its value; rejects with its error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return call((bridge) => bridge.invoke(cmd, args) as Promise<T>);
}

export const event = {
  /** Subscribes to a host event; resolves with the function that unsubscribes. */
  listen(name: string, callback: HostEventCallback): Promise<Unlisten> {
    return call(async (bridge) => {
      const unlisten = await bridge.event.listen(name, callback);
      return typeof unlisten === 'function' ? unlisten : () => {};
    });
  },
};

export const dialog = {
  open: (options?: OpenDialogOptions) => call((b) => b.dialog.open(options)),
  save: (options?: SaveDialogOptions) => call((b) => b.dialog.save(options)),
  message: (text: string, options?: MessageDialogOptions | string) => call((b) => b.dialog.message(text, options)),
  ask: (text: string, options?: AskDialogOptions | string) => call((b) => b.dialog.ask(text, options)),
};

export const app = {
  getName: () => call((b) => b.app.getName()),
  getVersion: () => call((b) => b.app.getVersion()),
};

export const opener = {
  openUrl: (url: string) => call((b) => b.opener.openUrl(url)),
  revealItemInDir: (path: string) => call((b) => b.opener.revealItemInDir(path)),
};

export const updater = {
  /** Resolves with the offered update, or null when there is none. */
  check: () => call((b) => b.updater.check()),
};

/** Prints the page: through the desktop host's print operation, else the browser's own. */
export async function printPage(): Promise<void> {
  const print = getBridge()?.webview?.print;
  if (print) await print();
  else window.print();
}
