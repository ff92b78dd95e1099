import { describe, expect, it } from 'vitest';
import { builtEntries, overscanRows, tileWindow, viewTopShowing, type BuiltEntries, type TileMetrics } from '../../src/panels/tileWindow';

// Rows 100 px high with 10 px between them: row r spans [110 r, 110 r + 100].
const m: TileMetrics = { tileHeight: 100, gap: 10 };
const totalHeight = (rows: number) => rows * 100 + (rows - 1) * 10;

describe('tile window', () => {
  it.each([
    // count, viewTop, viewHeight, tiles on the screen [from, to)
    [2000, 0, 300, [0, 6]],
    [2000, -50, 300, [0, 6]],
    [2000, 105, 300, [2, 8]],
    [2000, 99, 110, [0, 4]],
    [2000, 110 * 999, 300, [1998, 2000]],
    [7, 0, 1000, [0, 7]],
    [0, 0, 300, [0, 0]],
  ])('%i tiles, screen at %i, %i high, shows %j', (count, viewTop, viewHeight, seen) => {
    const w = tileWindow(count, 2, m, viewTop, viewHeight);
    expect([w.seenFrom, w.seenTo]).toEqual(seen);
  });

  it('builds a margin of rows around the screen and keeps the whole height', () => {
    for (const viewTop of [0, 110 * 500 + 37, 110 * 999]) {
      const w = tileWindow(2000, 2, m, viewTop, 300);
      expect(w.from).toBe(Math.max(0, w.seenFrom - overscanRows * 2));
      expect(w.to).toBe(Math.min(2000, w.seenTo + overscanRows * 2));
      const builtRows = (w.to - w.from) / 2;
      expect(w.padTop + totalHeight(builtRows) + w.padBottom).toBe(totalHeight(1000));
      expect(w.padTop).toBe((w.from / 2) * 110);
    }
  });

  it('puts one entry in each row of a list', () => {
    const w = tileWindow(2000, 1, m, 110 * 10, 300);
    expect([w.seenFrom, w.seenTo, w.from, w.to, w.padTop]).toEqual([10, 13, 10 - overscanRows, 13 + overscanRows, (10 - overscanRows) * 110]);
    expect(viewTopShowing(20, 1, m, 0, 300)).toBe(20 * 110 + 100 - 300);
  });

  it('keeps the height of an odd last row', () => {
    const w = tileWindow(7, 2, m, 0, 1000);
    expect([w.from, w.to, w.padTop, w.padBottom]).toEqual([0, 7, 0, 0]);
  });
});

describe('bringing a tile on the screen', () => {
  it.each([
    ['on the screen', 5, 110, 300, null],
    ['above', 1, 250, 300, 0],
    ['below', 9, 0, 300, 4 * 110 + 100 - 300],
    ['taller than the screen', 9, 0, 50, 4 * 110],
  ])('a tile %s', (_, index, viewTop, viewHeight, top) => {
    expect(viewTopShowing(index, 2, m, viewTop, viewHeight)).toBe(top);
  });
});

describe('keeping the focused entry built', () => {
  const entries = (b: BuiltEntries) => b.items.map((i) => (i.kind === 'entry' ? i.index : `space ${i.height}`));

  it.each([
    // kept, built items: the window holds rows 0 to 3
    ['none', null, [0, 1, 2, 3, 4, 5, 6, 7]],
    ['inside the window', 3, [0, 1, 2, 3, 4, 5, 6, 7]],
    ['far below it, with a row either side', 41, [0, 1, 2, 3, 4, 5, 6, 7, `space ${(19 - 4) * 110 - 10}`, 38, 39, 40, 41, 42, 43]],
    ['just past the window', 9, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
    ['on the last, odd row', 2000, [0, 1, 2, 3, 4, 5, 6, 7, `space ${(999 - 4) * 110 - 10}`, 1998, 1999, 2000]],
  ])('%s', (_, kept, items) => {
    const w = tileWindow(2001, 2, m, 0, 200);
    const b = builtEntries(w, 2001, 2, m, kept);
    expect(entries(b)).toEqual(items);
    // The whole height stays: a space is a grid row of its own, with one more gap than the rows it stands for.
    const rowsBuilt = Math.ceil(b.items.filter((i) => i.kind === 'entry').length / 2);
    const spaces = b.items.reduce((h, i) => h + (i.kind === 'space' ? i.height + m.gap : 0), 0);
    expect(b.padTop + totalHeight(rowsBuilt) + spaces + b.padBottom).toBe(totalHeight(1001));
  });

  it('builds the kept run above the window in a list', () => {
    const w = tileWindow(2000, 1, m, 110 * 500, 300);
    const b = builtEntries(w, 2000, 1, m, 7);
    expect(entries(b).slice(0, 4)).toEqual([6, 7, 8, `space ${(w.firstRow - 9) * 110 - 10}`]);
    expect(b.padTop).toBe(6 * 110);
    expect(b.padBottom).toBe(w.padBottom);
  });
});
