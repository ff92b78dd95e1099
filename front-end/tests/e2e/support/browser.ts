// Debian's Chromium, headless, started once per test file; each test gets a fresh context.
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { chromiumBinary } from './loopbackHost';

export function launchChromium(): Promise<Browser> {
  // Without a profile of our own, Chromium starts on a new temporary user-data directory.
  return chromium.launch({
    executablePath: chromiumBinary,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

export interface OpenBrowser {
  context: BrowserContext;
  page: Page;
  /** Requests the page made to any address outside the host under test. */
  outsideRequests: string[];
  close(): Promise<void>;
}

/** A context with empty storage, as on a machine where the application never ran. */
export async function openContext(browser: Browser, allowedOrigin: string): Promise<OpenBrowser> {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const outsideRequests: string[] = [];
  context.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(allowedOrigin) && !url.startsWith('data:') && !url.startsWith('blob:')) outsideRequests.push(url);
  });
  const page = await context.newPage();
  return { context, page, outsideRequests, close: () => context.close() };
}

/** A browser of its own with one fresh context; closing it ends both. */
export async function openBrowser(allowedOrigin: string): Promise<OpenBrowser> {
  const browser = await launchChromium();
  const opened = await openContext(browser, allowedOrigin);
  return {
    ...opened,
    async close() {
      await opened.close();
      await browser.close();
    },
  };
}
