import { defineConfig } from 'vitest/config';

// End-to-end tests: Chromium driven against the loopback test host.
export default defineConfig({
  test: {
    include: ['tests/e2e/**/*.e2e.ts'],
    globalSetup: ['tests/e2e/support/ciRequirements.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
    // A loaded machine can take seconds to paint; polls wait for the page, bounded only by this.
    expect: { poll: { timeout: 30_000 } },
  },
});
