// Benchmark of the thumbnail grid on a 2,000-sheet set in headless Chromium through the real back-end:
// frame intervals while the thumbnails load (frames over 50 ms), and how long a small document takes
// to open and paint right after, while the grid's work is still pending. Run by scripts/bench.

import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchChromium } from './support/browser';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openApp, openByDialog, startSession, type Session } from './support/session';
import { writeSheetSetDwfx, type SheetSpec } from './support/sheetSet';
import { lastPaint, waitForPaintAfter } from './viewer/canvasProbe';
import { writeMeasureDwfx } from './measure/measureSheets';

const SHEETS = 2000;
const FRAMES = 300;
const SLOW_FRAME_MS = 50;

const palette = ['#c0392b', '#2980b9', '#27ae60', '#8e44ad'];

function sheets(): SheetSpec[] {
  return Array.from({ length: SHEETS }, (_, i) => ({
    name: `Folha ${String(i + 1).padStart(4, '0')}`,
    words: `pormenor ${i} revisão ${i % 11}`,
    layers: palette.map((color, k) => ({ name: `L${k}`, color, square: { x: 80 + k * 200, y: 150 + (i % 5) * 40, size: 150 } })),
  }));
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

describe.skipIf(!loopbackHostBuilt())('sheet grid benchmark', () => {
  let chromium: Browser;
  let session: Session;

  beforeAll(async () => {
    chromium = await launchChromium();
    session = await startSession(chromium);
    await openApp(session);
  });

  afterAll(async () => {
    await session?.close();
    await chromium?.close();
  });

  it(`thumbnail grid of ${SHEETS} sheets`, async () => {
    const { page } = session;
    await openByDialog(session, writeSheetSetDwfx(join(session.files, `sheets-${SHEETS}.dwfx`), sheets()));
    await page.locator('.sheet-row[data-sheet-index="0"] .number', { hasText: `1 / ${SHEETS}` }).waitFor();

    // Frames from the switch to the grid on, scrolling slowly, while the thumbnails come in.
    const loading = await page.evaluate(async (frames) => {
      const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
      document.querySelector<HTMLButtonElement>('button[aria-label="Vista de grelha"]')!.click();
      const panel = document.querySelector<HTMLElement>('.panel')!;
      const intervals: number[] = [];
      let last = performance.now();
      for (let i = 0; i < frames; i++) {
        await frame();
        const now = performance.now();
        intervals.push(now - last);
        last = now;
        panel.scrollTop += 20;
      }
      return { intervals, thumbnails: document.querySelectorAll('.tile .thumbnail canvas').length };
    }, FRAMES);

    // A small document opened now: from the click to its first paint.
    const since = await lastPaint(page);
    const start = Date.now();
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'pequeno.dwfx')));
    await waitForPaintAfter(page, since);
    const nextOpen = Date.now() - start;

    const slow = loading.intervals.filter((ms) => ms > SLOW_FRAME_MS).length;
    console.log(
      [
        `grid while loading: ${FRAMES} frames, ${slow} over ${SLOW_FRAME_MS} ms, median ${median(loading.intervals).toFixed(1)} ms, max ${Math.max(...loading.intervals).toFixed(1)} ms, ${loading.thumbnails} thumbnails shown`,
        `next open after the grid: ${nextOpen} ms to its first paint`,
      ].join('\n'),
    );
  });
});
