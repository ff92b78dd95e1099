// Writes synthetic DWFx drawings for the canvas tests and the page benchmark: a zip of fixed pages,
// the first with a dense layer of wavy lines and a layer holding one large red square, the second a
// single blue square.

import { writeFileSync } from 'node:fs';

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(b: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < b.length; i++) c = CRC_TABLE[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** A zip archive of stored entries. */
export function storedZip(entries: { name: string; data: Uint8Array }[]): Uint8Array {
  const parts: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  for (const e of entries) {
    const name = new TextEncoder().encode(e.name);
    const crc = crc32(e.data);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, e.data.length, true);
    local.setUint32(22, e.data.length, true);
    local.setUint16(26, name.length, true);
    const cd = new DataView(new ArrayBuffer(46));
    cd.setUint32(0, 0x02014b50, true);
    cd.setUint16(4, 20, true);
    cd.setUint16(6, 20, true);
    cd.setUint32(16, crc, true);
    cd.setUint32(20, e.data.length, true);
    cd.setUint32(24, e.data.length, true);
    cd.setUint16(28, name.length, true);
    cd.setUint32(42, offset, true);
    parts.push(new Uint8Array(local.buffer), name, e.data);
    central.push(new Uint8Array(cd.buffer), name);
    offset += 30 + name.length + e.data.length;
  }
  const cdSize = central.reduce((n, b) => n + b.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, cdSize, true);
  end.setUint32(16, offset, true);
  const all = [...parts, ...central, new Uint8Array(end.buffer)];
  const out = new Uint8Array(all.reduce((n, b) => n + b.length, 0));
  let p = 0;
  for (const b of all) {
    out.set(b, p);
    p += b.length;
  }
  return out;
}

export const DENSE_PAGE = { width: 4000, height: 3000 };
/** The red square of the "Marks" layer on the first sheet, in page units. */
export const MARK_SQUARE = { x: 200, y: 200, size: 600 };
/** The blue square that is all of the second sheet. */
export const SECOND_SHEET_SQUARE = { x: 1000, y: 500, size: 2000 };

const SEGMENTS_PER_LINE = 100;

/** Wavy lines of 100 segments each, `segments` in all, filling the page below the red square. */
function denseLines(segments: number): string {
  const lines = Math.ceil(segments / SEGMENTS_PER_LINE);
  const rows = Math.ceil(Math.sqrt(lines * 4));
  const cols = Math.ceil(lines / rows);
  const cellW = (DENSE_PAGE.width - 100) / cols;
  const cellH = (DENSE_PAGE.height - 1000) / rows;
  const out: string[] = [];
  for (let i = 0; i < lines; i++) {
    const x0 = 50 + (i % cols) * cellW;
    const y0 = 950 + Math.floor(i / cols) * cellH + cellH / 2;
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
