// A stand-in for the desktop host's injected object, for tests. Commands are
// answered by a handler; arguments pass through JSON as on the real bridge, so
// a test sees exactly what would have been posted.
import { afterEach, beforeEach } from 'vitest';
import type { HostEventCallback, HostUpdate, Unlisten, ZelvoraBridge } from '../host';

export interface InvokeCall {
  cmd: string;
  args: Record<string, unknown>;
}

/** Answers one command: return (or resolve) the value, throw (or reject) the error. */
export type CommandHandler = (cmd: string, args: Record<string, unknown>) => unknown;

export interface FakeHost {
  bridge: ZelvoraBridge;
  /** Every command invoked, in order, with its arguments as posted. */
  calls: InvokeCall[];
  /** Replaces the command handler. */
  answer(handler: CommandHandler): void;
  /** Delivers a host event to its listeners, as {event, id, payload}. */
  emit(name: string, payload?: unknown): void;
  /** Number of live listeners of an event. */
  listenerCount(name: string): number;
  dialogAnswers: {
    open: string | string[] | null;
    save: string | null;
    ask: boolean;
  };
  messages: string[];
  openedUrls: string[];
  revealedPaths: string[];
  update: HostUpdate | null;
  /** Puts the fake on the page's global object, as the host would. */
  install(): void;
  /** Removes it again. */
  uninstall(): void;
}

export function createFakeHost(handler: CommandHandler = () => null): FakeHost {
  let currentHandler = handler;
  const listeners = new Map<string, Map<number, HostEventCallback>>();
  let nextListenerId = 1;
  const calls: InvokeCall[] = [];

  const fake: FakeHost = {
    calls,
    dialogAnswers: { open: null, save: null, ask: false },
    messages: [],
    openedUrls: [],
    revealedPaths: [],
    update: null,
    bridge: {
      async invoke(cmd: string, args: Record<string, unknown> = {}) {
        // The real bridge posts JSON text, so undefined members vanish and
        // the handler never shares objects with the caller.
        const posted = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
        calls.push({ cmd, args: posted });
        try {
          const value = await currentHandler(cmd, posted);
          return value === undefined ? null : JSON.parse(JSON.stringify(value));
        } catch (error) {
          throw typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
        }
      },
      event: {
        listen(name: string, callback: HostEventCallback): Promise<Unlisten> {
          let set = listeners.get(name);
          if (!set) listeners.set(name, (set = new Map()));
          const id = nextListenerId++;
          set.set(id, callback);
          return Promise.resolve(() => {
            set.delete(id);
          });
        },
      },
      dialog: {
        open: async () => fake.dialogAnswers.open,
        save: async () => fake.dialogAnswers.save,
        message: async (text: string) => {
          fake.messages.push(text);
        },
        ask: async (text: string) => {
          fake.messages.push(text);
          return fake.dialogAnswers.ask;
        },
      },
      app: {
        getName: async () => 'Zelvora',
        getVersion: async () => '1.3.0',
      },
      opener: {
        openUrl: async (url: string) => {
          fake.openedUrls.push(url);
        },
        revealItemInDir: async (path: string) => {
          fake.revealedPaths.push(path);
        },
      },
      updater: {
        check: async () => fake.update,
      },
    },
    answer(next: CommandHandler) {
      currentHandler = next;
    },
    emit(name: string, payload?: unknown) {
      for (const [id, callback] of [...(listeners.get(name) ?? new Map<number, HostEventCallback>())]) {
        callback({ event: name, id, payload });
      }
    },
    listenerCount(name: string) {
      return listeners.get(name)?.size ?? 0;
    },
    install() {
      globalThis.__ZELVORA__ = fake.bridge;
    },
    uninstall() {
      delete (globalThis as { __ZELVORA__?: unknown }).__ZELVORA__;
    },
  };
  return fake;
}

/**
 * Puts a fresh fake on the page before each test of the enclosing suite and
 * takes it away after; `use` receives each one.
 */
export function installFakeHostEachTest(use: (host: FakeHost) => void, handler?: CommandHandler): void {
  let current: FakeHost | undefined;
  beforeEach(() => {
    current = createFakeHost(handler);
    use(current);
    current.install();
  });
  afterEach(() => current?.uninstall());
}
