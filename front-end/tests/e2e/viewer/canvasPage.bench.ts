// Page-level benchmark of the drawing canvas in headless Chromium through the real back-end: decode
// time, first paint, and frame times while zooming with the wheel and panning with the mouse, on
// synthetic sheets of 100,000, 1,000,000 and 5,000,000 segments. Run by scripts/bench, not by the tests.

import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterEach, beforeEach, describe, it } from 'vitest';
import { canvasSize, lastPaint, waitForPaintAfter } from './canvasProbe';
import { writeDenseDwfx } from './denseSheet';
import { loopbackHostBuilt, startViewer, type Viewer } from './viewerHost';

const SIZES = [100_000, 1_000_000, 5_000_000];
const WHEEL_STEPS = 40;
const PAN_STEPS = 60;
/** The pace of the synthetic input events, about one per frame. */
const EVENT_GAP_MS = 16;

function quantile(sorted: number[], q: number): number {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

/** Timing and size of the geomBin answer to the request that the first paint counts from. */
async function geometryAnswer(page: Page): Promise<{ waited: number; received: number; handedOver: number; bytes: number }> {
  return page.evaluate(() => {
    const requested = performance.getEntriesByName('PerfCanvas first paint').at(-1)?.startTime ?? Infinity;
    const decoded = performance.getEntriesByName('PerfCanvas decode').at(-1)?.startTime ?? NaN;
    const e = performance
      .getEntriesByType('resource')
      .find((r) => r.name.includes('/__ipc/get_page_geometry_bin') && r.startTime >= requested) as PerformanceResourceTiming | undefined;
    if (e === undefined) return { waited: NaN, received: NaN, handedOver: NaN, bytes: NaN };
    return {
      waited: e.responseStart - e.requestStart,
      received: e.responseEnd - e.responseStart,
      handedOver: decoded - e.responseEnd,
      bytes: e.decodedBodySize,
    };
  });
}

function fmt(ms: number): string {
  return `${ms.toFixed(1)} ms`;
}

describe.skipIf(!loopbackHostBuilt())('canvas page benchmark', () => {
  let viewer: Viewer;

  // A new page for each size: its canvas asks for the sheet at the first tolerance, as on a first opening.
  beforeEach(async () => {
    viewer = await startViewer();
    // Every IPC call is a fetch: room for all of them, so the geomBin answers keep their timings.
    await viewer.page.evaluate(() => performance.setResourceTimingBufferSize(100_000));
  });

  afterEach(async () => {
    await viewer?.close();
  });

  it.each(SIZES)('canvas page with %i segments', async (segments) => {
    const { page } = viewer;
    const file = join(viewer.outDir, `bench-${segments}.dwfx`);
    writeDenseDwfx(file, segments);

    const since = await lastPaint(page);
    const openStart = Date.now();
    await page.evaluate((p) => window.canvasHarness.open(p), file);
    await waitForPaintAfter(page, since);
    const openToPaint = Date.now() - openStart;
    const timings = await page.evaluate(() => ({
      decode: performance.getEntriesByName('PerfCanvas decode').at(-1)?.duration ?? NaN,
      firstPaint: performance.getEntriesByName('PerfCanvas first paint').at(-1)?.duration ?? NaN,
    }));
    const answer = await geometryAnswer(page);

    // Frame intervals and full-paint durations while the user zooms and pans.
    await page.evaluate(() => {
      const w = window as unknown as { benchFrames: number[]; benchPaints: number[]; benchStop: boolean };
      w.benchFrames = [];
      w.benchPaints = [];
      w.benchStop = false;
      new PerformanceObserver((list) => {
        for (const e of list.getEntriesByName('PerfCanvas paint')) w.benchPaints.push(e.duration);
      }).observe({ entryTypes: ['measure'] });
      const tick = (t: number) => {
        w.benchFrames.push(t);
        if (!w.benchStop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const size = await canvasSize(page);
    const cx = size.left + size.W / size.dpr / 2;
    const cy = size.top + size.H / size.dpr / 2;
    await page.mouse.move(cx, cy);
    for (let i = 0; i < WHEEL_STEPS; i++) {
      await page.mouse.wheel(0, i < WHEEL_STEPS / 2 ? -100 : 100);
      await page.waitForTimeout(EVENT_GAP_MS);
    }
    const frameCount = () => page.evaluate(() => (window as unknown as { benchFrames: number[] }).benchFrames.length);
    const panFrom = await frameCount();
    await page.mouse.down({ button: 'middle' });
    for (let i = 0; i < PAN_STEPS; i++) {
      await page.mouse.move(cx + 200 * Math.sin(i / 6), cy + 120 * Math.cos(i / 6));
      await page.waitForTimeout(EVENT_GAP_MS);
    }
    const panTo = await frameCount();
    await page.mouse.up({ button: 'middle' });
    await page.waitForTimeout(1500); // the settled full paint and any level-of-detail reload
    const { frames, paints } = await page.evaluate(() => {
      const w = window as unknown as { benchFrames: number[]; benchPaints: number[]; benchStop: boolean };
      w.benchStop = true;
      return { frames: w.benchFrames, paints: w.benchPaints };
    });

    const intervals = (from: number, to: number) =>
      frames
        .slice(from + 1, to)
        .map((t, i) => t - frames[from + i])
        .sort((a, b) => a - b);
    const frameLine = (what: string, d: number[]) =>
      `frame time while ${what}: median ${fmt(quantile(d, 0.5))}, p95 ${fmt(quantile(d, 0.95))}, max ${fmt(d.at(-1) ?? NaN)} over ${d.length} frames`;
    const full = [...paints].sort((a, b) => a - b);
    console.log(
      [
        `== canvas page, ${segments} segments`,
        `decode (geomBin + display list): ${fmt(timings.decode)}`,
        `first paint (request to painted): ${fmt(timings.firstPaint)}`,
        `  of which the back-end's answer: ${fmt(answer.waited)} to its first byte, ${fmt(answer.received)} more to its last; ${(answer.bytes / 1e6).toFixed(1)} MB`,
        `  and from its last byte to the decoder: ${fmt(answer.handedOver)}`,
        `open to first paint (incl. open_file): ${openToPaint} ms`,
        frameLine('zooming', intervals(0, panFrom)),
        frameLine('panning', intervals(panFrom, panTo)),
        `full paints: ${full.length}, median ${fmt(quantile(full, 0.5))}, max ${fmt(full.at(-1) ?? NaN)}`,
      ].join('\n'),
    );
  });
});
