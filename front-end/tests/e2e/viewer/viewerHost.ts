// Starts the canvas harness page in headless Chromium against the real back-end: the loopback test
// host serves the page and its IPC; the harness bundle replaces the page's own entry script, so the
// canvas runs alone with its stores reachable from the test.

import { mkdirSync, readFileSync } from 'node:fs';
import { extname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { openBrowser, type OpenBrowser } from '../support/browser';
import { buildDir, LoopbackHost } from '../support/loopbackHost';

export { loopbackHostBuilt } from '../support/loopbackHost';
export { haveRealFiles, realFile } from '../support/realFiles';

const here = import.meta.dirname;
/** Where the harness bundle is served from, on the host's own origin. */
const HARNESS_PATH = '/__canvas-harness/';

export interface Viewer {
  page: Page;
  /** A folder under the build tree for screenshots and generated drawings. */
  outDir: string;
  /** Scripts the host: a command of its control interface ("dialog", ...) with its JSON body. */
  control(command: string, body: unknown): Promise<unknown>;
  close(): Promise<void>;
}

async function buildHarness(outDir: string): Promise<void> {
  await build({
    root: join(here, 'harness'),
    base: HARNESS_PATH,
    configFile: false,
    logLevel: 'warn',
    plugins: [svelte()],
    build: { outDir, emptyOutDir: true },
  });
}

const CONTENT_TYPES: Record<string, string> = {
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.html': 'text/html',
};

/** Serves the harness bundle, and swaps the page's entry script for the harness's. */
async function routeHarness(page: Page, origin: string, bundle: string): Promise<void> {
  const harnessHtml = readFileSync(join(bundle, 'index.html'), 'utf8');
  const harnessScripts = harnessHtml.match(/<script type="module"[^>]*><\/script>|<link rel="stylesheet"[^>]*>/g) ?? [];
  await page.route(`${origin}${HARNESS_PATH}**`, (route) => {
    const file = join(bundle, new URL(route.request().url()).pathname.slice(HARNESS_PATH.length));
    void route.fulfill({ body: readFileSync(file), contentType: CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
  });
  await page.route((url) => url.origin === origin && url.pathname === '/', async (route) => {
    const response = await route.fetch();
    const html = (await response.text())
      .replace(/<script type="module"[^>]*><\/script>/g, '')
      .replace('</head>', `${harnessScripts.join('\n')}\n</head>`);
    await route.fulfill({ response, body: html });
  });
}

/** The harness page by default; with `app`, the application's own page as the host serves it. */
export async function startViewer(options: { app?: boolean } = {}): Promise<Viewer> {
  const outDir = join(buildDir, 'e2e', 'viewer');
  mkdirSync(outDir, { recursive: true });
  const bundle = join(outDir, 'harness');
  if (!options.app) await buildHarness(bundle);
  const host = await LoopbackHost.start();
  let browser: OpenBrowser | null = null;
  try {
    browser = await openBrowser(host.origin);
    const { page } = browser;
    await page.setViewportSize({ width: 1000, height: 700 });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    page.on('console', (m) => {
      if (m.type() === 'error') console.error('page console:', m.text());
    });
    if (!options.app) await routeHarness(page, host.origin, bundle);
    await page.goto(`${host.origin}/`);
    if (!options.app) await page.waitForFunction(() => window.canvasHarness !== undefined && document.querySelector('canvas') !== null);
    const b = browser;
    return {
      page,
      outDir,
      control: (command, body) => host.control(command, body),
      async close() {
        await b.close();
        await host.stop();
      },
    };
  } catch (e) {
    await browser?.close();
    await host.stop();
    throw e;
  }
}
