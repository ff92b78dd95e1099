// The update card and usage reporting in the application page, with the update and web services
// scripted in the loopback host's HTTP transport: an offer shown with its notes, a download whose
// signature does not verify refused with nothing installed, no lower version offered, and one
// "app_open" POST with the reporting headers after which the queue is empty.

import type { Browser, Route } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { launchChromium } from './support/browser';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openApp, startSession, type Session } from './support/session';

interface HttpEntry {
  method: string;
  url: string;
  body: string;
  headers?: Record<string, string>;
}

let chromium: Browser;
let session: Session;

async function httpLog(): Promise<HttpEntry[]> {
  return ((await session.host.log()).http ?? []) as HttpEntry[];
}

/** The address the updater asked, found in the host's log after a first start. */
async function updateCheckUrl(): Promise<string> {
  await expect.poll(async () => (await httpLog()).some((e) => e.url.includes('/update/'))).toBe(true);
  return (await httpLog()).find((e) => e.url.includes('/update/'))!.url;
}

async function scriptHttp(url: string, body: string, status = 200): Promise<void> {
  await session.host.control('http', { url, status, body, headers: { 'Content-Type': 'application/json' } });
}

describe.skipIf(!loopbackHostBuilt())('update card and usage reporting', () => {
  beforeAll(async () => {
    chromium = await launchChromium();
  });

  afterAll(async () => {
    await chromium?.close();
  });

  beforeEach(async () => {
    session = await startSession(chromium);
  });

  afterEach(async () => {
    await session.close();
  });

  it('offers a newer version with its notes as text, and refuses a download whose signature does not verify', async () => {
    await openApp(session);
    const checkUrl = await updateCheckUrl();
    const download = `${new URL(checkUrl).origin}/download/tavro2d-9.9.0.bin`;
    const notes = '## Novidades\n- **Medir** ângulos\n---\n> Ver <img src=x onerror=alert(1)> [notas](https://x.pt)';
    await scriptHttp(checkUrl, JSON.stringify({ version: '9.9.0', notes, url: download, signature: btoa('não é uma assinatura minisign') }));
    await scriptHttp(download, 'x'.repeat(1000));
    await openApp(session);
    const card = session.page.locator('.update-card');
    await card.waitFor();
    expect(await card.locator('.title').textContent()).toContain('Atualização disponível · v9.9.0');
    expect(await card.locator('.notes').innerText()).toBe('Novidades\n• Medir ângulos\nVer <img src=x onerror=alert(1)> notas');
    expect(await card.locator('img').count()).toBe(0);
    await session.screenshot('update-card.png');
    await card.getByRole('button', { name: 'Atualizar e reiniciar' }).click();
    await card.getByText('Falha na atualização. Tenta novamente mais tarde.').waitFor();
    expect(await card.getByRole('button', { name: 'Atualizar e reiniciar' }).isVisible()).toBe(true);
    const log = await session.host.log();
    expect(log.installs).toEqual([]);
    expect(log.restarts).toEqual([]);
    await card.getByRole('button', { name: 'Mais tarde' }).click();
    await card.waitFor({ state: 'detached' });
  });

  it('offers no version lower than the running one', async () => {
    await openApp(session);
    const checkUrl = await updateCheckUrl();
    await scriptHttp(checkUrl, JSON.stringify({ version: '1.0.0', url: `${new URL(checkUrl).origin}/old.bin`, signature: 'AA==' }));
    await openApp(session);
    await expect.poll(async () => (await httpLog()).filter((e) => e.url === checkUrl).length).toBe(2);
    expect(await session.page.locator('.update-card').count()).toBe(0);
  });

  it('sends one app_open with the reporting headers, after which the queue is empty', async () => {
    const baseUrl = 'https://api.quelb.pt/api/tavro2d/v1';
    const telemetry = `${baseUrl}/telemetry`;
    await session.page.route('**/config.json', (route: Route) =>
      route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({ api: { baseUrl, apiKey: 'test-key', endpoints: { telemetry: '/telemetry' } } }),
      }),
    );
    await scriptHttp(telemetry, '{}');
    await openApp(session);
    await expect.poll(async () => (await httpLog()).filter((e) => e.url === telemetry).length).toBe(1);
    const post = (await httpLog()).find((e) => e.url === telemetry)!;
    expect(post.method).toBe('POST');
    expect(post.headers).toMatchObject({ 'Content-Type': 'application/json', Accept: 'application/json', 'X-API-Key': 'test-key' });
    expect(post.headers?.['User-Agent']).toMatch(/^Zelbo-Tavro2D\/1\.1\.0 \(Linux; /);
    const body = JSON.parse(post.body);
    expect(Object.keys(body)).toEqual(['machine_id', 'app_version', 'os_info', 'events']);
    expect(body.events).toHaveLength(1);
    expect(body.events[0]).toEqual({ type: 'app_open', occurred_at: expect.stringMatching(/Z$/) });
    await expect.poll(() => session.page.evaluate(() => localStorage.getItem('tavro2d_telemetry_queue'))).toBe('[]');
  });
});
