// Set-up shared by the benchmarks that run the page's TypeScript in Node.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '../web');

/** A Vite server that loads the page's modules (`ssrLoadModule`) without a bundle on disk; close it when done. */
export async function startModuleLoader() {
  const { createServer } = await import(resolve(webDir, 'node_modules/vite/dist/node/index.js'));
  return createServer({
    root: webDir,
    configFile: false,
    logLevel: 'error',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false, watch: null },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
}
