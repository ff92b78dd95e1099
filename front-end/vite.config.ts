import { defineConfig, type Plugin } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

const immutable = '_app/immutable';

/** Writes the build stamp the shell serves as /_app/version.json. */
function versionStamp(): Plugin {
  return {
    name: 'tavro-version-stamp',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: '_app/version.json',
        source: JSON.stringify({ version: String(Date.now()) }),
      });
    },
  };
}

export default defineConfig({
  plugins: [svelte(), versionStamp()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: immutable,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: `${immutable}/entry/[name]-[hash].js`,
        chunkFileNames: `${immutable}/chunks/[name]-[hash].js`,
        assetFileNames: `${immutable}/assets/[name]-[hash][extname]`,
      },
    },
  },
  test: {
    include: ['tests/**/*.test.ts'],
    exclude: ['tests/e2e/**'],
    environment: 'node',
  },
});
