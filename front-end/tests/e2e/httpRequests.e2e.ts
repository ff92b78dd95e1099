// The shell's HTTP client, asked by the page, against an HTTPS stand-in of the web service: injected
// methods and headers, page-set framing headers and addresses with credentials are refused before any
// byte goes out; a plain request arrives.

import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './support/browser';
import { HttpsStandIn } from './support/httpsStandIn';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openApp, startSession, type Session } from './support/session';

const host = 'api.quelb.pt';
const url = `https://${host}/api/tavro2d/v1/telemetry`;

let chromium: Browser;
let session: Session;
let standIn: HttpsStandIn;

interface PageRequest {
  method: string;
  url: string;
  headers?: Record<string, string>;
}

/** The page's fetch through the bridge: answers the status, or the refusal's text. */
function pageFetch(request: PageRequest): Promise<number | string> {
  return session.page.evaluate(async (r) => {
    const ipc = window.__TAVRO_IPC__!;
    try {
      const rid = await ipc.invoke('http|fetch', { method: r.method, url: r.url, headers: r.headers ?? {}, body: null });
      const answer = (await ipc.invoke('http|fetch_send', { rid })) as { status: number };
      return answer.status;
    } catch (error) {
      return String(error);
    }
  }, request);
}

describe.skipIf(!loopbackHostBuilt())('HTTP requests from the page', () => {
  beforeAll(async () => {
    chromium = await launchChromium();
    standIn = await HttpsStandIn.start([host], (_, response) => response.writeHead(204).end());
    session = await startSession(chromium, standIn.hostArgs());
    await openApp(session);
  });

  afterAll(async () => {
    await session?.close();
    await standIn?.close();
    await chromium?.close();
  });

  it('refuses injected and smuggling requests before sending, and sends a plain one', async () => {
    const refused: PageRequest[] = [
      { method: 'GET / HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET', url },
      { method: 'PUT', url },
      { method: 'POST', url, headers: { Host: 'other.example' } },
      { method: 'POST', url, headers: { 'Content-Length': '0' } },
      { method: 'POST', url, headers: { 'Transfer-Encoding': 'chunked' } },
      { method: 'POST', url, headers: { 'X-A': 'b\r\nHost: other.example' } },
      { method: 'POST', url, headers: { 'X-A\r\nHost': 'other.example' } },
      { method: 'GET', url: `https://user:secret@${host}/api/tavro2d/v1/telemetry` },
      { method: 'GET', url: `https://${host}/api/tavro2d/v1/tele metry` },
    ];
    for (const request of refused) expect(typeof (await pageFetch(request)), JSON.stringify(request)).toBe('string');
    expect(standIn.requests).toEqual([]);
    expect(await pageFetch({ method: 'GET', url })).toBe(204);
    expect(standIn.requests.map((r) => `${r.method} ${r.path}`)).toEqual(['GET /api/tavro2d/v1/telemetry']);
  });
});
