import { afterEach, describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import {
  calibration,
  clearPageCalibration,
  ensurePageCalibration,
  getPageCalibration,
  resetCalibration,
  setDecimals,
  setPageCalibration,
  suggestDisplayUnit,
  type PageCalibration,
} from '../../src/measure/calibrationStore';
import {
  automaticDenominator,
  fullSizeMmPerUnit,
  mmPerUnit,
  sheetSizeText,
  shownDenominator,
  shownPaperUnit,
  showsNoScaleBanner,
  type SheetScale,
} from '../../src/measure/scaleRules';
import { scaleOptions } from '../../src/measure/statusBarRules';
import type { ScaleFactorInfo } from '../../src/services/ipc/records';

/** The answer the back-end gives a DWFx or PDF sheet of plot scale p: (25.4/96)/s, s = p, or 1/p above 10. */
function answer(p: number, paper_unit_label = 'mm'): ScaleFactorInfo {
  const valid = Number.isFinite(p) && p > 0;
  const s = !valid ? 1 : p > 10 ? 1 / p : p;
  return { xaml_to_mm: fullSizeMmPerUnit / s, paper_unit_label, paper_scale: p, width_mm: 841, height_mm: 594 };
}

const sheet = (p: number, page = 0): SheetScale => ({ docId: 'd', page, info: answer(p) });
const record = (scaleDenominator: number, automatic = false): PageCalibration => ({
  scaleNumerator: 1,
  scaleDenominator,
  paperUnit: 'mm',
  calibratedAt: '',
  automatic,
});

afterEach(() => resetCalibration());

describe('automatic scale', () => {
  it.each([
    [0.01, 100],
    [0.02, 50],
    [50, 50],
    [0.002, 500],
    [4, 0.25],
    [1, 100],
    [0, 100],
    [-2, 100],
    [NaN, 100],
    [Infinity, 100],
  ])('plot scale %f gives 1:%f', (p, n) => {
    expect(automaticDenominator(answer(p))).toBe(n);
  });

  it('is 1:100 without scale data', () => {
    expect(automaticDenominator(null)).toBe(100);
  });
});

describe('millimetres per page unit', () => {
  it.each([
    ['a sheet plotted at 1:50 measures by the back-end factor', undefined, sheet(50), fullSizeMmPerUnit * 50],
    ['an enlargement keeps its factor', undefined, sheet(4), fullSizeMmPerUnit / 4],
    ['a sheet without a scale measures at 1:100', undefined, sheet(1), fullSizeMmPerUnit * 100],
    ['an automatic record measures as the sheet gives it', record(50, true), sheet(50), fullSizeMmPerUnit * 50],
    ['a chosen scale wins over the sheet', record(20), sheet(50), fullSizeMmPerUnit * 20],
    ['a chosen 12.5 is kept', record(12.5), null, fullSizeMmPerUnit * 12.5],
    ['no factor while the answer is pending', undefined, null, null],
    ['no factor from another sheet’s answer', undefined, sheet(50, 3), null],
    ['no factor from an automatic record alone', record(50, true), null, null],
  ])('%s', (_, rec, scale, expected) => {
    const f = mmPerUnit('d', 0, rec, scale);
    if (expected === null) expect(f).toBeNull();
    else expect(f).toBeCloseTo(expected, 12);
  });

  it('measures 500 units at 1:100 as 13229.17 mm', () => {
    expect(500 * mmPerUnit('d', 0, undefined, sheet(0.01))!).toBeCloseTo(13229.1667, 3);
  });
});

describe('what the status bar shows', () => {
  it.each([
    [record(12.5), answer(0.01), 12.5, '1:12.5 (Outra)'],
    [record(0.5), answer(0.01), 0.5, '1:0.5 (Outra)'],
    [record(50), answer(1), 50, '1:50'],
    [undefined, answer(4), 0.25, '1:0.25 (Outra)'],
    [record(NaN), answer(0.002), 500, '1:500'],
  ])('record %o over %o shows 1:%f', (rec, info, n, text) => {
    expect(shownDenominator(rec, info)).toBe(n);
    const { options, selected } = scaleOptions(shownDenominator(rec, info), 'Outra');
    expect(options.find((option) => option.value === selected)?.label).toBe(text);
  });

  it.each([
    [undefined, 'inch', 'inch', '33.11×23.39 inch'],
    [undefined, 'unknown', 'mm', '841×594 mm'],
    [{ ...record(1), paperUnit: 'cm' as const }, 'inch', 'cm', '84.1×59.4 cm'],
    [{ ...record(1), paperUnit: 'unknown' as const }, 'm', 'm', '0.841×0.594 m'],
  ])('paper unit and size: record %o, detected %s', (rec, detected, unit, size) => {
    const info = answer(1, detected);
    expect(shownPaperUnit(rec, info)).toBe(unit);
    expect(sheetSizeText(info, shownPaperUnit(rec, info))).toBe(size);
  });

  it('has no size text without data or with an empty sheet', () => {
    expect(sheetSizeText(null, 'mm')).toBeNull();
    expect(sheetSizeText({ ...answer(1), width_mm: 0 }, 'mm')).toBeNull();
  });

  it.each([
    ['a sheet without scale, no record', true, undefined, sheet(1), true],
    ['the same sheet with its automatic record', true, record(100, true), sheet(1), true],
    ['after calibrating', true, record(100), sheet(1), false],
    ['a sheet with its own scale', true, undefined, sheet(0.01), false],
    ['while the answer is for another sheet', true, undefined, sheet(1, 2), false],
    ['without a document', false, undefined, sheet(1), false],
  ])('no-scale banner: %s', (_, loaded, rec, scale, shown) => {
    expect(showsNoScaleBanner(loaded, 'd', 0, rec, scale)).toBe(shown);
  });
});

describe('calibration store', () => {
  it('records, keeps and clears sheet scales', () => {
    ensurePageCalibration(2, 50, 'mm');
    expect(getPageCalibration(2)).toMatchObject({ scaleNumerator: 1, scaleDenominator: 50, automatic: true });
    ensurePageCalibration(2, 100, 'cm');
    expect(getPageCalibration(2)?.scaleDenominator).toBe(50);
    setPageCalibration(2, 12.5, 'cm');
    expect(getPageCalibration(2)).toMatchObject({ scaleDenominator: 12.5, paperUnit: 'cm', automatic: false });
    expect(getPageCalibration(2)?.calibratedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    setPageCalibration(3, -4, 'mm', 0);
    expect(getPageCalibration(3)).toMatchObject({ scaleNumerator: 1, scaleDenominator: 1 });
    const before = get(calibration);
    clearPageCalibration(7);
    expect(get(calibration)).toBe(before);
    clearPageCalibration(2);
    expect(getPageCalibration(2)).toBeUndefined();
  });

  it.each([
    [7, 4],
    [-1, 0],
    [2.6, 3],
  ])('decimals %f become %i', (n, d) => {
    setDecimals(n);
    expect(get(calibration).globalDecimals).toBe(d);
  });

  it.each([
    [1, 'mm'],
    [20, 'mm'],
    [50, 'cm'],
    [200, 'cm'],
    [500, 'm'],
    [2000, 'm'],
  ])('a preset of 1:%i suggests %s', (n, unit) => {
    expect(suggestDisplayUnit(n)).toBe(unit);
  });
});
