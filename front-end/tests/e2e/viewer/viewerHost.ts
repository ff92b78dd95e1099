// Starts the canvas harness page in headless Chromium against the real back-end: the loopback test
// host serves the page and its IPC; the harness bundle replaces the page's own entry script, so the
// canvas runs alone with its stores reachable from the test.

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, extname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { openBrowser, type OpenBrowser } from '../support/browser';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../../../..');
const CHROMIUM = process.env.TAVRO_CHROMIUM ?? '/usr/bin/chromium';
/** Where the harness bundle is served from, on the host's own origin. */
const HARNESS_PATH = '/__canvas-harness/';

export interface Viewer {
  page: Page;
  /** A folder under the build tree for screenshots and generated drawings. */
  outDir: string;
  /** Scripts the host: a command of its control interface ("dialog", ...) with its JSON body. */
  control(command: string, body: unknown): Promise<void>;
  close(): Promise<void>;
}

export function realFile(name: string): string {
  return resolve(repo, '../shared/real-files', name);
}

/** The build tree the tests run against: TAVRO_BUILD_DIR, else build/. */
function buildDir(): string {
  return resolve(repo, process.env.TAVRO_BUILD_DIR ?? 'build');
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
  await page.route(`${origin}/`, async (route) => {
    const response = await route.fetch();
    const html = (await response.text())
      .replace(/<script type="module"[^>]*><\/script>/g, '')
      .replace('</head>', `${harnessScripts.join('\n')}\n</head>`);
    await route.fulfill({ response, body: html });
  });
}

/** The harness page by default; with `app`, the application's own page as the host serves it. */
export async function startViewer(options: { app?: boolean } = {}): Promise<Viewer> {
  const outDir = join(buildDir(), 'e2e', 'viewer');
  mkdirSync(outDir, { recursive: true });
  const bundle = join(outDir, 'harness');
  if (!options.app) await buildHarness(bundle);
  const host = await startLoopbackHost();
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
      control: host.control,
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

interface RunningHost {
  origin: string;
  control(command: string, body: unknown): Promise<void>;
  stop(): Promise<void>;
}

function loopbackHostBinary(): string {
  return join(buildDir(), 'app', 'tavro-loopback-host');
}

/** True when Chromium is there and the loopback test host has been built in the build tree. */
export function loopbackHostBuilt(): boolean {
  return existsSync(CHROMIUM) && existsSync(loopbackHostBinary());
}

/** Starts the host on a free port; it prints one JSON line with its address when it listens. */
async function startLoopbackHost(): Promise<RunningHost> {
  const child = spawn(loopbackHostBinary(), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  const lines = createInterface({ input: child.stdout! });
  const first = await new Promise<string>((done, fail) => {
    lines.once('line', done);
    child.once('exit', (code) => fail(new Error(`the loopback host ended with ${code}`)));
  });
  lines.close();
  const { url, control } = JSON.parse(first) as { url: string; control: string };
  const origin = new URL(url).origin;
  return {
    origin,
    async control(command, body) {
      const r = await fetch(`${origin}/__control/${command}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Tavro-Control': control },
        body: JSON.stringify(body),
      });
      if (!r.ok) throw new Error(`control ${command}: ${r.status} ${await r.text()}`);
    },
    async stop() {
      child.stdin!.end(); // the host ends when its standard input closes
      await exited;
    },
  };
}
