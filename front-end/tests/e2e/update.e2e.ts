// The update card and usage reporting in the application page, against HTTPS stand-ins of the update
// and web services (a test CA made for the run): an offer shown with its notes, a signed download
// installed with progress and a restart, a tampered signature refused with nothing installed, no lower
// version offered, unsaved annotations asked about before the restart, and one "app_open" POST with the reporting headers after which the queue is empty.

import type { ServerResponse } from 'node:http';
import { join } from 'node:path';
import type { Route } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { HttpsStandIn, type StandInRequest } from './support/httpsStandIn';
import { loopbackHostBuilt } from './support/loopbackHost';
import { MinisignSigner } from './support/minisign';
import { openApp, openByDialog, sessionPerTest, type Session } from './support/session';
import { drawArrow, onCanvas } from './support/sheetPointer';
import { writeMeasureDwfx } from './measure/measureSheets';

const updateHost = 'updates.quelb.pt';
const webServiceHost = 'api.quelb.pt';
const download = `https://${updateHost}/download/tavro2d-9.9.0.bin`;
const installer = Buffer.alloc(64 * 1024, 7);

let session: Session;
let standIn: HttpsStandIn;
let signer: MinisignSigner;
/** What the update service answers a check with; none: no update (204). */
let offer: object | null;
/** Set while a download is held half sent; calling it sends the rest. */
let releaseDownload: (() => void) | null;
let holdDownload: boolean;

function answer(request: StandInRequest, response: ServerResponse): void {
  if (request.host === updateHost && request.path.startsWith('/api/tavro2d/v1/update/')) {
    if (!offer) return void response.writeHead(204).end();
    return void response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(offer));
  }
  if (request.host === updateHost && request.path === new URL(download).pathname) {
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': installer.length });
    const half = installer.length / 2;
    response.write(installer.subarray(0, half));
    const rest = () => response.end(installer.subarray(half));
    if (holdDownload) releaseDownload = rest;
    else rest();
    return;
  }
  if (request.host === webServiceHost) return void response.writeHead(200, { 'Content-Type': 'application/json' }).end('{}');
  response.writeHead(404).end();
}

const checks = () => standIn.requests.filter((r) => r.path.startsWith('/api/tavro2d/v1/update/'));

