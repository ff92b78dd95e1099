// The sheets panel builds only the rows of entries on or near the screen (one entry a row in the list,
// two tiles in the grid): which rows those are, the space the rows left out take above and below them,
// and which entries are on the screen. The entry holding the focus stays built wherever it is.

/** Rows built past each edge of the screen, so that a scroll or a Tab finds tiles already there. */
export const overscanRows = 2;

/** An entry's height and the gap between rows, in CSS px. */
export interface TileMetrics {
  tileHeight: number;
  gap: number;
}

/** A first guess until an entry has been measured. */
export const guessedMetrics: TileMetrics = { tileHeight: 150, gap: 8 };

export interface TileWindow {
  /** Entries built, as indexes into the shown entries: [from, to), and their rows: [firstRow, endRow). */
  from: number;
  to: number;
  firstRow: number;
  endRow: number;
  /** Entries on the screen: [from, to). */
  seenFrom: number;
  seenTo: number;
  /** Space standing for the rows not built, above and below. */
  padTop: number;
  padBottom: number;
}

const stride = (m: TileMetrics) => m.tileHeight + m.gap;

/**
 * The window of `count` entries in rows of `columns` for a screen of `viewHeight` px whose top lies
 * `viewTop` px below the top of the first row (negative while the rows start lower on the screen).
 */
export function tileWindow(count: number, columns: number, m: TileMetrics, viewTop: number, viewHeight: number): TileWindow {
  const rows = Math.ceil(count / columns);
  const step = stride(m);
  const clampRow = (r: number) => Math.min(rows, Math.max(0, r));
  // A row is on the screen when its box [r·step, r·step + tileHeight] meets the screen.
  const seenFirst = clampRow(Math.floor((viewTop - m.tileHeight) / step) + 1);
  const seenEnd = Math.max(seenFirst, clampRow(Math.ceil((viewTop + viewHeight) / step)));
  const first = clampRow(seenFirst - overscanRows);
  const end = clampRow(seenEnd + overscanRows);
  const index = (row: number) => Math.min(count, row * columns);
  return {
    from: index(first),
    to: index(end),
    firstRow: first,
    endRow: end,
    seenFrom: index(seenFirst),
    seenTo: index(seenEnd),
    padTop: first * step,
    padBottom: end < rows ? (rows - end) * step : 0,
  };
}

/** What is built: the entries in order, and before each run of them after the first the space of the rows left out. */
export type BuiltItem = { kind: 'entry'; index: number } | { kind: 'space'; height: number };

export interface BuiltEntries {
  items: BuiltItem[];
  padTop: number;
  padBottom: number;
}

/** Rows built either side of the focused entry's, so that Tab and Shift+Tab find its neighbours. */
const KEPT_NEIGHBOUR_ROWS = 1;

/**
 * The window's entries and, when the entry at `kept` (holding the focus) lies outside it, that entry's
 * row with a row either side, as a run of its own with the space of the rows between the two runs.
 */
export function builtEntries(window: TileWindow, count: number, columns: number, m: TileMetrics, kept: number | null): BuiltEntries {
  const rows = Math.ceil(count / columns);
  const step = stride(m);
  const runs: [number, number][] = [[window.firstRow, window.endRow]];
  if (kept !== null && kept >= 0 && kept < count && (kept < window.from || kept >= window.to)) {
    const row = Math.floor(kept / columns);
    const keptRun: [number, number] = [Math.max(0, row - KEPT_NEIGHBOUR_ROWS), Math.min(rows, row + KEPT_NEIGHBOUR_ROWS + 1)];
    const [w0, w1] = runs[0];
    if (w0 === w1) runs[0] = keptRun;
    else if (keptRun[1] < w0) runs.unshift(keptRun);
    else if (keptRun[0] > w1) runs.push(keptRun);
    else runs[0] = [Math.min(w0, keptRun[0]), Math.max(w1, keptRun[1])];
  }
  const items: BuiltItem[] = [];
  runs.forEach(([first, end], r) => {
    if (r > 0) items.push({ kind: 'space', height: (first - runs[r - 1][1]) * step - m.gap });
    for (let index = first * columns; index < Math.min(count, end * columns); index++) items.push({ kind: 'entry', index });
  });
  const [first] = runs[0];
  const end = runs[runs.length - 1][1];
  return { items, padTop: first * step, padBottom: end < rows ? (rows - end) * step : 0 };
}

/**
 * Where the screen's top must go for the entry at `index` to be wholly on it; null when it already is.
 * An entry above the screen comes to its top edge, one below to its bottom edge.
 */
export function viewTopShowing(index: number, columns: number, m: TileMetrics, viewTop: number, viewHeight: number): number | null {
  const top = Math.floor(index / columns) * stride(m);
  const bottom = top + m.tileHeight;
  if (top < viewTop) return top;
  if (bottom > viewTop + viewHeight) return Math.min(top, bottom - viewHeight);
  return null;
}

/** The nearest ancestor that scrolls vertically, or null. */
export function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}
