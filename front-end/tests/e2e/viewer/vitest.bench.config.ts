import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The page benchmarks (canvas, compare view, sheets panel): Chromium driven against the loopback test host, one file at a time.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../../..', import.meta.url)),
    include: ['tests/e2e/**/*.bench.ts'],
    globalSetup: ['tests/e2e/support/ciRequirements.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 300_000,
  },
});
