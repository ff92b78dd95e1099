// Measuring in the application's page against the real back-end: the sheet's scale in the status
// bar, the no-scale banner and the calibration dialog, snapping and the measuring tools.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { fitView } from '../../../src/viewer/viewMath';
import { loopbackHostBuilt } from '../support/loopbackHost';
import { haveRealFiles } from '../support/realFiles';
import { openByDialog, sessionPerTest, type Session } from '../support/session';
import { lastPaint, waitForPaintAfter } from '../viewer/canvasProbe';
import { LINE, OUTLINE, SHEET, writeMeasureDwfx } from './measureSheets';

let session: Session;
let page: Page;

/** Where a page point lies in the window, for the sheet fitted in the canvas as it opens. */
async function client(p: { x: number; y: number }, sheet = SHEET): Promise<{ x: number; y: number }> {
  const c = await page.evaluate(() => {
    const canvas = document.querySelector<HTMLCanvasElement>('.perf-canvas canvas')!;
    const r = canvas.getBoundingClientRect();
    return { W: canvas.width, H: canvas.height, dpr: canvas.width / r.width, left: r.left, top: r.top };
  });
  const v = fitView(sheet, c);
  return { x: c.left + (v.s * p.x + v.tx) / c.dpr, y: c.top + (v.s * p.y + v.ty) / c.dpr };
}

/** A click a few pixels off the point, so that only snapping puts it there. */
async function clickNear(p: { x: number; y: number }, off = 2): Promise<void> {
  const at = await client(p);
  await page.mouse.move(at.x + off, at.y - off);
  await page.mouse.click(at.x + off, at.y - off);
}

async function openMeasureSheets(file = writeMeasureDwfx(join(session.files, 'medidas.dwfx'))): Promise<void> {
  const since = await lastPaint(page);
  await openByDialog(session, file);
  await waitForPaintAfter(page, since);
}

async function chooseTool(group: string, item: string): Promise<void> {
  await page.getByRole('button', { name: group, exact: true }).click();
  await page.getByRole('menuitemradio', { name: item, exact: true }).click();
}

const status = (item: string) => page.locator(`.status-bar [data-status="${item}"]`);
const banner = () => page.locator('.no-scale-banner');
const layerText = (text: string) => page.locator('.annotation-layer text', { hasText: text });

describe.skipIf(!loopbackHostBuilt())('measuring', () => {
  sessionPerTest({
    viewport: { width: 1200, height: 800 },
    started: (started) => {
      session = started;
      page = started.page;
    },
  });

  it('shows page, size, scale and zoom in the status bar; warns of a sheet without scale until it is calibrated', async () => {
    expect(await page.locator('.status-bar').textContent()).toContain('Sem assinaturas digitais neste documento.');
    await openMeasureSheets();
    await expect.poll(() => status('page').textContent()).toBe('Página 1 de 2');
    await expect.poll(() => status('size').textContent()).toContain('265×185');
    expect(await status('zoom').textContent()).toMatch(/^\s*\d+%\s*$/);
    expect(await banner().count()).toBe(0);

    await page.getByRole('button', { name: 'Medir' }).click();
    expect(await status('scale').inputValue()).toBe('100');
    expect(await status('display-unit').inputValue()).toBe('m');
    await session.screenshot('measure-status-bar.png');

    await page.locator('.sheet-row[data-sheet-index="1"] .label').click();
    await banner().waitFor();
    expect(await banner().textContent()).toContain('Esta folha não tem escala');
    await session.screenshot('measure-no-scale-banner.png');
    const dialog = page.getByRole('dialog', { name: 'Calibrar Escala' });
    // Escape from a field closes the dialog and leaves the sheet as it was.
    await banner().getByRole('button', { name: 'Calibrar agora' }).click();
    await dialog.locator('#cal-scale').press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await banner().count()).toBe(1);
    await banner().getByRole('button', { name: 'Calibrar agora' }).click();
    expect(await dialog.locator('#cal-scale').inputValue()).toBe('100');
    // A press in a field released beside the dialog keeps it open; a click beside it closes it.
    const field = (await dialog.locator('#cal-scale').boundingBox())!;
    await page.mouse.move(field.x + 5, field.y + field.height / 2);
    await page.mouse.down();
    await page.mouse.move(3, 3);
    await page.mouse.up();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await dialog.count()).toBe(1);
    await page.mouse.click(3, 3);
    await dialog.waitFor({ state: 'detached' });
    await banner().getByRole('button', { name: 'Calibrar agora' }).click();
    await dialog.getByRole('button', { name: '1:50', exact: true }).click();
    await dialog.getByRole('button', { name: 'Aplicar' }).click();
    await banner().waitFor({ state: 'detached' });
    expect(await status('scale').inputValue()).toBe('50');
    expect(await status('display-unit').inputValue()).toBe('cm');
  });

  it('snaps to the sheet and measures a distance, a polyline and a polygon at 1:100', async () => {
    await openMeasureSheets();
    await page.getByRole('button', { name: 'Medir' }).click();
    await expect.poll(() => status('scale').inputValue()).toBe('100');

    // The snap circle sits on the line's end point, not under the pointer.
    const end = await client(LINE.to);
    await page.mouse.move(end.x + 3, end.y - 2);
    const mark = page.locator('circle.snap-mark');
    await mark.waitFor();
    expect([Number(await mark.getAttribute('cx')), Number(await mark.getAttribute('cy'))]).toEqual([LINE.to.x, LINE.to.y]);
    await session.screenshot('measure-snap-mark.png');

    await clickNear(LINE.from);
    await clickNear(LINE.to);
    await layerText('13.23 m').first().waitFor();

    await chooseTool('Cotas', 'Polígono');
    for (const p of OUTLINE) await clickNear(p);
    await page.keyboard.press('Enter');
    await layerText('D = 15.88 m').waitFor();

    // A polygon whose first point was taken from the sheet closes when that point is clicked again.
    await chooseTool('Áreas', 'Polígono');
    for (const p of OUTLINE) await clickNear(p);
    await clickNear(OUTLINE[0], 3);
    await layerText('A = 31.50 m²').waitFor();
    expect(await layerText('P = 27.10 m').count()).toBe(1);
    expect(await page.locator('circle.placed-point').count()).toBe(0);
    await session.screenshot('measure-tools.png');
  });

  it.skipIf(!haveRealFiles)('keeps the outline points of the many-figure paths of a real drawing snappable', async () => {
    // An end point of one of the tyrannosaurus's paths of hundreds of figures: no hatch, so it stays.
    const outline = { x: 2498.7599999999998, y: 1091.4793701599992 };
    await openMeasureSheets(session.drawing('trex.dwfx'));
    await page.getByRole('button', { name: 'Medir' }).click();
    const at = await client(outline, { width: 3178, height: 2245 });
    await page.mouse.move(at.x + 1, at.y);
    const mark = page.locator('circle.snap-mark');
    await mark.waitFor();
    expect(Number(await mark.getAttribute('cx'))).toBeCloseTo(outline.x, 2);
    expect(Number(await mark.getAttribute('cy'))).toBeCloseTo(outline.y, 2);
  });
});
