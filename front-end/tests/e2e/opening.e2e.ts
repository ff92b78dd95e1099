import { describe, expect, it } from 'vitest';
import { loopbackHostBuilt } from './support/loopbackHost';
import { haveRealFiles } from './support/realFiles';
import { noticesShown, openByDialog, sessionPerTest, type Session } from './support/session';
import { lastPaint, waitForPaintAfter } from './viewer/canvasProbe';

let session: Session;

const recentPaths = (s: Session) =>
  s.page.evaluate(() => JSON.parse(localStorage.getItem('pemra-recent-files') ?? '[]').map((e: { path: string }) => e.path));

describe.skipIf(!loopbackHostBuilt())('opening a document', () => {
  sessionPerTest({ started: (started) => (session = started) });

  it.skipIf(!haveRealFiles)('opens the file chosen in the open dialog and shows its sheets', async () => {
    const path = session.drawing('planta.dwfx');
    const page = session.page;
    const since = await lastPaint(page);
    await openByDialog(session, path);
    await waitForPaintAfter(page, since);
    expect(await page.locator('.sheet-row .name').allTextContents()).toEqual(['Tyrannosaurus-Model']);
    expect(await page.getByText('Arraste um ficheiro DWF, DWFx ou PDF para aqui').count()).toBe(0);
    expect(await recentPaths(session)).toEqual([path]);
    const log = await session.host.log();
    expect(log.dialogs).toEqual([
      {
        kind: 'open',
        options: { multiple: false, filters: [{ name: 'Documentos suportados (DWF, DWFx, PDF)', extensions: ['dwf', 'dwfx', 'pdf'] }] },
      },
    ]);
    await session.screenshot('document-opened.png');
    expect(session.browser.outsideRequests).toEqual([]);
  });

  it('shows nothing when the open dialog is cancelled', async () => {
    const page = session.page;
    const answered = page.waitForResponse((r) => r.url().includes('/__ipc/dialog'));
    await page.getByRole('button', { name: 'ou clique para abrir' }).click();
    await answered;
    // The page has taken the cancelled answer once a frame has gone by.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    expect((await session.host.log()).dialogs).toHaveLength(1);
    expect(await noticesShown(page)).toEqual([]);
    expect(await page.getByText('Arraste um ficheiro DWF, DWFx ou PDF para aqui').isVisible()).toBe(true);
  });

  it.skipIf(!haveRealFiles)('opens only the drawing among dropped files, whatever the case of its extension', async () => {
    const paths = [session.other('a.txt'), session.drawing('B.DWFX'), session.drawing('c.pdf', 'pdf/schematic-sheet-a3.pdf')];
    const page = session.page;
    await session.host.emit('drag-enter', { paths, position: { x: 700, y: 400 } });
    await expect.poll(() => page.locator('.drop-overlay').isVisible()).toBe(true);
    await session.host.emit('drag-drop', { paths, position: { x: 700, y: 400 } });
    await expect.poll(() => noticesShown(page)).toContainEqual({ type: 'success', title: 'Ficheiro aberto', message: 'B.DWFX' });
    expect(await page.locator('.drop-overlay').count()).toBe(0);
    expect(await recentPaths(session)).toEqual([paths[1]]);
  });

  it('refuses a drop without a drawing', async () => {
    await session.host.emit('drag-drop', { paths: [session.other('notas.txt')], position: { x: 1, y: 1 } });
    const page = session.page;
    await expect
      .poll(() => noticesShown(page))
      .toContainEqual({ type: 'error', title: 'Formato não suportado', message: 'Apenas ficheiros .dwf, .dwfx e .pdf são aceites' });
  });
});
