// The sheets panel builds only the rows of entries on or near the screen (one entry a row in the list,
// two tiles in the grid): which rows those are, the space the rows left out take above and below them,
// and which entries are on the screen.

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
  /** Entries built, as indexes into the shown entries: [from, to). */
  from: number;
  to: number;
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
    seenFrom: index(seenFirst),
    seenTo: index(seenEnd),
    padTop: first * step,
    padBottom: end < rows ? (rows - end) * step : 0,
  };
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
