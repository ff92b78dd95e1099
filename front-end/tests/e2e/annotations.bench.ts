// Page-level benchmark of the annotation layer in headless Chromium through the real back-end: a
// sheet carrying 5,000 annotations of every kind; layer paint at fit and at deep zoom, the hit test
// of a click, and frame times while a vertex is dragged. Run by scripts/bench, not by the tests.

import { join } from 'node:path';
import { describe, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { sessionPerFile, type Session } from './support/session';
import { SHEET_SIZE, writeSheetSetDwfx } from './support/sheetSet';

const COUNT = 5000;
const COLUMNS = 100;
const DRAG_STEPS = 60;
const kinds = ['line', 'polyline', 'polygon', 'circle', 'arc', 'angle', 'radius', 'arrow', 'ellipse', 'cloud', 'text', 'polygon-cloud'];

/** One small figure per grid cell, the kinds in turn. */
function manyAnnotations(): unknown[] {
  const cell = SHEET_SIZE.width / COLUMNS;
  const list: unknown[] = [];
  for (let i = 0; i < COUNT; i++) {
    const x = (i % COLUMNS) * cell + 1;
    const y = Math.floor(i / COLUMNS) * (cell * 1.3) + 1;
    const s = cell * 0.8;
    const p = (dx: number, dy: number) => ({ x: x + dx * s, y: y + dy * s });
    const kind = kinds[i % kinds.length];
    const base = { id: `ann_bench_${i}`, pageIndex: 0, measurement: 1, label: '1.00 m' };
    const box = [p(0, 0), p(1, 0), p(1, 1), p(0, 1)];
    const records: Record<string, object> = {
      line: { mode: 'line', points: [p(0, 0.5), p(1, 0.5)], segmentLabels: ['1.00 m'] },
      polyline: { mode: 'polyline', points: box, closed: true, segmentLabels: ['a', 'b', 'c', 'd'] },
      polygon: { mode: 'polygon', points: box, perimeterLabel: '4 m', segmentLabels: ['a', 'b', 'c', 'd'] },
      circle: { mode: 'circle', points: [p(0.5, 0.5), p(1, 0.5)], perimeterLabel: '3 m' },
      arc: { mode: 'arc', points: [p(0, 1), p(0.5, 0), p(1, 1)] },
      angle: { mode: 'angle', points: [p(1, 1), p(0, 1), p(1, 0)] },
      radius: { mode: 'radius', points: [p(0.5, 0.5), p(1, 0.5)] },
      arrow: { mode: 'arrow', points: [p(0, 1), p(1, 0)], label: '' },
      ellipse: { mode: 'ellipse', points: [p(0, 0.2), p(1, 0.8)], label: '', filled: true },
      cloud: { mode: 'cloud', points: box, label: '' },
      text: { mode: 'text', points: [p(0, 0.5)], label: 'Nota', text: 'Nota' },
      'polygon-cloud': { mode: 'polygon', points: box, cloud: true },
    };
    list.push({ ...base, ...records[kind] });
  }
  return list;
}

function quantile(sorted: number[], q: number): number {
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const fmt = (ms: number) => `${ms.toFixed(1)} ms`;

/** Time until the layer has been laid out and painted after `act` runs in the page. */
async function layerPaint(page: Page, act: string): Promise<number> {
  return page.evaluate(async (act) => {
    const frames = () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
    const hide = document.querySelector<HTMLButtonElement>(act)!;
    hide.click();
    await frames();
    const start = performance.now();
    hide.click();
    await new Promise<void>((done) => requestAnimationFrame(() => done()));
    document.querySelector('svg[aria-label="Camada de anotações de medição"]')!.getBoundingClientRect();
    await new Promise<void>((done) => requestAnimationFrame(() => done()));
    return performance.now() - start;
  }, act);
}

describe.skipIf(!loopbackHostBuilt())('annotation layer benchmark', () => {
  let session: Session;
  let page: Page;

  sessionPerFile((started) => {
    session = started;
    page = started.page;
  });

  it(`a sheet with ${COUNT} annotations`, async () => {
    const file = writeSheetSetDwfx(join(session.files, 'many.dwfx'), [{ name: 'Marcas' }], [], manyAnnotations());
    await session.host.scriptDialogs(file);
    const openStart = Date.now();
    await page.getByRole('button', { name: 'Abrir', exact: true }).first().click();
    const layer = page.locator('svg[aria-label="Camada de anotações de medição"]');
    await layer.locator(`g[data-annotation-id="ann_bench_${COUNT - 1}"]`).waitFor({ state: 'attached' });
    const openToLayer = Date.now() - openStart;
    const modeStart = Date.now();
    await page.locator('.annotations-panel .title-button').click();
    await page.locator('.annotations-panel .rows').waitFor();
    await layer.locator(`g[data-annotation-id="ann_bench_${COUNT - 1}"] .handle`).first().waitFor({ state: 'attached' });
    const modeOn = Date.now() - modeStart;

    // The panel's list scrolled to its end: the rows not made yet are made as they come into view.
    const scrollStart = Date.now();
    await page.locator('.annotations-panel .body').evaluate((body) => body.scrollTo({ top: body.scrollHeight }));
    await page.locator(`.annotations-panel .row[data-annotation-id="ann_bench_${COUNT - 1}"]`).waitFor({ state: 'attached' });
    const scrolledToEnd = Date.now() - scrollStart;
    await page.locator('.annotations-panel .body').evaluate((body) => body.scrollTo({ top: 0 }));

    const toggle = '.annotations-panel header .icon-button';
    const paintsAtFit = [0, 1, 2].map(() => 0);
    for (let i = 0; i < paintsAtFit.length; i++) paintsAtFit[i] = await layerPaint(page, toggle);
    const nodesAtFit = await layer.evaluate((svg) => svg.querySelectorAll('*').length);

    // The hit test of a click on a figure: press to selection shown.
    const target = await layer.evaluate((svg) => {
      const line = svg.querySelector('g[data-annotation-id="ann_bench_2400"] path.hit')!;
      const box = line.getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    });
    const clickStart = Date.now();
    await page.mouse.click(target.x, target.y);
    await layer.locator('g.selected[data-annotation-id="ann_bench_2400"]').waitFor({ state: 'attached' });
    const click = Date.now() - clickStart;

    // A vertex drag: frame intervals while the end handle follows the pointer.
    const handle = (await layer.locator('g[data-annotation-id="ann_bench_2400"] circle.handle').nth(1).boundingBox())!;
    await page.evaluate(() => {
      const w = window as unknown as { benchFrames: number[]; benchStop: boolean };
      w.benchFrames = [];
      w.benchStop = false;
      let last = performance.now();
      const tick = (now: number) => {
        w.benchFrames.push(now - last);
        last = now;
        if (!w.benchStop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const hx = handle.x + handle.width / 2;
    const hy = handle.y + handle.height / 2;
    await page.mouse.move(hx, hy);
    await page.mouse.down();
    for (let i = 1; i <= DRAG_STEPS; i++) await page.mouse.move(hx + i * 2, hy + (i % 7));
    await page.mouse.up();
    const frames = await page.evaluate(() => {
      const w = window as unknown as { benchFrames: number[]; benchStop: boolean };
      w.benchStop = true;
      return w.benchFrames.slice(1).sort((a, b) => a - b);
    });

    // Deep zoom: the clouds' arcs multiply as their on-screen size stays.
    const canvas = (await page.locator('canvas').boundingBox())!;
    await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
    for (let i = 0; i < 12; i++) await page.mouse.wheel(0, -240);
    const zoom = (Number(await layer.getAttribute('width')) / SHEET_SIZE.width) * 100;
    const paintsDeep = [0, 1, 2].map(() => 0);
    for (let i = 0; i < paintsDeep.length; i++) paintsDeep[i] = await layerPaint(page, toggle);
    const nodesDeep = await layer.evaluate((svg) => svg.querySelectorAll('*').length);

    console.log(
      [
        `annotation layer, ${COUNT} annotations of ${kinds.length} kinds (SVG nodes: ${nodesAtFit} at fit, ${nodesDeep} at deep zoom):`,
        `  open to layer drawn: ${openToLayer} ms`,
        `  annotation mode on (panel list and handles): ${modeOn} ms`,
        `  panel list scrolled to its last row: ${scrolledToEnd} ms`,
        `  layer paint at fit: ${paintsAtFit.map(fmt).join(', ')}`,
        `  layer paint at ${zoom.toFixed(0)} %: ${paintsDeep.map(fmt).join(', ')}`,
        `  click to selection shown: ${click} ms`,
        `  vertex drag frames: median ${fmt(quantile(frames, 0.5))}, p95 ${fmt(quantile(frames, 0.95))}, max ${fmt(frames.at(-1) ?? NaN)} (${frames.length} frames)`,
      ].join('\n'),
    );
  });
});
