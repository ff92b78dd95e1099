import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchChromium } from './support/browser';
import { loopbackHostBuilt } from './support/loopbackHost';
import { haveRealFiles } from './support/realFiles';
import { openApp, startSession, type Session } from './support/session';

let chromium: Browser;
let session: Session;


const recentPaths = (s: Session) =>
  s.page.evaluate(() => JSON.parse(localStorage.getItem('pemra-recent-files') ?? '[]').map((e: { path: string }) => e.path));

describe.skipIf(!loopbackHostBuilt())('opening a document', () => {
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

  it.skipIf(!haveRealFiles)('opens the file chosen in the open dialog and shows its sheets', async () => {
    const path = session.drawing('planta.dwfx');
    await openApp(session);
    await session.host.scriptDialogs(path);
    const page = session.page;
    await page.getByRole('button', { name: 'ou clique para abrir' }).click();
    await expect.poll(() => page.locator('.notification.success .title').textContent()).toBe('Ficheiro aberto');
    expect(await page.locator('.sheet-row .name').allTextContents()).toEqual(['Tyrannosaurus-Model']);
    expect(await page.getByText('Arraste um ficheiro DWFx ou PDF para aqui').count()).toBe(0);
    expect(await recentPaths(session)).toEqual([path]);
    const log = await session.host.log();
    expect(log.dialogs).toEqual([
      {
        kind: 'open',
        options: { multiple: false, filters: [{ name: 'Documentos suportados (DWF, DWFx, PDF)', extensions: ['dwf', 'dwfx', 'pdf'] }] },
      },
    ]);
    await page.waitForTimeout(1500);
    await session.screenshot('document-opened.png');
    expect(session.browser.outsideRequests).toEqual([]);
  });

  it('shows nothing when the open dialog is cancelled', async () => {
    await openApp(session);
    const page = session.page;
    await page.getByRole('button', { name: 'ou clique para abrir' }).click();
    await expect.poll(async () => (await session.host.log()).dialogs.length).toBe(1);
    await page.waitForTimeout(300);
    expect(await page.locator('.notification').count()).toBe(0);
    expect(await page.getByText('Arraste um ficheiro DWFx ou PDF para aqui').isVisible()).toBe(true);
  });

  it.skipIf(!haveRealFiles)('opens only the drawing among dropped files, whatever the case of its extension', async () => {
    const paths = [session.other('a.txt'), session.drawing('B.DWFX'), session.drawing('c.pdf', 'pdf/schematic-sheet-a3.pdf')];
    await openApp(session);
    const page = session.page;
    await session.host.emit('drag-enter', { paths, position: { x: 700, y: 400 } });
    await expect.poll(() => page.locator('.drop-overlay').isVisible()).toBe(true);
    await session.host.emit('drag-drop', { paths, position: { x: 700, y: 400 } });
    await expect.poll(() => page.locator('.notification.success .message').textContent()).toBe('B.DWFX');
    expect(await page.locator('.drop-overlay').count()).toBe(0);
    expect(await recentPaths(session)).toEqual([paths[1]]);
  });

  it('refuses a drop without a drawing', async () => {
    await openApp(session);
    await session.host.emit('drag-drop', { paths: [session.other('notas.txt')], position: { x: 1, y: 1 } });
    const page = session.page;
    await expect.poll(() => page.locator('.notification.error .title').textContent()).toBe('Formato não suportado');
    expect(await page.locator('.notification.error .message').textContent()).toBe('Apenas ficheiros .dwf, .dwfx e .pdf são aceites');
  });
});
