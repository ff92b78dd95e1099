// A document's fonts on the canvas: the sheets' geometry names them by family, and the page asks the
// back-end for each program once however many sheets use it.

import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lastPaint, waitForPaintAfter } from './canvasProbe';
import { loopbackHostBuilt, realFile, startViewer, type Viewer } from './viewerHost';

/** Four sheets written in three obfuscated fonts, each font on several sheets. */
const FILE = realFile('oxps-4-pages.oxps');

const realFilesThere = existsSync(FILE);
if (!realFilesThere) console.log(`sheet font test skipped: ${FILE} is not there`);

describe.skipIf(!loopbackHostBuilt() || !realFilesThere)('fonts of a document', () => {
  let viewer: Viewer;

  beforeAll(async () => {
    viewer = await startViewer();
  });

  afterAll(async () => {
    await viewer?.close();
  });

  it('are fetched once each for all the sheets and drawn as loaded faces', async () => {
    const { page } = viewer;
    const fontCalls: string[] = [];
    const geometryBytes: number[] = [];
    page.on('request', (r) => {
      if (r.url().includes('/__ipc/get_font')) fontCalls.push(JSON.parse(r.postData() ?? '{}').family);
    });
    page.on('response', (r) => {
      if (r.url().includes('/__ipc/get_page_geometry_bin')) geometryBytes.push(Number(r.headers()['content-length']));
    });
    let since = await lastPaint(page);
    await page.evaluate((p) => window.canvasHarness.open(p), FILE);
    await waitForPaintAfter(page, since);
    for (const sheet of [1, 2, 3, 0]) {
      since = await lastPaint(page);
      await page.evaluate((i) => window.canvasHarness.showPage(i), sheet);
      await waitForPaintAfter(page, since);
    }
    const loadedFaces = () => page.evaluate(() => [...document.fonts].filter((f) => f.family.startsWith('vfont-') && f.status === 'loaded').length);
    await expect.poll(loadedFaces).toBe(3);

    expect(fontCalls).toHaveLength(3);
    expect(new Set(fontCalls).size).toBe(3);
    // Without the programs a sheet's geometry is a few hundred bytes.
    expect(geometryBytes.length).toBeGreaterThanOrEqual(4);
    expect(Math.max(...geometryBytes)).toBeLessThan(4096);
  });
});
