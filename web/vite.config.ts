import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import type { Plugin } from 'vite';

// The web views we run in all read WOFF2; dropping the older WOFF copies keeps
// them out of the embedded assets.
function woff2Only(): Plugin {
  return {
    name: 'zelvora-woff2-only',
    enforce: 'pre',
    transform(code, id) {
      if (!/@fontsource[\\/].*\.css$/.test(id)) return null;
      return { code: code.replace(/,\s*url\([^)]*\.woff\)\s*format\('woff'\)/g, ''), map: null };
    },
  };
}

// The page is built into ../dist, which the native build embeds and serves
// from its own origin; relative asset paths keep it loadable from any base.
export default defineConfig({
  root: __dirname,
  base: './',
  // Files served as they are at the page root ("/zelvora-logo.png" …).
  publicDir: 'assets/public',
  plugins: [woff2Only(), react(), tailwindcss()],
  server: { port: 3000, strictPort: true },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
  },
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'tests/page/**'],
    environment: 'node',
  },
});
