// The compare view in the application page against the real back-end: two revisions overlaid in their
// tints, side by side with a divider, whole documents pair by pair, and one paint per frame.

import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loopbackHostBuilt, startViewer, type Viewer } from '../viewer/viewerHost';
import { colourAt, CONTAINER, fittedPoint, openFromWelcome, paints, setUpCompare, startCompare, waitForPaintAfter, type Rgb } from './comparePage';
import { COMMON_BAND, ONLY_A, ONLY_B, SHEET, writeRevisions } from './revisions';
const RED: Rgb = [220, 38, 38];
const BLUE: Rgb = [37, 99, 235];
/** Red multiplied by blue: where both revisions draw. */
const DARK: Rgb = [32, 15, 35];

function near(actual: Rgb, expected: Rgb): boolean {
  return actual.every((c, i) => Math.abs(c - expected[i]) <= 12);
}

const centre = (r: readonly [number, number, number, number]) => [r[0] + r[2] / 2, r[1] + r[3] / 2] as const;

describe.skipIf(!loopbackHostBuilt())('compare view', () => {
  let viewer: Viewer;
  let pathA: string;
  let pathB: string;

  beforeAll(async () => {
    viewer = await startViewer({ app: true });
    pathA = join(viewer.outDir, 'revision-a.dwfx');
    pathB = join(viewer.outDir, 'revision-b.dwfx');
    writeRevisions(pathA, pathB);
    await openFromWelcome(viewer, pathA);
  });

  afterAll(async () => {
    await viewer?.close();
  });

  it('overlays the revisions: common parts dark, A alone red, B alone blue', async () => {
    await setUpCompare(viewer, 'Por folha', pathB, 3);
    await startCompare(viewer);
    const { page } = viewer;
    expect(near(await colourAt(page, ...centre(COMMON_BAND)), DARK)).toBe(true);
    expect(near(await colourAt(page, ...centre(ONLY_A)), RED)).toBe(true);
    expect(near(await colourAt(page, ...centre(ONLY_B)), BLUE)).toBe(true);
    await page.screenshot({ path: join(viewer.outDir, 'compare-overlay.png') });
  });

  it('shows A left and B right of a divider at 30 %, and stores 100 when dragged past the edge', async () => {
    const { page } = viewer;
    let since = await paints(page);
    await page.getByRole('button', { name: 'Lado-a-lado' }).click();
    await waitForPaintAfter(page, since);
    const divider = page.getByRole('separator', { name: undefined }).and(page.locator('.divider'));
    const box = (await divider.boundingBox())!;
    const origin = (await page.locator(CONTAINER).boundingBox())!;
    const at30 = await fittedPoint(page, 0.3 * SHEET.width, 0);
    since = await paints(page);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(origin.x + at30.x, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => divider.getAttribute('aria-valuenow')).toBe('30');
    await waitForPaintAfter(page, since);
    expect(near(await colourAt(page, 0.25 * SHEET.width, centre(COMMON_BAND)[1]), RED)).toBe(true);
    expect(near(await colourAt(page, 0.35 * SHEET.width, centre(COMMON_BAND)[1]), BLUE)).toBe(true);
    await page.screenshot({ path: join(viewer.outDir, 'compare-split-30.png') });

    const moved = (await divider.boundingBox())!;
    await page.mouse.move(moved.x + moved.width / 2, moved.y + moved.height / 2);
    await page.mouse.down();
    await page.mouse.move(origin.x + origin.width - 2, moved.y + moved.height / 2, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => divider.getAttribute('aria-valuenow')).toBe('100');
  });

  it('paints at most once per animation frame during a wheel burst', async () => {
    const { page } = viewer;
    const counts = await page.evaluate(async (sel) => {
      const container = document.querySelector<HTMLElement>(sel)!;
      const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
      await frame();
      const before = Number(container.dataset.paints);
      const r = container.getBoundingClientRect();
      for (let i = 0; i < 30; i++) {
        container.dispatchEvent(new WheelEvent('wheel', { deltaY: -10, clientX: r.left + 200, clientY: r.top + 200, bubbles: true, cancelable: true }));
      }
      let frames = 0;
      for (; frames < 3; frames++) await frame();
      return { paints: Number(container.dataset.paints) - before, frames };
    }, CONTAINER);
    expect(counts.paints).toBeGreaterThanOrEqual(1);
    expect(counts.paints).toBeLessThanOrEqual(counts.frames);
  });

  it('leaves the comparison with Escape', async () => {
    await viewer.page.keyboard.press('Escape');
    await viewer.page.locator(CONTAINER).waitFor({ state: 'detached' });
    expect(await viewer.page.locator('.document-view canvas').count()).toBe(1);
  });

  it('compares whole documents of 2 and 3 sheets pair by pair, PageDown stopping at the last', async () => {
    const { page } = viewer;
    await setUpCompare(viewer, 'Documento inteiro', pathB, 3);
    await startCompare(viewer);
    const items = page.locator('.pair-list .pair');
    await expect.poll(() => items.count()).toBe(3);
    for (let i = 0; i < 4; i++) await page.keyboard.press('PageDown');
    await expect.poll(() => items.nth(2).getAttribute('aria-current')).toBe('true');
    await expect.poll(() => page.locator('.missing-badge').textContent()).toBe('Folha só em B');
    await expect.poll(async () => near(await colourAt(page, ...centre(ONLY_A)), [255, 255, 255])).toBe(true);
    expect(await items.nth(2).textContent()).toContain('— Folha só em B');
    await page.screenshot({ path: join(viewer.outDir, 'compare-document-last.png') });
    await page.keyboard.press('Escape');
    await page.locator(CONTAINER).waitFor({ state: 'detached' });
  });
});
