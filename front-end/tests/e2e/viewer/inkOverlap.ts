// Compares the ink of two renders of one page region: ours from the canvas, the peer's from mutool.

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

/** A grey image: width, height and one byte per pixel. */
export interface GreyImage {
  width: number;
  height: number;
  data: Uint8Array;
}

/** Reads a binary PGM (P5, 8 bits) as mutool writes it. */
export function readPgm(path: string): GreyImage {
  const bytes = readFileSync(path);
  const header: string[] = [];
  let i = 0;
  while (header.length < 4) {
    while (bytes[i] === 0x20 || bytes[i] === 0x0a || bytes[i] === 0x0d || bytes[i] === 0x09) i++;
    if (bytes[i] === 0x23) {
      while (bytes[i] !== 0x0a) i++;
      continue;
    }
    let token = '';
    while (i < bytes.length && ![0x20, 0x0a, 0x0d, 0x09].includes(bytes[i])) token += String.fromCharCode(bytes[i++]);
    header.push(token);
  }
  i++;
  if (header[0] !== 'P5' || header[3] !== '255') throw new Error(`not an 8-bit PGM: ${header.join(' ')}`);
  const width = Number(header[1]);
  const height = Number(header[2]);
  return { width, height, data: new Uint8Array(bytes.buffer, bytes.byteOffset + i, width * height) };
}

/** Renders page `pageNumber` (from 1) of an XPS at `scale` pixels per page unit (1/96 inch) in grey. */
export function mutoolGrey(file: string, pageNumber: number, scale: number, out: string): GreyImage {
  execFileSync('mutool', ['draw', '-q', '-c', 'gray', '-r', String(96 * scale), '-o', out, file, String(pageNumber)]);
  return readPgm(out);
}

/** Ink mask of a rectangle [x, y, w, h] of a grey image: dark pixels. */
export function inkMask(img: GreyImage, rect: [number, number, number, number], threshold = 160): Uint8Array {
  const [x0, y0, w, h] = rect;
  const mask = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const px = x0 + x;
      const py = y0 + y;
      if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
      mask[y * w + x] = img.data[py * img.width + px] < threshold ? 1 : 0;
    }
  }
  return mask;
}

/** The share of a's ink that lies within `slack` pixels of b's (0 when a has none). */
export function coveredShare(a: Uint8Array, b: Uint8Array, w: number, h: number, slack: number): number {
  let ink = 0;
  let covered = 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (!a[y * w + x]) continue;
      ink++;
      search: for (let dy = -slack; dy <= slack; dy++) {
        for (let dx = -slack; dx <= slack; dx++) {
          const nx = x + dx;
          const ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h && b[ny * w + nx]) {
            covered++;
            break search;
          }
        }
      }
    }
  }
  return ink === 0 ? 0 : covered / ink;
}

/**
 * How well two ink masks agree, allowing `slack` pixels of displacement: the smaller of the share of
 * each one's ink that the other covers (1 = the same ink, missing or extra letters lower it).
 */
export function inkOverlap(a: Uint8Array, b: Uint8Array, w: number, h: number, slack = 1): number {
  return Math.min(coveredShare(a, b, w, h, slack), coveredShare(b, a, w, h, slack));
}
