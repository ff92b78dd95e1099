import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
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

/**
 * The web-service key is a build setting (TAVRO_API_KEY), never committed: the shipped config.json
 * holds an empty key, which keeps usage reporting silent.
 */
function webServiceKey(): Plugin {
  return {
    name: 'tavro-web-service-key',
    apply: 'build',
    writeBundle(options) {
      const key = process.env.TAVRO_API_KEY ?? '';
      if (key === '') return;
      const file = resolve(options.dir ?? 'dist', 'config.json');
      const config = JSON.parse(readFileSync(file, 'utf8'));
      config.api = { ...config.api, apiKey: key };
      writeFileSync(file, JSON.stringify(config, null, 2) + '\n');
    },
  };
}

export default defineConfig({
  plugins: [svelte(), versionStamp(), webServiceKey()],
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
