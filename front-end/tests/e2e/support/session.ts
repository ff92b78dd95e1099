// One test's world: a loopback host, a fresh browser on its page, and drawing files to open.
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, expect } from 'vitest';
import { launchChromium, openContext, type OpenBrowser } from './browser';
import { buildDir, LoopbackHost } from './loopbackHost';
import { realFile } from './realFiles';

/** Screenshots go to the build tree the host came from. */
export const screenshotDir = join(buildDir, 'front-end-screenshots');

export interface Session {
  host: LoopbackHost;
  browser: OpenBrowser;
  page: Page;
  files: string;
  /** Copies a real drawing (see `haveRealFiles`) into the session's folder under `name`; answers its path. */
  drawing(name: string, real?: string): string;
  /** A file that is not a drawing. */
  other(name: string): string;
  screenshot(name: string): Promise<void>;
  close(): Promise<void>;
}

export async function startSession(
  chromium: Browser,
  hostArgs: string[] = [],
  env: Record<string, string> = {},
): Promise<Session> {
  const host = await LoopbackHost.start(hostArgs, env);
  const browser = await openContext(chromium, host.origin);
  await browser.context.addInitScript(recordNotices);
  const files = mkdtempSync(join(tmpdir(), 'tavro-e2e-files-'));
  return {
    host,
    browser,
    page: browser.page,
    files,
    drawing(name, real = 'dwfx-tyrannosaurus.dwfx') {
      const path = join(files, name);
      copyFileSync(realFile(real), path);
      return path;
    },
    other(name) {
      const path = join(files, name);
      writeFileSync(path, 'não é um desenho\n');
      return path;
    },
    async screenshot(name) {
      mkdirSync(screenshotDir, { recursive: true });
      await browser.page.screenshot({ path: join(screenshotDir, name) });
    },
    async close() {
      await browser.close();
      await host.stop();
      rmSync(files, { recursive: true, force: true });
    },
  };
}

/** A notice as the page showed it. */
export interface Notice {
  type: string;
  title: string;
  message: string;
}

/** Runs in the page from its start: keeps every notice shown, so a test can read one after it has gone. */
function recordNotices(): void {
  const seen: Element[] = [];
  (window as unknown as { __noticesShown: Element[] }).__noticesShown = seen;
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        if (!(node instanceof Element)) continue;
        const notices = [...(node.matches('.notification') ? [node] : []), ...node.querySelectorAll('.notification')];
        for (const notice of notices) if (!seen.includes(notice)) seen.push(notice);
      }
    }
  }).observe(document, { childList: true, subtree: true });
}

/** Every notice the page has shown since it loaded, in order, gone or not. */
export function noticesShown(page: Page): Promise<Notice[]> {
  return page.evaluate(() =>
    (window as unknown as { __noticesShown: Element[] }).__noticesShown.map((n) => ({
      type: ['success', 'error', 'warning', 'info'].find((t) => n.classList.contains(t)) ?? '',
      title: n.querySelector('.title')?.textContent?.trim() ?? '',
      message: n.querySelector('.message')?.textContent?.trim() ?? '',
    })),
  );
}

export interface SessionSetUp {
  /** Arguments and environment of the host, asked afresh for each test. */
  host?: () => { args?: string[]; env?: Record<string, string> };
  viewport?: { width: number; height: number };
  /** Loads the application once the session is up (the default). */
  openApp?: boolean;
  /** Given each new session before the application loads. */
  started?: (session: Session) => void;
}

/**
 * Within a describe: one Chromium for the file and a fresh session for every test, closed after it;
 * the page's errors go to the test's output.
 */
export function sessionPerTest(setUp: SessionSetUp = {}): void {
  let chromium: Browser | undefined;
  let session: Session | undefined;

  beforeAll(async () => {
    chromium = await launchChromium();
  });

  afterAll(async () => {
    await chromium?.close();
  });

  beforeEach(async () => {
    const host = setUp.host?.() ?? {};
    session = await startSession(chromium!, host.args, host.env);
    session.page.on('pageerror', (error) => console.error('page error:', error.message));
    if (setUp.viewport) await session.page.setViewportSize(setUp.viewport);
    setUp.started?.(session);
    if (setUp.openApp ?? true) await openApp(session);
  });

  afterEach(async () => {
    await session?.close();
    session = undefined;
  });
}

/** Within a describe: one Chromium and one session with the application loaded, shared by its tests. */
export function sessionPerFile(started: (session: Session) => void): void {
  let chromium: Browser | undefined;
  let session: Session | undefined;

  beforeAll(async () => {
    chromium = await launchChromium();
    session = await startSession(chromium);
    started(session);
    await openApp(session);
  });

  afterAll(async () => {
    await session?.close();
    await chromium?.close();
  });
}

/** Loads the application and waits until the splash has gone. */
export async function openApp(session: Session): Promise<void> {
  await session.page.goto(await session.host.launchUrl());
  await session.page.locator('#zelbo-splash').waitFor({ state: 'detached', timeout: 10_000 });
}

/**
 * Opens a drawing through the toolbar's open dialog (the welcome screen's button before any document is
 * open) and waits until a new "Ficheiro aberto" notice has been shown (of whatever kind: it follows the
 * signatures' verdict); answers the back-end's document id.
 */
export async function openByDialog(session: Session, path: string): Promise<string> {
  const { page } = session;
  const before = (await noticesShown(page)).length;
  await session.host.scriptDialogs(path);
  const answered = page.waitForResponse((r) => r.url().endsWith('/__ipc/open_file'));
  const opener = page.locator('.open-button');
  await ((await opener.count()) > 0 ? opener.click() : page.getByRole('button', { name: 'Abrir', exact: true }).first().click());
  const info = (await (await answered).json()) as { id: string };
  await expect
    .poll(async () => (await noticesShown(page)).slice(before).some((n) => n.title === 'Ficheiro aberto'))
    .toBe(true);
  return info.id;
}

/** Saves through the toolbar's "Guardar DWFx" into `path`; answers the annotations the request carried. */
export async function saveByDialog<T>(session: Session, path: string): Promise<T[]> {
  const { page } = session;
  await session.host.scriptDialogs(path);
  const answered = page.waitForResponse((r) => r.url().endsWith('/__ipc/save_as_dwfx'));
  await page.getByRole('button', { name: 'Guardar DWFx' }).first().click();
  const response = await answered;
  if (!response.ok()) throw new Error(`save_as_dwfx answered ${response.status()}: ${await response.text()}`);
  return (response.request().postDataJSON() as { annotations: T[] }).annotations;
}
