// Page benchmark of measuring on a sheet of 1,000,000 segments in headless Chromium through the
// real back-end: with the distance tool's first point placed, the pointer moves about one step per
// frame; reported are the frame times and the delay from a pointer move to the frame that shows the
// overlay following it. Run by scripts/bench, not by the tests.

import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchChromium } from '../support/browser';
import { loopbackHostBuilt } from '../support/loopbackHost';
import { openApp, startSession, type Session } from '../support/session';
import { lastPaint, waitForPaintAfter } from '../viewer/canvasProbe';
import { writeDenseDwfx } from '../viewer/denseSheet';

const SEGMENTS = 1_000_000;
const MOVES = 120;
/** The pace of the synthetic input events, about one per frame. */
const EVENT_GAP_MS = 16;

function quantile(sorted: number[], q: number): number {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
}

describe.skipIf(!loopbackHostBuilt())('measuring page benchmark', () => {
  let chromium: Browser;
  let session: Session;

  beforeAll(async () => {
    chromium = await launchChromium();
    session = await startSession(chromium);
    await session.page.setViewportSize({ width: 1200, height: 800 });
    await openApp(session);
  });

  afterAll(async () => {
    await session?.close();
    await chromium?.close();
  });

  it(`pointer moves while measuring on ${SEGMENTS} segments`, async () => {
    const { page } = session;
    const file = join(session.files, 'dense.dwfx');
    writeDenseDwfx(file, SEGMENTS);
    await session.host.scriptDialogs(file);
    const since = await lastPaint(page);
    await page.locator('.open-button').click();
    await waitForPaintAfter(page, since);
    await page.getByRole('button', { name: 'Medir' }).click();
    const box = (await page.locator('.measure-overlay').boundingBox())!;
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    await page.mouse.click(cx, cy);
    await page.waitForTimeout(3000); // the snap index is built in slices after the first paint

    await page.evaluate(() => {
      const w = window as unknown as { benchFrames: number[]; benchDelays: number[]; benchStop: boolean };
      w.benchFrames = [];
      w.benchDelays = [];
      w.benchStop = false;
      let pending: number | null = null;
      window.addEventListener('pointermove', (e) => (pending ??= e.timeStamp), { capture: true });
      const tick = (t: number) => {
        w.benchFrames.push(t);
        if (pending !== null) w.benchDelays.push(performance.now() - pending);
        pending = null;
        if (!w.benchStop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    for (let i = 0; i < MOVES; i++) {
      await page.mouse.move(cx + 300 * Math.sin(i / 10), cy + 200 * Math.cos(i / 13));
      await page.waitForTimeout(EVENT_GAP_MS);
    }
    const { frames, delays } = await page.evaluate(() => {
      const w = window as unknown as { benchFrames: number[]; benchDelays: number[]; benchStop: boolean };
      w.benchStop = true;
      return { frames: w.benchFrames, delays: w.benchDelays };
    });
    const intervals = frames.slice(1).map((t, i) => t - frames[i]).sort((a, b) => a - b);
    const lags = [...delays].sort((a, b) => a - b);
    console.log(
      [
        `== measuring, ${SEGMENTS} segments`,
        `frame time while the pointer moves: median ${quantile(intervals, 0.5).toFixed(1)} ms, p95 ${quantile(intervals, 0.95).toFixed(1)} ms over ${intervals.length} frames`,
        `pointer move to overlay frame: median ${quantile(lags, 0.5).toFixed(1)} ms, p95 ${quantile(lags, 0.95).toFixed(1)} ms over ${lags.length} moves`,
      ].join('\n'),
    );
  });
});
