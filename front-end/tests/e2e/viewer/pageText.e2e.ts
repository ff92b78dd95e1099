// Page text on the canvas against mupdf's render of the same page: every letter of a paragraph set in
// an embedded subset font is drawn (none dropped by shaping the text again).

import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { canvasView, lastPaint, waitForPaintAfter } from './canvasProbe';
import { inkMask, inkOverlap, mutoolGrey, type GreyImage } from './inkOverlap';
import { loopbackHostBuilt, realFile, startViewer, type Viewer } from './viewerHost';

const FILE = realFile('xps-4-docs-13-pages.xps');
/** Sheet 3's first paragraph line, "Save time in Word with new buttons that show up…", in page units. */
const LINE = { left: 96, top: 318, right: 690, bottom: 340 };
const SHEET_INDEX = 2;
/** Below this, letters are missing or misplaced; with letters dropped by shaping it was 0.886, with every letter 0.964. */
const MIN_OVERLAP = 0.93;

const realFilesThere = existsSync(FILE);
if (!realFilesThere) console.log(`page text test skipped: ${FILE} is not there`);

describe.skipIf(!loopbackHostBuilt() || !realFilesThere)('page text on the canvas', () => {
  let viewer: Viewer;

  beforeAll(async () => {
    viewer = await startViewer();
  });

  afterAll(async () => {
    await viewer?.close();
  });

  it('draws every letter of a paragraph in its embedded font, as mupdf does', async () => {
    const { page } = viewer;
    let since = await lastPaint(page);
    await page.evaluate((p) => window.canvasHarness.open(p), FILE);
    await waitForPaintAfter(page, since);
    since = await lastPaint(page);
    await page.evaluate((i) => window.canvasHarness.showPage(i), SHEET_INDEX);
    await waitForPaintAfter(page, since);
    // The sheet's font arrives after the first paint: once it is added, the paint it asked for comes
    // within the next frame.
    await page.waitForFunction(() => [...document.fonts].some((f) => f.family.startsWith('vfont-') && f.status === 'loaded'));
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

    const v = await canvasView(page);
    const rect: [number, number, number, number] = [
      Math.round(v.s * LINE.left + v.tx),
      Math.round(v.s * LINE.top + v.ty),
      Math.round(v.s * (LINE.right - LINE.left)),
      Math.round(v.s * (LINE.bottom - LINE.top)),
    ];
    const [x0, y0, w, h] = rect;
    const ours: GreyImage = await page.evaluate(
      ([x, y, width, height]) => {
        const d = document.querySelector('canvas')!.getContext('2d')!.getImageData(x, y, width, height).data;
        const grey: number[] = [];
        for (let i = 0; i < width * height; i++) grey.push(Math.round((d[4 * i] + d[4 * i + 1] + d[4 * i + 2]) / 3));
        return { width, height, data: grey as unknown as Uint8Array };
      },
      rect,
    );
    const theirs = mutoolGrey(FILE, SHEET_INDEX + 1, v.s, join(viewer.outDir, 'xps-sheet3-mupdf.pgm'));
    const a = inkMask({ ...ours, data: Uint8Array.from(ours.data) }, [0, 0, w, h]);
    const b = inkMask(theirs, [x0 - Math.round(v.tx), y0 - Math.round(v.ty), w, h]);
    await page.locator('canvas').screenshot({ path: join(viewer.outDir, 'xps-sheet3-canvas.png') });
    const overlap = inkOverlap(a, b, w, h);
    console.log(`page text overlap with mupdf on sheet 3: ${overlap.toFixed(3)}`);
    expect(overlap).toBeGreaterThanOrEqual(MIN_OVERLAP);
  });
});
