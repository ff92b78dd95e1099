// Comparison records for tests: a running "sheet" or "document" comparison with default settings.
import { defaultCompareSettings, type CompareState } from '../../src/compare/compareState';
import type { ComparePagePair } from '../../src/services/ipc/records';

export function sheetComparison(fields: Partial<CompareState> = {}): CompareState {
  return {
    ...defaultCompareSettings,
    mode: 'sheet',
    docAPath: '/d/a.dwfx',
    docBPath: '/d/b.dwfx',
    sheetA: 0,
    sheetB: 1,
    result: {
      svg_a: '',
      svg_b: '',
      page_a_name: 'Planta',
      page_b_name: 'Corte',
      page_a_size: [100, 50],
      page_b_size: [80, 70],
      file_a_name: 'a.dwfx',
      file_b_name: 'b.dwfx',
    },
    pages: [],
    fileAName: 'a.dwfx',
    fileBName: 'b.dwfx',
    currentPageIdx: 0,
    ...fields,
  };
}

/** Pairs of documents of `a` and `b` sheets, named "A1".. and "B1"..; a side past its count has none. */
export function pairsOf(a: number, b: number): ComparePagePair[] {
  return Array.from({ length: Math.max(a, b) }, (_, i) => ({
    page_a_name: i < a ? `A${i + 1}` : null,
    page_b_name: i < b ? `B${i + 1}` : null,
    page_a_size: i < a ? [100, 100] : null,
    page_b_size: i < b ? [100, 100] : null,
  }));
}

export function documentComparison(a: number, b: number, fields: Partial<CompareState> = {}): CompareState {
  return sheetComparison({ mode: 'document', sheetA: 0, sheetB: 0, result: null, pages: pairsOf(a, b), ...fields });
}
