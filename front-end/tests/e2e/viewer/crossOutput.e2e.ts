// The canvas leg of the cross-output check: each page every output must draw alike, opened through
// the loopback host, painted by the canvas at its fitted view and compared with the host's page SVG
// drawn by the browser at the same view, shown and with its layers hidden.

import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { crossOutputToolBuilt, writeCrossOutputFiles, type CrossOutputFiles } from '../support/crossOutputFiles';
import { buildDir } from '../support/loopbackHost';
import { canvasView, lastPaint, waitForPaintAfter } from './canvasProbe';
import { coveredShare, inkOverlap } from './inkOverlap';
import { loopbackHostBuilt, startViewer, type Viewer } from './viewerHost';

/** Grey below this is ink, as in the back-end's raster comparisons. */
const INK_BELOW = 224;

interface Renders {
  width: number;
  height: number;
  /** One byte a pixel of the page's rectangle, 1 where inked: the canvas, then the page SVG. */
  canvas: string;
  svg: string;
}

/** Both renders of the shown sheet's rectangle as ink masks, at the canvas's view. */
function renders(page: Page): Promise<Renders> {
  return page.evaluate(async (inkBelow) => {
    const canvas = document.querySelector('canvas')!;
    const view = window.canvasHarness.view();
    const x0 = Math.max(0, Math.round(view.tx));
    const y0 = Math.max(0, Math.round(view.ty));
    const w = Math.min(canvas.width, Math.round(view.tx + view.pageW * view.s)) - x0;
    const h = Math.min(canvas.height, Math.round(view.ty + view.pageH * view.s)) - y0;

    const picture = new Image();
    picture.src = URL.createObjectURL(new Blob([await window.canvasHarness.pageSvg()], { type: 'image/svg+xml' }));
    await picture.decode();
    const reference = document.createElement('canvas');
    reference.width = canvas.width;
    reference.height = canvas.height;
    const ctx = reference.getContext('2d')!;
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, reference.width, reference.height);
    ctx.drawImage(picture, view.tx, view.ty, view.pageW * view.s, view.pageH * view.s);
    URL.revokeObjectURL(picture.src);

    const mask = (source: HTMLCanvasElement): string => {
      const d = source.getContext('2d')!.getImageData(x0, y0, w, h).data;
      let out = '';
      for (let i = 0; i < d.length; i += 4) {
        const a = d[i + 3] / 255;
        const grey = (0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2]) * a + 255 * (1 - a);
        out += grey < inkBelow ? '1' : '0';
      }
      return out;
    };
    return { width: w, height: h, canvas: mask(canvas), svg: mask(reference) };
  }, INK_BELOW);
}

function bits(text: string): Uint8Array {
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i) === 0x31 ? 1 : 0;
  return out;
}

const files: CrossOutputFiles | null =
  loopbackHostBuilt() && crossOutputToolBuilt() ? writeCrossOutputFiles(join(buildDir, 'e2e', 'cross-output')) : null;

describe.skipIf(files === null)('canvas against the page SVG on the cross-output pages', () => {
  let viewer: Viewer;

  beforeAll(async () => {
    viewer = await startViewer();
  });

  afterAll(async () => {
    await viewer?.close();
  });

  /** How well the canvas's ink and the page SVG's agree, with the page's tolerance scaled to the view. */
  function agreement(r: Renders, tolerance: number): number {
    const slack = Math.ceil((tolerance * r.width) / files!.width);
    return inkOverlap(bits(r.canvas), bits(r.svg), r.width, r.height, slack);
  }

  it.each(files?.pages.map((p) => [p.name, p] as const) ?? [])('%s draws as its page SVG, shown and hidden', async (name, fixture) => {
    const { page } = viewer;
    const since = await lastPaint(page);
    const docId = await page.evaluate((p) => window.canvasHarness.open(p), fixture.file);
    await waitForPaintAfter(page, since, { docId, page: 0 });
    await page.evaluate(() => document.fonts.ready);
    // Pictures and font faces arrive after the first paint, each with a paint of its own.
    await expect.poll(async () => agreement(await renders(page), fixture.tolerance)).toBeGreaterThanOrEqual(files!.leastOverlap);
    await page.locator('canvas').screenshot({ path: join(viewer.outDir, `cross-output-${name}.png`) });

    const shown = await renders(page);
    const before = await canvasView(page);
    const beforeHiding = await lastPaint(page);
    let layerVersion = 0;
    for (const layer of fixture.hidden) layerVersion = await page.evaluate((l) => window.canvasHarness.hideLayer(l), layer);
    await waitForPaintAfter(page, beforeHiding, { docId, page: 0, layerVersion });
    const hidden = await renders(page);
    expect(agreement(hidden, fixture.tolerance)).toBeGreaterThanOrEqual(files!.leastOverlap);
    // Ink the hidden layers took from the page SVG left the canvas too.
    const lostInk = (a: string, b: string) => coveredShare(bits(a), bits(b), hidden.width, hidden.height, 0) < 0.95;
    expect(lostInk(shown.canvas, hidden.canvas)).toBe(lostInk(shown.svg, hidden.svg));
    await page.locator('canvas').screenshot({ path: join(viewer.outDir, `cross-output-${name}-hidden.png`) });
    expect(await canvasView(page)).toEqual(before);
  });
});
