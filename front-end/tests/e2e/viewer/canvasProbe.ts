// Looks at the drawing canvas of a page from the test: its view, its paints and its pixels.

import type { Page } from 'playwright-core';
import type { CanvasViewState } from '../../../src/viewer/canvasStores';

export async function canvasView(page: Page): Promise<CanvasViewState> {
  return page.evaluate(() => window.canvasHarness.view());
}

/** Start time of the latest full paint, or -1 before the first. */
export async function lastPaint(page: Page): Promise<number> {
  return page.evaluate(() => {
    const e = performance.getEntriesByName('PerfCanvas paint');
    return e.length ? e[e.length - 1].startTime : -1;
  });
}

/** The document and sheet a paint drew, and the layer version it was loaded at. */
export interface PaintedSheet {
  docId: string;
  page: number;
  layerVersion?: number;
}

/**
 * Waits for a full paint that starts after `since` (a value of `lastPaint`) and, when `sheet` is
 * given, draws that sheet (at that layer version, when given): a late paint of the document shown
 * before, or of the sheet before a layer change, does not count.
 */
export async function waitForPaintAfter(page: Page, since: number, sheet?: PaintedSheet): Promise<void> {
  await page.waitForFunction(
    ([t, want]) => {
      const e = performance.getEntriesByName('PerfCanvas paint');
      if (e.length === 0 || e[e.length - 1].startTime <= t) return false;
      if (want === null) return true;
      const painted = (e[e.length - 1] as PerformanceMeasure).detail as PaintedSheet | null;
      if (painted === null || painted.docId !== want.docId || painted.page !== want.page) return false;
      return want.layerVersion === undefined || painted.layerVersion === want.layerVersion;
    },
    [since, sheet ?? null] as const,
    { timeout: 30_000, polling: 50 },
  );
}

/** The backing size of the canvas and the CSS-to-device ratio. */
export async function canvasSize(page: Page): Promise<{ W: number; H: number; dpr: number; left: number; top: number }> {
  return page.evaluate(() => {
    const c = document.querySelector('canvas')!;
    const r = c.getBoundingClientRect();
    return { W: c.width, H: c.height, dpr: c.width / r.width, left: r.left, top: r.top };
  });
}

export type Rgb = [number, number, number];

/** First and last device-pixel column of row y whose colour is within 40 of `rgb`, or null. */
export async function colourRun(page: Page, y: number, rgb: Rgb): Promise<[number, number] | null> {
  return page.evaluate(
    ([y, rgb]) => {
      const c = document.querySelector('canvas')!;
      const d = c.getContext('2d')!.getImageData(0, Math.round(y), c.width, 1).data;
      let first = -1;
      let last = -1;
      for (let x = 0; x < c.width; x++) {
        const near = Math.abs(d[4 * x] - rgb[0]) + Math.abs(d[4 * x + 1] - rgb[1]) + Math.abs(d[4 * x + 2] - rgb[2]) < 40;
        if (near && d[4 * x + 3] > 200) {
          if (first < 0) first = x;
          last = x;
        }
      }
      return first < 0 ? null : ([first, last] as [number, number]);
    },
    [y, rgb] as const,
  );
}

/** Pixels of the device rectangle that are neither white, the background nor transparent. */
export async function inkedPixels(page: Page, rect: [number, number, number, number]): Promise<number> {
  return page.evaluate((rect) => {
    const c = document.querySelector('canvas')!;
    const x0 = Math.max(0, Math.floor(rect[0]));
    const y0 = Math.max(0, Math.floor(rect[1]));
    const w = Math.min(c.width, Math.ceil(rect[2])) - x0;
    const h = Math.min(c.height, Math.ceil(rect[3])) - y0;
    if (w <= 0 || h <= 0) return 0;
    const d = c.getContext('2d')!.getImageData(x0, y0, w, h).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 0 && d[i] + d[i + 1] + d[i + 2] < 600) n++;
    return n;
  }, rect);
}
