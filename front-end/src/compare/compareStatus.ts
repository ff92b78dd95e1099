// What the status bar shows while a comparison runs: the compare view's zoom and the compared sheets' size.
import { writable } from 'svelte/store';
import { sheetSizeText } from '../measure/scaleRules';

export interface CompareStatus {
  /** Per cent, as the viewer's zoom. */
  zoom: number;
  /** Null when no compared sheet has a known size. */
  sizeText: string | null;
}

export const compareStatus = writable<CompareStatus | null>(null);

export interface ComparedSheet {
  path: string;
  width: number;
  height: number;
}

const MM_PER_PAGE_UNIT = 25.4 / 96;

/** A DWF sheet measures in its own paper unit, which the comparison does not carry: its size is not told. */
function sizeOf(sheet: ComparedSheet): string | null {
  if (/\.dwf$/i.test(sheet.path)) return null;
  const [w, h] = [sheet.width * MM_PER_PAGE_UNIT, sheet.height * MM_PER_PAGE_UNIT];
  return sheetSizeText({ xaml_to_mm: MM_PER_PAGE_UNIT, paper_unit_label: 'mm', paper_scale: 1, width_mm: w, height_mm: h }, 'mm');
}

/** One size when both sheets have it, else each known one, A's first. */
export function comparedSizeText(a: ComparedSheet, b: ComparedSheet): string | null {
  const sizes = [...new Set([sizeOf(a), sizeOf(b)].filter((s): s is string => s !== null))];
  return sizes.length === 0 ? null : sizes.join(' / ');
}
