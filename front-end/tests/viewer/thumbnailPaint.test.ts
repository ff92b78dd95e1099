import { describe, expect, it } from 'vitest';
import { thumbnailFit } from '../../src/viewer/thumbnailPaint';

describe('thumbnail fit', () => {
  it('fits the sheet in the box by its tighter side, in whole pixels', () => {
    expect(thumbnailFit({ width: 1000, height: 700 }, { width: 200, height: 150 })).toEqual({ s: 0.2, width: 200, height: 140 });
    expect(thumbnailFit({ width: 500, height: 1000 }, { width: 200, height: 150 })).toEqual({ s: 0.15, width: 75, height: 150 });
    expect(thumbnailFit({ width: 100000, height: 1 }, { width: 200, height: 150 })).toEqual({ s: 0.002, width: 200, height: 1 });
  });

  it('draws nothing for a sheet or a box without area', () => {
    for (const [sheet, box] of [
      [{ width: 0, height: 700 }, { width: 200, height: 150 }],
      [{ width: NaN, height: 700 }, { width: 200, height: 150 }],
      [{ width: 1000, height: 700 }, { width: 0, height: 150 }],
    ]) {
      expect(thumbnailFit(sheet, box)).toBeNull();
    }
  });
});
