// Builds the two documents of the bundle into dist/: content-hashed scripts
// and styles under /assets/, the platform layer as the shared "state" chunk
// that both documents preload, and the WebAssembly modules beside them.
import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default defineConfig({
  root: here('./web'),
  base: './',
  publicDir: here('./web/public'),
  resolve: {
    alias: { '@wasm': here('../build/web/out') },
  },
  server: { port: 5173, strictPort: true, fs: { allow: [here('..')] } },
  build: {
    outDir: here('../dist'),
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      input: { main: here('./web/index.html'), brimlet: here('./web/brimlet.html') },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        manualChunks(id) {
          // The account service client is the product's alone.
          if (id.includes('/ui/web/platform/') && !id.endsWith('/account-service.js')) return 'state';
          return undefined;
        },
      },
    },
  },
});
