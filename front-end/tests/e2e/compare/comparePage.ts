// Drives the compare view of the application page from a test: the setup dialog, the paints and
// the pixels of the fitted comparison.

import type { Page } from 'playwright-core';
import { fitCompare } from '../../../src/compare/compareViewMath';
import type { Viewer } from '../viewer/viewerHost';
import { SHEET } from './revisions';

export type Rgb = [number, number, number];

export const CONTAINER = '.compare-container';

/** Paints of the compare view so far. */
export async function paints(page: Page): Promise<number> {
  return page.evaluate((sel) => Number(document.querySelector<HTMLElement>(sel)?.dataset.paints ?? 0), CONTAINER);
}

export async function waitForPaintAfter(page: Page, since: number): Promise<void> {
  await page.waitForFunction(
    ([sel, n]) => Number(document.querySelector<HTMLElement>(sel as string)?.dataset.paints ?? 0) > (n as number),
    [CONTAINER, since] as const,
    { timeout: 30_000, polling: 50 },
  );
}

/** Where the fitted comparison puts page point (x, y), in CSS pixels of the container. */
export async function fittedPoint(page: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  const size = await page.evaluate((sel) => {
    const c = document.querySelector<HTMLElement>(sel)!;
    return { w: c.clientWidth, h: c.clientHeight };
  }, CONTAINER);
  const v = fitCompare(size.w, size.h, { W: SHEET.width, H: SHEET.height });
  const k = v.zoom / 100;
  return { x: v.panX + x * k, y: v.panY + y * k };
}

/** The colour of the canvas at a page point of the fitted comparison. */
export async function colourAt(page: Page, x: number, y: number): Promise<Rgb> {
  const p = await fittedPoint(page, x, y);
  return page.evaluate(
    ([sel, cx, cy]) => {
      const canvas = document.querySelector<HTMLCanvasElement>(`${sel} canvas`)!;
      const dpr = canvas.width / canvas.getBoundingClientRect().width;
      const d = canvas.getContext('2d')!.getImageData(Math.round((cx as number) * dpr), Math.round((cy as number) * dpr), 1, 1).data;
      return [d[0], d[1], d[2]] as Rgb;
    },
    [CONTAINER, p.x, p.y] as const,
  );
}

/** Opens a document from the welcome screen and waits until it can be compared. */
export async function openFromWelcome(viewer: Viewer, path: string): Promise<void> {
  await viewer.control('dialog', { answers: [path] });
  await viewer.page.locator('.open-button').click();
  await viewer.page.locator('button[title="Comparar"]:not([disabled])').waitFor();
}

/** Opens the setup dialog with the open document in slot A and `pathB` chosen for slot B. */
export async function setUpCompare(viewer: Viewer, mode: 'Por folha' | 'Documento inteiro', pathB: string, sheetsB: number): Promise<void> {
  const { page } = viewer;
  await page.locator('button[title="Comparar"]').click();
  const dialog = page.getByRole('dialog', { name: 'Comparar documentos' });
  await dialog.getByRole('button', { name: mode }).click();
  await viewer.control('dialog', { answers: [pathB] });
  await dialog.locator('[data-slot="b"] select.source').selectOption('pick');
  await dialog.locator('[data-slot="b"]').getByText(`Pronto (${sheetsB})`).waitFor();
}

/** Starts the comparison the dialog holds and waits for its first paint. */
export async function startCompare(viewer: Viewer): Promise<void> {
  const before = await paints(viewer.page);
  await viewer.page.getByRole('dialog').getByRole('button', { name: 'Comparar', exact: true }).click();
  await viewer.page.locator(CONTAINER).waitFor();
  await waitForPaintAfter(viewer.page, before);
}
