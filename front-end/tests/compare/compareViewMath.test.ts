import { describe, expect, it } from 'vitest';
import {
  dividerCss,
  dividerDevice,
  dividerPercent,
  fitCompare,
  loadKey,
  lowestZoom,
  missingSheetBadge,
  pairSheets,
  unionSize,
  wheelZoom,
} from '../../src/compare/compareViewMath';
import { pairItems, pairsDisabled } from '../../src/compare/comparePairs';
import { documentComparison, sheetComparison } from '../support/compareFixtures';

describe('fit and union', () => {
  it('holds both sheets and never fits above 100 %', () => {
    const u = unionSize({ width: 1000, height: 500 }, { width: 800, height: 700 });
    expect(u).toEqual({ W: 1000, H: 700 });
    expect(fitCompare(1400, 900, u)).toEqual({ zoom: 100, panX: 200, panY: 100 });
    const small = fitCompare(500, 700, u);
    expect(small.zoom).toBeCloseTo(50);
    expect(small.panX).toBeCloseTo(0);
    expect(small.panY).toBeCloseTo(175);
  });

  it('treats a missing or broken size as 1 unit', () => {
    expect(unionSize({ width: 0, height: NaN }, { width: -5, height: Infinity })).toEqual({ W: 1, H: 1 });
  });
});

describe('wheel zoom', () => {
  const v = { zoom: 100, panX: 0, panY: 0 };

  it('steps by 0.9 and 1.1 about the pointer', () => {
    expect(wheelZoom(v, 0, 0, 3, 10)!.zoom).toBeCloseTo(90);
    const inward = wheelZoom({ zoom: 100, panX: 10, panY: 20 }, 110, 220, -3, 10)!;
    expect(inward.zoom).toBeCloseTo(110);
    // The page point under the pointer stays: (110 - 10) / 1 = (110 - panX) / 1.1.
    expect((110 - inward.panX) / 1.1).toBeCloseTo(100);
    expect((220 - inward.panY) / 1.1).toBeCloseTo(200);
  });

  it('stays within its limits, with the fitted zoom as the lower one when it is below 10 %', () => {
    expect(wheelZoom({ ...v, zoom: 10.5 }, 0, 0, 1, lowestZoom(50))!.zoom).toBe(10);
    expect(wheelZoom({ ...v, zoom: 990 }, 0, 0, -1, 10)!.zoom).toBe(1000);
    expect(lowestZoom(4)).toBe(4);
    expect(wheelZoom({ ...v, zoom: 4 }, 0, 0, 1, lowestZoom(4))!.zoom).toBe(4);
    expect(lowestZoom(null)).toBe(10);
  });

  it('does not zoom on a sideways swipe', () => {
    expect(wheelZoom(v, 0, 0, 0, 10)).toBeNull();
  });
});

describe('divider', () => {
  const u = { W: 1000, H: 500 };
  const v = { zoom: 50, panX: 100, panY: 40 };

  it('sits at the stored share of the page', () => {
    expect(dividerCss('split-h', 30, v, u)).toBe(100 + 0.3 * 1000 * 0.5);
    expect(dividerCss('split-v', 50, v, u)).toBe(40 + 0.5 * 500 * 0.5);
  });

  it.each([
    ['split-h', 350, 0, 50],
    ['split-h', 5000, 0, 100],
    ['split-h', -20, 0, 0],
    ['split-v', 0, 165, 50],
  ] as const)('%s at pointer (%s, %s) is %s %%', (mode, x, y, p) => {
    expect(dividerPercent(mode, x, y, v, u)).toBeCloseTo(p);
  });

  it('is at 50 % on an empty page and limited to the canvas in device pixels', () => {
    expect(dividerPercent('split-h', 10, 10, { zoom: 0, panX: 0, panY: 0 }, u)).toBe(50);
    expect(dividerDevice(100, 300, 1000, 2, 1500)).toBe(1500);
    expect(dividerDevice(30, 20, 1000, 0.5, 1500)).toBe(170);
  });
});

describe('pairs', () => {
  it('loads sheet i of both documents in document mode and the chosen sheets otherwise', () => {
    expect(pairSheets(documentComparison(3, 5, { currentPageIdx: 4 }))).toEqual({ sheetA: 4, sheetB: 4 });
    expect(pairSheets(sheetComparison({ sheetA: 2, sheetB: 7 }))).toEqual({ sheetA: 2, sheetB: 7 });
    expect(loadKey(sheetComparison())).not.toBe(loadKey(sheetComparison({ sheetB: 2 })));
    expect(loadKey(sheetComparison())).toBe(loadKey(sheetComparison({ colorA: '#000000', splitPercent: 10 })));
  });

  it('lists five pairs for documents of 3 and 5 sheets, the last two only in B', () => {
    const s = documentComparison(3, 5, { currentPageIdx: 3 });
    const items = pairItems(s);
    expect(items).toHaveLength(5);
    expect(items[3]).toEqual({ idx: 3, nameA: null, nameB: 'B4' });
    expect(pairsDisabled(s, items.length)).toBe(false);
    expect(missingSheetBadge(s)).toBe('onlyInB');
    expect(missingSheetBadge(documentComparison(4, 3, { currentPageIdx: 3 }))).toBe('onlyInA');
    expect(missingSheetBadge(documentComparison(3, 3))).toBeNull();
  });

  it('lists one disabled pair with both sheet names in sheet mode', () => {
    const s = sheetComparison();
    expect(pairItems(s)).toEqual([{ idx: 0, nameA: 'Planta', nameB: 'Corte' }]);
    expect(pairsDisabled(s, 1)).toBe(true);
    expect(missingSheetBadge(s)).toBeNull();
  });
});
