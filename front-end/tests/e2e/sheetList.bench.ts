// Benchmark of the sheets panel on a 500-sheet set in headless Chromium through the real back-end:
// the list's first render, the search over names and page texts (time per keystroke), and scrolling
// the thumbnail grid (frames over 50 ms). Run by scripts/bench, not by the tests.

import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchChromium } from './support/browser';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openApp, startSession, type Session } from './support/session';
import { writeSheetSetDwfx, type SheetSpec } from './support/sheetSet';

const SHEETS = 500;
const QUERY = 'pormenor 4';
const SCROLL_FRAMES = 240;
const SLOW_FRAME_MS = 50;

const palette = ['#c0392b', '#2980b9', '#27ae60', '#8e44ad'];

function sheets(): SheetSpec[] {
  return Array.from({ length: SHEETS }, (_, i) => ({
    name: `Folha ${String(i + 1).padStart(3, '0')} — Piso ${i % 7}`,
    words: `pormenor ${i} escala 1:${[50, 100, 200][i % 3]} revisão ${i % 11}`,
    layers: palette.map((color, k) => ({ name: `L${k}`, color, square: { x: 80 + k * 200, y: 150 + (i % 5) * 40, size: 150 } })),
  }));
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

describe.skipIf(!loopbackHostBuilt())('sheets panel benchmark', () => {
  let chromium: Browser;
  let session: Session;

  beforeAll(async () => {
    chromium = await launchChromium();
    session = await startSession(chromium);
    await openApp(session);
    const path = writeSheetSetDwfx(join(session.files, 'sheets-500.dwfx'), sheets());
    await session.host.scriptDialogs(path);
    await session.page.locator('.open-button').click();
    await session.page.locator('.sheet-row[data-sheet-index="0"] .number', { hasText: `1 / ${SHEETS}` }).waitFor();
  });

  afterAll(async () => {
    await session?.close();
    await chromium?.close();
  });

  /** Scrolls the sidebar by 60 px a frame from the top; answers the frame intervals. */
  function scrollPanel(frames: number) {
    return session.page.evaluate(async (frames) => {
      const panel = document.querySelector<HTMLElement>('.panel')!;
      panel.scrollTop = 0;
      const intervals: number[] = [];
      let last = performance.now();
      for (let i = 0; i < frames; i++) {
        await new Promise((done) => requestAnimationFrame(() => done(null)));
        const now = performance.now();
        intervals.push(now - last);
        last = now;
        panel.scrollTop += 60;
      }
      return { intervals, thumbnails: document.querySelectorAll('.tile .thumbnail canvas').length };
    }, frames);
  }

  it(`sheets panel with ${SHEETS} sheets`, async () => {
    const { page } = session;

    // First render: from choosing the tab to the frame that shows the rows (those on the screen, once only they are built).
    await page.getByRole('button', { name: 'Camadas', exact: true }).click();
    const firstRender = await page.evaluate(async () => {
      const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
      const start = performance.now();
      document.querySelector<HTMLButtonElement>('.tab[title="Folhas"]')!.click();
      while (document.querySelectorAll('.sheet-row').length === 0) await frame();
      await frame();
      return performance.now() - start;
    });

    // Search: one keystroke at a time, from the input event to the next frame.
    await page.keyboard.press('Control+f');
    const keystrokes = await page.evaluate(async (query) => {
      const input = document.activeElement as HTMLInputElement;
      const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
      const times: number[] = [];
      for (let i = 1; i <= query.length; i++) {
        const start = performance.now();
        input.value = query.slice(0, i);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await frame();
        times.push(performance.now() - start);
      }
      return { times, shown: document.querySelectorAll('.sheet-row').length };
    }, QUERY);
    await page.keyboard.press('Escape');

    // Scrolling: frame intervals over a steady scroll, the list as a reference for the grid.
    const scrollList = await scrollPanel(SCROLL_FRAMES);
    await page.getByRole('button', { name: 'Vista de grelha' }).click();
    const scroll = await scrollPanel(SCROLL_FRAMES);

    const listSlow = scrollList.intervals.filter((ms) => ms > SLOW_FRAME_MS).length;
    const slow = scroll.intervals.filter((ms) => ms > SLOW_FRAME_MS).length;
    console.log(
      [
        `sheets list first render: ${firstRender.toFixed(1)} ms`,
        `search per keystroke (${QUERY.length} keys, ${keystrokes.shown} shown): median ${median(keystrokes.times).toFixed(1)} ms, max ${Math.max(...keystrokes.times).toFixed(1)} ms`,
        `list scroll: ${SCROLL_FRAMES} frames, ${listSlow} over ${SLOW_FRAME_MS} ms, median ${median(scrollList.intervals).toFixed(1)} ms`,
        `grid scroll: ${SCROLL_FRAMES} frames, ${slow} over ${SLOW_FRAME_MS} ms, median ${median(scroll.intervals).toFixed(1)} ms, max ${Math.max(...scroll.intervals).toFixed(1)} ms, ${scroll.thumbnails} thumbnails shown`,
      ].join('\n'),
    );
  });
});
