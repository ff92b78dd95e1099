import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The canvas page benchmark: Chromium driven against the loopback test host, one file at a time.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../../..', import.meta.url)),
    include: ['tests/e2e/viewer/*.bench.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 300_000,
  },
});
