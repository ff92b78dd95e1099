// Page-level benchmark of the compare view in headless Chromium through the real back-end: first paint
// and frame times of two 100,000-segment sheets overlaid while zooming and while dragging the split
// divider, and the time of a PageDown step between pairs of two 50-sheet documents. Run by scripts/bench.

import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterEach, beforeEach, describe, it } from 'vitest';
import { writeDenseDwfx } from '../viewer/denseSheet';
import { loopbackHostBuilt, startViewer, type Viewer } from '../viewer/viewerHost';
import { CONTAINER, openFromWelcome, paints, setUpCompare, startCompare, waitForPaintAfter } from './comparePage';
import { ONLY_A, ONLY_B, writeRevision } from './revisions';

const SEGMENTS = 100_000;
const STEPS = 40;
/** The pace of the synthetic input events, about one per frame. */
const EVENT_GAP_MS = 16;
const PAGE_DOWN_STEPS = 20;

function quantile(sorted: number[], q: number): number {
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function summary(samples: number[]): string {
  const sorted = [...samples].sort((a, b) => a - b);
  return `median ${quantile(sorted, 0.5).toFixed(1)} ms, p95 ${quantile(sorted, 0.95).toFixed(1)} ms over ${sorted.length}`;
}

/** Frame intervals while `gesture` runs. */
async function frameTimes(page: Page, gesture: () => Promise<void>): Promise<number[]> {
  await page.evaluate(() => {
    const w = window as unknown as { benchFrames: number[]; benchStop: boolean };
    w.benchFrames = [];
    w.benchStop = false;
    const tick = (t: number) => {
      w.benchFrames.push(t);
      if (!w.benchStop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await gesture();
  const frames = await page.evaluate(() => {
    const w = window as unknown as { benchFrames: number[]; benchStop: boolean };
    w.benchStop = true;
    return w.benchFrames;
  });
  return frames.slice(1).map((t, i) => t - frames[i]);
}

describe.skipIf(!loopbackHostBuilt())('compare view benchmark', () => {
  let viewer: Viewer;

  // Each measure opens its documents from the welcome screen, so each gets a page of its own.
  beforeEach(async () => {
    viewer = await startViewer({ app: true });
  });

  afterEach(async () => {
    await viewer?.close();
  });

  it(`overlays two sheets of ${SEGMENTS} segments`, async () => {
    const { page } = viewer;
    const a = join(viewer.outDir, 'bench-compare-a.dwfx');
    const b = join(viewer.outDir, 'bench-compare-b.dwfx');
    writeDenseDwfx(a, SEGMENTS);
    writeDenseDwfx(b, SEGMENTS);
    await openFromWelcome(viewer, a);
    await setUpCompare(viewer, 'Por folha', b, 2);
    const started = Date.now();
    await startCompare(viewer);
    const firstPaint = Date.now() - started;
    const paint = await page.evaluate(() => performance.getEntriesByName('CompareView paint').at(-1)?.duration ?? NaN);

    const box = (await page.locator(CONTAINER).boundingBox())!;
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    await page.mouse.move(cx, cy);
    const zooming = await frameTimes(page, async () => {
      for (let i = 0; i < STEPS; i++) {
        await page.mouse.wheel(0, i < STEPS / 2 ? -100 : 100);
        await page.waitForTimeout(EVENT_GAP_MS);
      }
    });

    const since = await paints(page);
    await page.getByRole('button', { name: 'Lado-a-lado' }).click();
    await waitForPaintAfter(page, since);
    const divider = (await page.locator('.divider').boundingBox())!;
    const dragging = await frameTimes(page, async () => {
      await page.mouse.move(divider.x + divider.width / 2, cy);
      await page.mouse.down();
      for (let i = 0; i < STEPS; i++) {
        await page.mouse.move(box.x + box.width * (0.2 + 0.6 * Math.abs(Math.sin(i / 8))), cy);
        await page.waitForTimeout(EVENT_GAP_MS);
      }
      await page.mouse.up();
    });
    await page.keyboard.press('Escape');
    await page.locator(CONTAINER).waitFor({ state: 'detached' });

    console.log(
      [
        `== compare view, two sheets of ${SEGMENTS} segments`,
        `start to first paint (incl. geometry of both sheets): ${firstPaint} ms; one full paint ${paint.toFixed(1)} ms`,
        `frame time while zooming: ${summary(zooming)}`,
        `frame time while dragging the divider: ${summary(dragging)}`,
      ].join('\n'),
    );
  });

  it('steps through pairs of two 50-sheet documents', async () => {
    const { page } = viewer;
    const a = join(viewer.outDir, 'bench-compare-50a.dwfx');
    const b = join(viewer.outDir, 'bench-compare-50b.dwfx');
    writeRevision(a, ONLY_A, 50);
    writeRevision(b, ONLY_B, 50);
    await openFromWelcome(viewer, a);
    await setUpCompare(viewer, 'Documento inteiro', b, 50);
    await startCompare(viewer);
    const steps: number[] = [];
    for (let i = 0; i < PAGE_DOWN_STEPS; i++) {
      const since = await paints(page);
      const t0 = Date.now();
      await page.keyboard.press('PageDown');
      await waitForPaintAfter(page, since);
      steps.push(Date.now() - t0);
    }
    await page.keyboard.press('Escape');
    console.log([`== compare view, PageDown between pairs of 50-sheet documents`, `per step: ${summary(steps)}`].join('\n'));
  });
});
