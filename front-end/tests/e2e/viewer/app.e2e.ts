// The canvas inside the application's own page: a drawing opened from the welcome screen is drawn
// fitted in the main area.

import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fitView } from '../../../src/viewer/viewMath';
import { canvasSize, colourRun, inkedPixels, lastPaint, waitForPaintAfter } from './canvasProbe';
import { haveRealFiles, loopbackHostBuilt, realFile, startViewer, type Viewer } from './viewerHost';

/** The tyrannosaurus sheet's size in page units. */
const SHEET = { width: 3178, height: 2245 };
const WHITE: [number, number, number] = [255, 255, 255];

describe.skipIf(!loopbackHostBuilt() || !haveRealFiles)('canvas in the application page', () => {
  let viewer: Viewer;

  beforeAll(async () => {
    viewer = await startViewer({ app: true });
  });

  afterAll(async () => {
    await viewer?.close();
  });

  it('draws a drawing opened from the welcome screen fitted in the main area', async () => {
    const { page } = viewer;
    await viewer.control('dialog', { answers: [realFile('dwfx-tyrannosaurus.dwfx')] });
    const since = await lastPaint(page);
    await page.locator('.open-button').click();
    await waitForPaintAfter(page, since);
    await page.screenshot({ path: join(viewer.outDir, 'app-tyrannosaurus.png') });

    const size = await canvasSize(page);
    const fit = fitView(SHEET, size);
    // The white page spans the fitted width, centred, on the canvas's middle row.
    const row = await colourRun(page, size.H / 2, WHITE);
    expect(row).not.toBeNull();
    expect(Math.abs(row![0] - fit.tx)).toBeLessThanOrEqual(2);
    expect(Math.abs(row![1] + 1 - (fit.tx + SHEET.width * fit.s))).toBeLessThanOrEqual(2);
    const pageRect: [number, number, number, number] = [fit.tx, fit.ty, fit.tx + SHEET.width * fit.s, fit.ty + SHEET.height * fit.s];
    expect(await inkedPixels(page, pageRect)).toBeGreaterThan(1000);
  });
});
