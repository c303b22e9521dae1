// A host bridge over the headless driver `zelvora-ipc`: the real set-up, the real
// dispatcher and a real SQLite file in a temporary data folder. Used by tests
// that check the page's SQL against the real schema.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import type { ZelvoraBridge } from '../host';
import { IpcStorageAdapter } from '../storage/ipcAdapter';

/** The driver to use: $ZELVORA_IPC, else the default build's; undefined when none is built. */
export function findDriver(): string | undefined {
  const candidates = [process.env.ZELVORA_IPC, resolve(__dirname, '../../../build/zelvora-ipc')];
  return candidates.find((path): path is string => !!path && existsSync(path));
}

export interface DriverHost {
  bridge: ZelvoraBridge;
  dataHome: string;
  close(): Promise<void>;
}

const unsupported = () => Promise.reject('not available in the headless driver');

export function startDriverHost(driver: string): DriverHost {
  const dataHome = mkdtempSync(join(tmpdir(), 'zelvora-web-'));
  const child: ChildProcessWithoutNullStreams = spawn(driver, ['--no-startup-backup'], {
    env: { ...process.env, XDG_DATA_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  // The driver answers requests one at a time, in order.
  const waiting: Array<{ resolve: (value: unknown) => void; reject: (error: unknown) => void }> = [];
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += String(chunk)));
  createInterface({ input: child.stdout }).on('line', (line) => {
    const next = waiting.shift();
    if (!next) return;
    const reply = JSON.parse(line) as { ok: boolean; value?: unknown; error?: unknown };
    if (reply.ok) next.resolve(reply.value);
    else next.reject(reply.error);
  });
  child.on('exit', (code) => {
    for (const pending of waiting.splice(0)) pending.reject(`zelvora-ipc ended (${code}): ${stderr}`);
  });

  const bridge: ZelvoraBridge = {
    invoke(cmd, args = {}) {
      return new Promise((resolvePromise, rejectPromise) => {
        waiting.push({ resolve: resolvePromise, reject: rejectPromise });
        child.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
      });
    },
    event: { listen: () => () => {} },
    dialog: { open: unsupported, save: unsupported, message: unsupported, ask: unsupported },
    app: { getName: unsupported, getVersion: unsupported },
    opener: { openUrl: unsupported, revealItemInDir: unsupported },
    updater: { check: unsupported },
  };

  return {
    bridge,
    dataHome,
    async close() {
      if (child.exitCode === null) {
        const ended = new Promise((done) => child.once('exit', done));
        child.stdin.end();
        await ended;
      }
      rmSync(dataHome, { recursive: true, force: true });
    },
  };
}

/** The desktop storage adapter over a driver host's bridge. */
export function driverAdapter(host: DriverHost): IpcStorageAdapter {
  return new IpcStorageAdapter({
    isAvailable: () => true,
    invoke: (cmd, args) => host.bridge.invoke(cmd, args) as Promise<never>,
  });
}

export interface DriverStorage {
  host: DriverHost;
  adapter: IpcStorageAdapter;
}

/** A driver on a fresh data folder and the desktop adapter over it, initialised. */
export async function startDriverStorage(driver: string): Promise<DriverStorage> {
  const host = startDriverHost(driver);
  const adapter = driverAdapter(host);
  try {
    await adapter.initialize();
  } catch (error) {
    await host.close();
    throw error;
  }
  return { host, adapter };
}
