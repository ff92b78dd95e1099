// The font programs the PDF reader rebuilds from a sheet's embedded subset fonts load in Chromium as
// font faces (its font sanitizer accepts them), and the canvas draws the sheet's text with them.

import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lastPaint, waitForPaintAfter } from './canvasProbe';
import { loopbackHostBuilt, realFile, startViewer, type Viewer } from './viewerHost';

/** Its title is set in a subset of Arial embedded as a Type0 TrueType font with a ToUnicode map. */
const FILE = realFile('pdf/die-cut-drawing.pdf');

const realFilesThere = existsSync(FILE);
if (!realFilesThere) console.log(`PDF font test skipped: ${FILE} is not there`);

describe.skipIf(!loopbackHostBuilt() || !realFilesThere)('rebuilt PDF fonts', () => {
  let viewer: Viewer;

  beforeAll(async () => {
    viewer = await startViewer();
  });

  afterAll(async () => {
    await viewer?.close();
  });

  it('load as font faces', async () => {
    const { page } = viewer;
    const fontErrors: string[] = [];
    page.on('console', (m) => {
      if (m.type() === 'error' && m.text().includes('fonte')) fontErrors.push(m.text());
    });
    const since = await lastPaint(page);
    await page.evaluate((p) => window.canvasHarness.open(p), FILE);
    await waitForPaintAfter(page, since);
    // A face that Chromium rejects reports an error on the console instead of joining the document.
    const settled = page.waitForFunction(() => [...document.fonts].some((f) => f.family.startsWith('vfont-') && f.status === 'loaded'));
    const failed = page.waitForEvent('console', { predicate: (m) => m.type() === 'error' && m.text().includes('fonte') });
    await Promise.race([settled, failed]);
    expect(fontErrors).toEqual([]);
    const faces = await page.evaluate(() => [...document.fonts].filter((f) => f.family.startsWith('vfont-')).map((f) => f.status));
    expect(faces).toEqual(['loaded']);
  });
});