describe.skipIf(!loopbackHostBuilt())('update card and usage reporting', () => {
  // After-hooks run last-registered first: the held download ends, then the session, then the stand-in.
  beforeEach(async () => {
    offer = null;
    releaseDownload = null;
    holdDownload = false;
    signer = new MinisignSigner();
    standIn = await HttpsStandIn.start([updateHost, webServiceHost], answer);
  });

  afterEach(async () => {
    await standIn.close();
  });

  sessionPerTest({
    host: () => ({ args: [...standIn.hostArgs(), '--update-public-key', signer.publicKeyFile()] }),
    openApp: false,
    started: (started) => (session = started),
  });

  afterEach(() => releaseDownload?.());

  it('offers a newer version with its notes as text, and installs a signed download with progress and a restart', async () => {
    const notes = '## Novidades\n- **Medir** ângulos\n---\n> Ver <img src=x onerror=alert(1)> [notas](https://x.pt)';
    offer = { version: '9.9.0', notes, url: download, signature: signer.sign(installer, 'timestamp:1 version:9.9.0') };
    holdDownload = true;
    await openApp(session);
    const card = session.page.locator('.update-card');
    await card.waitFor();
    expect(await card.locator('.title').textContent()).toContain('Atualização disponível · v9.9.0');
    expect(await card.locator('.notes').innerText()).toBe('Novidades\n• Medir ângulos\nVer <img src=x onerror=alert(1)> notas');
    expect(await card.locator('img').count()).toBe(0);
    await session.screenshot('update-card.png');
    await card.getByRole('button', { name: 'Atualizar e reiniciar' }).click();
    const bar = card.getByRole('progressbar');
    await expect.poll(() => bar.getAttribute('aria-valuenow')).toBe('50');
    releaseDownload!();
    await expect.poll(async () => (await session.host.log()).restarts?.length ?? 0).toBe(1);
    const log = await session.host.log();
    expect(log.installs).toHaveLength(1);
  });

  it('refuses a download whose signature does not verify, and installs nothing', async () => {
    const stranger = new MinisignSigner();
    offer = { version: '9.9.0', notes: '', url: download, signature: stranger.sign(installer, 'timestamp:1 version:9.9.0') };
    await openApp(session);
    const card = session.page.locator('.update-card');
    await card.getByRole('button', { name: 'Atualizar e reiniciar' }).click();
    await card.getByText('Falha na atualização. Tenta novamente mais tarde.').waitFor();
    expect(await card.getByRole('button', { name: 'Atualizar e reiniciar' }).isVisible()).toBe(true);
    const log = await session.host.log();
    expect(log.installs).toEqual([]);
    expect(log.restarts).toEqual([]);
    await card.getByRole('button', { name: 'Mais tarde' }).click();
    await card.waitFor({ state: 'detached' });
  });

  it('asks before a restart loses unsaved annotations: cancel keeps them, discarding installs', async () => {
    offer = { version: '9.9.0', notes: '', url: download, signature: signer.sign(installer, 'timestamp:1 version:9.9.0') };
    await openApp(session);
    const { page } = session;
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'notas.dwfx')));
    await drawArrow(page, await onCanvas(page, 0.2, 0.3), await onCanvas(page, 0.4, 0.4));
    const rows = page.locator('.annotations-panel .row');
    await expect.poll(() => rows.count()).toBe(1);

    const install = page.locator('.update-card').getByRole('button', { name: 'Atualizar e reiniciar' });
    const question = page.getByRole('alertdialog', { name: 'Anotações por guardar' });
    await install.click();
    await question.getByText('As anotações deste documento ainda não foram guardadas. Reiniciar para atualizar descarta-as.').waitFor();
    await question.getByRole('button', { name: 'Cancelar' }).click();
    await question.waitFor({ state: 'detached' });
    expect(await rows.count()).toBe(1);
    expect(await install.isVisible()).toBe(true);
    expect((await session.host.log()).installs).toEqual([]);

    await install.click();
    await question.getByRole('button', { name: 'Descartar' }).click();
    await expect.poll(async () => (await session.host.log()).restarts?.length ?? 0).toBe(1);
    expect((await session.host.log()).installs).toHaveLength(1);
  });

  it('offers no version lower than the running one', async () => {
    offer = { version: '1.0.0', url: `https://${updateHost}/old.bin`, signature: signer.sign(installer, 'version:1.0.0') };
    await openApp(session);
    await expect.poll(() => checks().length).toBe(1);
    await openApp(session);
    await expect.poll(() => checks().length).toBe(2);
    expect(await session.page.locator('.update-card').count()).toBe(0);
  });

  it('reports nothing until switched on in the session menu, then sends one app_open with the reporting headers', async () => {
    const baseUrl = `https://${webServiceHost}/api/tavro2d/v1`;
    const telemetry = `${baseUrl}/telemetry`;
    await session.page.route('**/config.json', (route: Route) =>
      route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({ api: { baseUrl, apiKey: 'test-key', endpoints: { telemetry: '/telemetry' } } }),
      }),
    );
    await openApp(session);
    const posts = () => standIn.requests.filter((r) => r.host === webServiceHost && r.path === new URL(telemetry).pathname);
    const usage = session.page.getByRole('switch', { name: 'Enviar dados de utilização' });
    expect(await usage.getAttribute('aria-checked')).toBe('false');
    expect(await session.page.evaluate(() => localStorage.getItem('tavro2d_telemetry_queue'))).toBeNull();
    await usage.click();
    expect(await usage.getAttribute('aria-checked')).toBe('true');
    expect(await session.page.evaluate(() => localStorage.getItem('tavro2d_telemetry_opt_in'))).toBe('true');
    expect(posts()).toEqual([]);

    await openApp(session);
    await expect.poll(() => posts().length).toBe(1);
    const post = posts()[0];
    expect(post.method).toBe('POST');
    expect(post.headers).toMatchObject({ 'content-type': 'application/json', accept: 'application/json', 'x-api-key': 'test-key' });
    expect(post.headers['user-agent']).toMatch(/^Zelbo-Tavro2D\/1\.1\.0 \(Linux; /);
    const body = JSON.parse(post.body);
    expect(Object.keys(body)).toEqual(['machine_id', 'app_version', 'os_info', 'events']);
    expect(body.events).toHaveLength(1);
    expect(body.events[0]).toEqual({ type: 'app_open', occurred_at: expect.stringMatching(/Z$/) });
    await expect.poll(() => session.page.evaluate(() => localStorage.getItem('tavro2d_telemetry_queue'))).toBe('[]');
  });
});
