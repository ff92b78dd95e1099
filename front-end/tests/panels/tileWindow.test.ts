import { describe, expect, it } from 'vitest';
import { overscanRows, tileWindow, viewTopShowing, type TileMetrics } from '../../src/panels/tileWindow';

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
