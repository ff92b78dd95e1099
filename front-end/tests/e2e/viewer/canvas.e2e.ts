// The drawing canvas in Chromium against the real back-end: fitted drawing, wheel zoom about the
// cursor, panning, hiding a layer, changing sheets, and a sheet of a million segments drawn whole.

import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fitView, limitPan, wheelFactor, zoomAt, type View } from '../../../src/viewer/viewMath';
import { canvasSize, canvasView, colourRun, inkedPixels, lastPaint, waitForPaintAfter, type Rgb } from './canvasProbe';
import { DENSE_PAGE, lastDenseLine, MARK_SQUARE, SECOND_SHEET_SQUARE, writeDenseDwfx } from './denseSheet';
import { haveRealFiles, loopbackHostBuilt, realFile, startViewer, type Viewer } from './viewerHost';

const RED: Rgb = [255, 0, 0];
const BLUE: Rgb = [0, 0, 255];
/** Device pixels of slack for antialiased edges. */
const EDGE_SLACK = 2;

describe.skipIf(!loopbackHostBuilt())('drawing canvas in Chromium', () => {
  let viewer: Viewer;

  beforeAll(async () => {
    viewer = await startViewer();
  });

  afterAll(async () => {
    await viewer?.close();
  });

  async function open(path: string): Promise<void> {
    const since = await lastPaint(viewer.page);
    const docId = await viewer.page.evaluate((p) => window.canvasHarness.open(p), path);
    await waitForPaintAfter(viewer.page, since, { docId, page: 0 });
  }

  /** Where the square's row through its middle should run, in device pixels, at view v. */
  function expectedRun(v: View, sq: { x: number; y: number; size: number }) {
    return { y: v.s * (sq.y + sq.size / 2) + v.ty, left: v.s * sq.x + v.tx, right: v.s * (sq.x + sq.size) + v.tx };
  }

  /** How far, in device pixels, the square's row through its middle runs from where view v puts it. */
  async function squareError(v: View, sq: typeof MARK_SQUARE, rgb: Rgb): Promise<number> {
    const e = expectedRun(v, sq);
    const { W } = await canvasSize(viewer.page);
    const run = await colourRun(viewer.page, e.y, rgb);
    if (run === null) return Infinity;
    return Math.max(Math.abs(run[0] - Math.max(0, e.left)), Math.abs(run[1] + 1 - Math.min(W, e.right)));
  }

  /** Waits until the canvas shows the square where view v puts it (a paint may still be on its way). */
  async function expectSquareAt(v: View, sq: typeof MARK_SQUARE, rgb: Rgb): Promise<void> {
    await expect.poll(() => squareError(v, sq, rgb), { timeout: 30_000 }).toBeLessThanOrEqual(EDGE_SLACK);
  }

  function expectView(actual: View, expected: View): void {
    expect(actual.s).toBeCloseTo(expected.s, 6);
    expect(actual.tx).toBeCloseTo(expected.tx, 3);
    expect(actual.ty).toBeCloseTo(expected.ty, 3);
  }

  describe.skipIf(!haveRealFiles)('canvas on a real drawing', () => {
    it('draws the tyrannosaurus sheet fitted, with ink where the drawing is', async () => {
      await open(realFile('dwfx-tyrannosaurus.dwfx'));
      const size = await canvasSize(viewer.page);
      const v = await canvasView(viewer.page);
      expect(v.pageW).toBeGreaterThan(0);
      expectView(v, fitView({ width: v.pageW, height: v.pageH }, size));
      await viewer.page.locator('canvas').screenshot({ path: join(viewer.outDir, 'canvas-tyrannosaurus.png') });
      const page: [number, number, number, number] = [v.tx, v.ty, v.tx + v.pageW * v.s, v.ty + v.pageH * v.s];
      const area = (page[2] - page[0]) * (page[3] - page[1]);
      const ink = await inkedPixels(viewer.page, page);
      expect(ink).toBeGreaterThan(area * 0.002);
      // Around the page there is only background.
      expect(await inkedPixels(viewer.page, [0, 0, size.W, Math.max(0, page[1] - 2)])).toBe(0);
    });
  });

  describe('canvas on a synthetic dense sheet', () => {
    let fitted: View;
    let size: Awaited<ReturnType<typeof canvasSize>>;

    beforeAll(async () => {
      const file = join(viewer.outDir, 'dense-100k.dwfx');
      writeDenseDwfx(file, 100_000);
      await open(file);
      size = await canvasSize(viewer.page);
      fitted = fitView(DENSE_PAGE, size);
    });

    it('draws the sheet fitted', async () => {
      expectView(await canvasView(viewer.page), fitted);
      await expectSquareAt(fitted, MARK_SQUARE, RED);
      await viewer.page.locator('canvas').screenshot({ path: join(viewer.outDir, 'canvas-dense.png') });
    });

    it('zooms about the cursor with the wheel', async () => {
      const before = await canvasView(viewer.page);
      const cx = 300;
      const cy = 200;
      await viewer.page.mouse.move(size.left + cx, size.top + cy);
      await viewer.page.mouse.wheel(0, -200);
      const expected = limitPan(zoomAt(before, cx * size.dpr, cy * size.dpr, wheelFactor(-200)), DENSE_PAGE, size);
      await expectSquareAt(expected, MARK_SQUARE, RED);
      expectView(await canvasView(viewer.page), expected);
    });

    it('moves the view with a middle-button drag', async () => {
      const before = await canvasView(viewer.page);
      const { mouse } = viewer.page;
      await mouse.move(size.left + 400, size.top + 300);
      await mouse.down({ button: 'middle' });
      await mouse.move(size.left + 340, size.top + 330, { steps: 6 });
      await mouse.up({ button: 'middle' });
      const expected = limitPan({ s: before.s, tx: before.tx - 60 * size.dpr, ty: before.ty + 30 * size.dpr }, DENSE_PAGE, size);
      await expectSquareAt(expected, MARK_SQUARE, RED);
      expectView(await canvasView(viewer.page), expected);
    });

    it('empties the annotation selection on a left-button press', async () => {
      await viewer.page.evaluate(() => window.canvasHarness.select(['a', 'b']));
      await viewer.page.mouse.click(size.left + 500, size.top + 350);
      expect(await viewer.page.evaluate(() => window.canvasHarness.selection())).toEqual([]);
    });

    it('leaves a hidden layer out of the next paint, without moving the view', async () => {
      const before = await canvasView(viewer.page);
      expect((await viewer.page.evaluate(() => window.canvasHarness.layers())).sort()).toEqual(['Marks', 'Walls']);
      await viewer.page.evaluate(() => window.canvasHarness.hideLayer('Marks'));
      // A paint already under way (a level-of-detail reload) may come first; the reload follows it.
      await expect.poll(() => colourRun(viewer.page, expectedRun(before, MARK_SQUARE).y, RED), { timeout: 30_000 }).toBeNull();
      expectView(await canvasView(viewer.page), before);
      expect(await inkedPixels(viewer.page, [0, 0, size.W, size.H])).toBeGreaterThan(1000);
    });

    it('loads and fits the new sheet when the sheet changes', async () => {
      await viewer.page.evaluate(() => window.canvasHarness.showPage(1));
      const fitted2 = fitView(DENSE_PAGE, size);
      await expect.poll(() => colourRun(viewer.page, expectedRun(fitted2, SECOND_SHEET_SQUARE).y, BLUE), { timeout: 30_000 }).not.toBeNull();
      const v = await canvasView(viewer.page);
      expectView(v, fitted2);
      await expectSquareAt(v, SECOND_SHEET_SQUARE, BLUE);
      expect(await colourRun(viewer.page, expectedRun(v, MARK_SQUARE).y, RED)).toBeNull();
    });
  });

  it('draws a sheet of a million segments down to its last line', async () => {
    const segments = 1_000_000;
    const file = join(viewer.outDir, 'dense-1m.dwfx');
    writeDenseDwfx(file, segments);
    await open(file);
    const v = await canvasView(viewer.page);
    const [x0, y0, x1, y1] = lastDenseLine(segments);
    const box: [number, number, number, number] = [v.s * x0 + v.tx, v.s * y0 + v.ty, v.s * x1 + v.tx, v.s * y1 + v.ty];
    await expect.poll(() => inkedPixels(viewer.page, box), { timeout: 30_000 }).toBeGreaterThan(0);
  });

  it('hands the page a bytes answer of many chunks exactly as the host sent it', async () => {
    const file = join(viewer.outDir, 'dense-300k.dwfx');
    writeDenseDwfx(file, 300_000);
    const docId = await viewer.page.evaluate((p) => window.canvasHarness.open(p), file);
    // The canvas asks for the same sheet; this call alone is not cached.
    const sent = viewer.page.waitForResponse(
      (r) => r.url().includes('/__ipc/get_page_geometry_bin') && (r.request().postData() ?? '').includes('"cache":false'),
    );
    const handed = await viewer.page.evaluate(async (id) => {
      const bytes = (await window.__TAVRO_IPC__!.invoke('get_page_geometry_bin', {
        docId: id,
        pageIndex: 0,
        tolerance: 0.5,
        cache: false,
      })) as ArrayBuffer;
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      return { isBuffer: bytes instanceof ArrayBuffer, size: bytes.byteLength, digest: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
    }, docId);
    const wire = await (await sent).body();
    expect(wire.length).toBeGreaterThan(1 << 20);
    expect(handed).toEqual({ isBuffer: true, size: wire.length, digest: createHash('sha256').update(wire).digest('hex') });
  });
});
