import { describe, expect, it } from 'vitest';
import { needsReload, targetTolerance } from '../../src/viewer/levelOfDetail';
import {
  backingSize,
  fitView,
  limitPan,
  MAX_SCALE,
  MIN_SCALE,
  readDpr,
  visibleRect,
  wheelFactor,
  zoomAt,
  zoomPercent,
  type View,
} from '../../src/viewer/viewMath';

const pagePointAt = (v: View, px: number, py: number) => [(px - v.tx) / v.s, (py - v.ty) / v.s];

describe('fit', () => {
  it('centres the sheet with a 5 % margin on its tighter axis', () => {
    const v = fitView({ width: 2000, height: 1000 }, { W: 1000, H: 1000 });
    expect(v.s).toBeCloseTo(0.475, 12);
    expect(v.tx).toBeCloseTo(25, 9);
    expect(v.ty).toBeCloseTo((1000 - 475) / 2, 9);
  });

  it.each([
    [0, 100],
    [100, -1],
    [NaN, 100],
  ])('shows a %s x %s sheet at scale 1 from the top-left corner', (width, height) => {
    expect(fitView({ width, height }, { W: 800, H: 600 })).toEqual({ s: 1, tx: 0, ty: 0 });
  });
});

describe('zoom about a point', () => {
  it('scales by 0.8607 for a wheel step of 100 and keeps the page point under the cursor', () => {
    const v0: View = { s: 2, tx: 37, ty: -12 };
    const v1 = zoomAt(v0, 600, 400, wheelFactor(100));
    expect(v1.s / v0.s).toBeCloseTo(0.8607, 4);
    expect(pagePointAt(v1, 600, 400)[0]).toBeCloseTo(pagePointAt(v0, 600, 400)[0], 9);
    expect(pagePointAt(v1, 600, 400)[1]).toBeCloseTo(pagePointAt(v0, 600, 400)[1], 9);
    expect(wheelFactor(-100)).toBeCloseTo(1.1618, 4);
  });

  it.each([
    ['in at the largest scale', MAX_SCALE, 1.5],
    ['out at the smallest scale', MIN_SCALE, 0.5],
  ])('zooming %s keeps the scale and the point under the cursor', (_name, s, f) => {
    const v0: View = { s, tx: 100, ty: 50 };
    const v1 = zoomAt(v0, 300, 200, f);
    expect(v1).toEqual(v0);
  });

  it('stops at the limit yet keeps the point under the cursor', () => {
    const v0: View = { s: MAX_SCALE / 2, tx: 10, ty: 20 };
    const v1 = zoomAt(v0, 300, 200, 4);
    expect(v1.s).toBe(MAX_SCALE);
    expect(pagePointAt(v1, 300, 200)).toEqual(pagePointAt(v0, 300, 200));
  });
});

describe('pan limits', () => {
  const sheet = { width: 2000, height: 1000 };
  const canvas = { W: 1200, H: 800, dpr: 1 };

  it.each([
    [-5000, -940],
    [5000, 1140],
    [100, 100],
  ])('a 1000-pixel-wide page on a 1200-pixel canvas moved to tx %s stays at %s', (tx, expected) => {
    expect(limitPan({ s: 0.5, tx, ty: 0 }, sheet, canvas).tx).toBe(expected);
  });

  it('keeps 60 CSS pixels in device pixels, or half a small page', () => {
    expect(limitPan({ s: 0.5, tx: 0, ty: -5000 }, sheet, { W: 1200, H: 800, dpr: 2 }).ty).toBe(120 - 500);
    // A 50 x 25 device-pixel page keeps half of its shorter side inside on both axes.
    expect(limitPan({ s: 0.025, tx: -5000, ty: 5000 }, sheet, canvas)).toEqual({ s: 0.025, tx: 12.5 - 50, ty: 800 - 12.5 });
  });

  it('leaves a sheet of width 0 at its origin', () => {
    expect(limitPan({ s: 1, tx: 0, ty: 0 }, { width: 0, height: 100 }, canvas)).toEqual({ s: 1, tx: 0, ty: 0 });
  });
});

describe('pixel ratio and sizes', () => {
  it('sizes the backing store in device pixels, at least 1 x 1', () => {
    expect(backingSize(600, 400, 2)).toEqual({ W: 1200, H: 800 });
    expect(backingSize(100.3, 0, 1.5)).toEqual({ W: 150, H: 1 });
  });

  it.each([
    [undefined, 1],
    [0, 1],
    [NaN, 1],
    [2.25, 2.25],
  ])('reads the pixel ratio %s as %s', (raw, dpr) => {
    expect(readDpr(raw)).toBe(dpr);
  });

  it('reports the zoom per CSS pixel and the visible page rectangle', () => {
    expect(zoomPercent(3, 2)).toBe(150);
    expect(visibleRect({ s: 2, tx: 100, ty: -50 }, 1000, 500)).toEqual([-50, 25, 450, 275]);
  });
});

describe('level of detail', () => {
  it('asks for half a CSS pixel in page units, within 0.04 .. 4', () => {
    expect(targetTolerance(1, 1)).toBe(0.5);
    expect(targetTolerance(2, 2)).toBe(0.5);
    expect(targetTolerance(0.05, 1)).toBe(4);
    expect(targetTolerance(1000, 1)).toBe(0.04);
    expect(targetTolerance(0, 1)).toBe(4);
  });

  it('reloads only when the target drifts beyond a factor of 2.5', () => {
    expect(needsReload(targetTolerance(0.05, 1), 0.5)).toBe(true); // ratio 8
    expect(needsReload(targetTolerance(1.9, 1), 0.5)).toBe(false); // ratio 0.53
    expect(needsReload(0.19, 0.5)).toBe(true);
    expect(needsReload(1.25, 0.5)).toBe(false);
    expect(needsReload(1.26, 0.5)).toBe(true);
  });
});
