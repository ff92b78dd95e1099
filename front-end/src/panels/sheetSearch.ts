// The sheet search: which sheets a query keeps, by name or by the words on the sheet.
import type { SheetEntry } from '../services/viewerStores';

/** Blanks trimmed, plain Unicode lower case (accents are not folded). */
export function normalizedQuery(query: string): string {
  return query.trim().toLowerCase();
}

/**
 * Lower-cased page texts, made once per text list so that each keystroke only searches; a sheet
 * without a loaded text matches by name only.
 */
export function searchableTexts(texts: readonly string[]): string[] {
  return texts.map((text) => (typeof text === 'string' ? text.toLowerCase() : ''));
}

export interface SheetFilter {
  /** Positions of the sheets shown. */
  shown: Set<number>;
  /** A query is typed and no sheet matches it. */
  noResults: boolean;
}

export function filterSheets(sheets: readonly SheetEntry[], query: string, lowerTexts: readonly string[]): SheetFilter {
  const q = normalizedQuery(query);
  const shown = new Set<number>();
  sheets.forEach((sheet, position) => {
    if (q === '' || sheet.name.toLowerCase().includes(q) || (lowerTexts[position] ?? '').includes(q)) shown.add(position);
  });
  return { shown, noResults: q !== '' && shown.size === 0 };
}
