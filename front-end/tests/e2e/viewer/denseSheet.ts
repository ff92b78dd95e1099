// Writes synthetic DWFx drawings for the canvas tests and the page benchmark: a zip of fixed pages,
// the first with a dense layer of wavy lines and a layer holding one large red square, the second a
// single blue square.

import { writeFileSync } from 'node:fs';
import { storedZip } from '../support/storedZip';

export const DENSE_PAGE = { width: 4000, height: 3000 };
/** The red square of the "Marks" layer on the first sheet, in page units. */
export const MARK_SQUARE = { x: 200, y: 200, size: 600 };
/** The blue square that is all of the second sheet. */
export const SECOND_SHEET_SQUARE = { x: 1000, y: 500, size: 2000 };

const SEGMENTS_PER_LINE = 100;

/** Where the wavy lines of a dense sheet lie: a grid of cells below the red square, one line per cell. */
function lineGrid(segments: number) {
  const lines = Math.ceil(segments / SEGMENTS_PER_LINE);
  const rows = Math.ceil(Math.sqrt(lines * 4));
  const cols = Math.ceil(lines / rows);
  const cellW = (DENSE_PAGE.width - 100) / cols;
  const cellH = (DENSE_PAGE.height - 1000) / rows;
  /** The line's start and the middle of its cell's height, in page units. */
  const cell = (i: number) => ({ x0: 50 + (i % cols) * cellW, y0: 950 + Math.floor(i / cols) * cellH + cellH / 2 });
  return { lines, cellW, cellH, cell };
}

/**
 * The middle band of the sheet's last line (the last thing drawn on its dense layer), clear of its
 * neighbours: [left, top, right, bottom] in page units.
 */
export function lastDenseLine(segments: number): [number, number, number, number] {
  const { lines, cellW, cellH, cell } = lineGrid(segments);
  const { x0, y0 } = cell(lines - 1);
  return [x0, y0 - cellH * 0.15, x0 + cellW * 0.9, y0 + cellH * 0.15];
}

/** Wavy lines of 100 segments each, `segments` in all, filling the page below the red square. */
function denseLines(segments: number): string {
  const { lines, cellW, cellH, cell } = lineGrid(segments);
  const out: string[] = [];
  for (let i = 0; i < lines; i++) {
    const { x0, y0 } = cell(i);
    const n = Math.min(SEGMENTS_PER_LINE, segments - i * SEGMENTS_PER_LINE);
    const d: string[] = [`M ${x0.toFixed(2)},${y0.toFixed(2)}`];
    for (let k = 1; k <= n; k++) {
      const x = x0 + (k * cellW * 0.9) / SEGMENTS_PER_LINE;
      const y = y0 + (k % 2 === 0 ? -1 : 1) * cellH * 0.3;
      d.push(`L ${x.toFixed(2)},${y.toFixed(2)}`);
    }
    out.push(`<Path Data="${d.join(' ')}" Stroke="#FF000000" StrokeThickness="1"/>`);
  }
  return out.join('\n');
}

function square(s: { x: number; y: number; size: number }, color: string): string {
  const { x, y, size } = s;
  return `<Path Data="M ${x},${y} L ${x + size},${y} L ${x + size},${y + size} L ${x},${y + size} Z" Fill="${color}"/>`;
}

function fixedPage(body: string): string {
  return `<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="${DENSE_PAGE.width}" Height="${DENSE_PAGE.height}">\n${body}\n</FixedPage>`;
}

/** Writes a two-sheet DWFx whose first sheet holds `segments` line segments. */
export function writeDenseDwfx(path: string, segments: number): void {
  const enc = new TextEncoder();
  const first = fixedPage(
    `<Canvas Name="layer_Walls">\n${denseLines(segments)}\n</Canvas>\n<Canvas Name="layer_Marks">${square(MARK_SQUARE, '#FFFF0000')}</Canvas>`,
  );
  const second = fixedPage(square(SECOND_SHEET_SQUARE, '#FF0000FF'));
  writeFileSync(
    path,
    storedZip([
      { name: 'Documents/1/Pages/1.fpage', data: enc.encode(first) },
      { name: 'Documents/1/Pages/2.fpage', data: enc.encode(second) },
    ]),
  );
}
