// Benchmark of the snap index: building it from sheets of 100,000 and 1,000,000 segments (time and
// retained heap), and one snap query at the fitted view and at deep zoom. Run by scripts/bench.

import { describe, it } from 'vitest';
import { buildSnapIndex } from '../../../src/measure/snapIndex';
import { findSnapTarget } from '../../../src/measure/snapSearch';
import { contoursFromPairs, type GeomShape } from '../../../src/viewer/pageGeometry';

const SIZES = [100_000, 1_000_000];
const PAGE = { width: 4000, height: 3000 };
const SEGMENTS_PER_PATH = 100;
const QUERIES = 20_000;

/** Wavy open paths of 100 segments each spread over the page, as a plotted drawing's line work. */
function sheet(segments: number): GeomShape[] {
  const paths = Math.ceil(segments / SEGMENTS_PER_PATH);
  const cols = Math.ceil(Math.sqrt(paths));
  const cellW = PAGE.width / cols;
  const cellH = PAGE.height / cols;
  const shapes: GeomShape[] = [];
  for (let i = 0; i < paths; i++) {
    const x0 = (i % cols) * cellW;
    const y0 = Math.floor(i / cols) * cellH + cellH / 2;
    const sub: [number, number][] = [];
    for (let k = 0; k <= SEGMENTS_PER_PATH; k++) sub.push([x0 + (k * cellW * 20) / SEGMENTS_PER_PATH, y0 + (k % 2 ? 15 : -15)]);
    shapes.push({ t: 'shape', sp: contoursFromPairs([sub]), fill: null, stroke: '#000', sw: 1, dash: [], bbox: [x0, y0 - 15, x0 + cellW * 20, y0 + 15] });
  }
  return shapes;
}

function quantile(sorted: number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

describe('snap index benchmark', () => {
  it.each(SIZES)('snap index of %i segments', (segments) => {
    const prims = sheet(segments);
    const heapBefore = process.memoryUsage().heapUsed;
    const start = performance.now();
    const index = buildSnapIndex(prims);
    const buildMs = performance.now() - start;
    const heapMiB = (process.memoryUsage().heapUsed - heapBefore) / 2 ** 20;

    const lines = [`== snap index, ${segments} segments`, `build: ${buildMs.toFixed(0)} ms, ${index.size} entries, retained heap about ${heapMiB.toFixed(0)} MiB`];
    // CSS pixels per page unit: the 4000-unit page fitted in about 1000 pixels, and zoomed in 400 times.
    for (const [name, k] of [['fit', 0.25], ['deep zoom', 100]] as const) {
      const times: number[] = [];
      let hits = 0;
      for (let i = 0; i < QUERIES; i++) {
        const p = { x: (i * 7919) % PAGE.width, y: (i * 104729) % PAGE.height };
        const t = performance.now();
        if (findSnapTarget(p, [], { cssPerUnit: k, index, annotations: [] })) hits++;
        times.push(performance.now() - t);
      }
      times.sort((a, b) => a - b);
      lines.push(`query at ${name}: median ${(quantile(times, 0.5) * 1000).toFixed(1)} µs, p95 ${(quantile(times, 0.95) * 1000).toFixed(1)} µs (${hits} of ${QUERIES} hit)`);
    }
    console.log(lines.join('\n'));
  });
});
