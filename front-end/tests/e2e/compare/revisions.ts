// Two revisions of a drawing set for the compare tests: every sheet holds a band both revisions share
// and a square only that revision has (A's on the left, B's on the right). Revision A has two sheets,
// revision B three.

import { writeFileSync } from 'node:fs';
import { storedZip } from '../support/storedZip';

export const SHEET = { width: 1000, height: 700 };
/** Filled rectangles in page units: [x, y, width, height]. */
export const COMMON_BAND = [0, 300, 1000, 100] as const;
export const ONLY_A = [100, 50, 200, 200] as const;
export const ONLY_B = [700, 50, 200, 200] as const;

type Rect = readonly [number, number, number, number];

function filled([x, y, w, h]: Rect): string {
  return `<Path Data="M ${x},${y} L ${x + w},${y} L ${x + w},${y + h} L ${x},${y + h} Z" Fill="#FF000000"/>`;
}

function page(own: Rect): string {
  return `<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="${SHEET.width}" Height="${SHEET.height}">${filled(COMMON_BAND)}${filled(own)}</FixedPage>`;
}

/** A revision of `sheets` sheets, each with the common band and the square `own`. */
export function writeRevision(path: string, own: Rect, sheets: number): void {
  const enc = new TextEncoder();
  const entries = Array.from({ length: sheets }, (_, i) => ({ name: `Documents/1/Pages/${i + 1}.fpage`, data: enc.encode(page(own)) }));
  writeFileSync(path, storedZip(entries));
}

export function writeRevisions(pathA: string, pathB: string): void {
  writeRevision(pathA, ONLY_A, 2);
  writeRevision(pathB, ONLY_B, 3);
}
