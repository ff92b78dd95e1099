import { describe, expect, it } from 'vitest';
import {
  angleArcPath,
  arrowHead,
  arrowHeads,
  dashesFor,
  figureColor,
  labelAnchor,
  markScale,
  tintOf,
  tooltipOf,
} from '../../src/annotate/figureMarks';
import type { AnnotationRecord } from '../../src/annotate/annotationRecord';

const base: AnnotationRecord = { id: 'ann_1', mode: 'line', pageIndex: 0, points: [], measurement: 0, label: '', selected: false };

describe('arrow heads', () => {
  it('is a triangle with its tip at the head and its base L back, W to each side', () => {
    expect(arrowHead({ x: 0, y: 0 }, { x: 100, y: 0 }, 12, 6)).toEqual([
      { x: 100, y: 0 },
      { x: 88, y: 6 },
      { x: 88, y: -6 },
    ]);
    const [tip, left, right] = arrowHead({ x: 0, y: 0 }, { x: 0, y: 50 }, 12, 6);
    expect([tip, left, right]).toEqual([
      { x: 0, y: 50 },
      { x: -6, y: 38 },
      { x: 6, y: 38 },
    ]);
  });

  it('stays finite when tail and head coincide', () => {
    for (const p of arrowHead({ x: 5, y: 5 }, { x: 5, y: 5 }, 12, 6)) expect(Number.isFinite(p.x + p.y)).toBe(true);
  });

  it.each([
    [{}, { start: false, end: true }],
    [{ doubleArrow: true }, { start: true, end: true }],
    [{ doubleArrow: true, arrowStart: false }, { start: false, end: true }],
    [{ arrowStart: true, arrowEnd: false }, { start: true, end: false }],
    [{ arrowStart: null, doubleArrow: null, arrowEnd: null }, { start: false, end: true }],
  ])('flags %o give heads %o', (flags, heads) => {
    expect(arrowHeads(flags)).toEqual(heads);
  });
});

describe('angleArcPath', () => {
  const v = { x: 0, y: 0 };
  it.each([
    ['a quarter turn forwards', { x: 10, y: 0 }, { x: 0, y: 10 }, 'M26,0 A26,26 0 0 1 1.592040838891559e-15,26'],
    ['a quarter turn backwards', { x: 0, y: 10 }, { x: 10, y: 0 }, 'M1.592040838891559e-15,26 A26,26 0 0 0 26,0'],
  ])('%s', (_, a, c, path) => {
    expect(angleArcPath(a, v, c, 26)).toBe(path);
  });

  it('takes the smaller opening across the ±π seam', () => {
    const path = angleArcPath({ x: -10, y: 1 }, v, { x: -10, y: -1 }, 26);
    const end = path.split(' ').at(-1)!.split(',').map(Number);
    expect(path).toContain(' 0 0 1 ');
    expect(end[0]).toBeLessThan(-25);
  });

  it.each([
    ['no turn', { x: 10, y: 0 }, { x: 20, y: 0 }, 26],
    ['no radius', { x: 10, y: 0 }, { x: 0, y: 10 }, 0],
  ])('is empty for %s', (_, a, c, r) => {
    expect(angleArcPath(a, v, c, r)).toBe('');
  });
});

describe('colours, tints and dashes', () => {
  const accepts = (c: string) => ['red', '#16a34a', '#abc'].includes(c);
  it.each([
    [undefined, '#dc2626'],
    [null, '#dc2626'],
    ['', '#dc2626'],
    ['red', 'red'],
    ['#16a34a', '#16a34a'],
    ['"><script>', '#dc2626'],
    ['url(javascript:alert(1))', '#dc2626'],
  ])('colour %o is drawn as %s', (color, drawn) => {
    expect(figureColor({ color }, accepts)).toBe(drawn);
  });

  it.each([
    ['#16a34a', 'rgba(22, 163, 74, 0.12)'],
    ['#ABC', 'rgba(170, 187, 204, 0.12)'],
    ['red', 'rgba(220, 38, 38, 0.12)'],
    ['#12345', 'rgba(220, 38, 38, 0.12)'],
  ])('tint of %s is %s', (color, tint) => {
    expect(tintOf(color)).toBe(tint);
  });

  it.each([
    ['dashed', 2, [3, 2]],
    ['dotted', 1, [1, 3]],
    ['dashdot', 0.5, [12, 6, 2, 6]],
    ['solid', 1, []],
    [undefined, 1, []],
    ['wavy', 1, []],
  ])('style %s at scale %d dashes %o', (style, g, dashes) => {
    expect(dashesFor(style, g)).toEqual(dashes);
  });

  it.each([
    [100, 1],
    [0.5, 0.005],
    [0, 1],
    [Number.NaN, 1],
  ])('zoom %d gives mark scale %d', (zoom, g) => {
    expect(markScale(zoom)).toBe(g);
  });
});

describe('tooltips and label anchors', () => {
  it.each([
    [{ name: 'Fachada', label: '3.20 m', note: 'ver' }, 'Fachada\n3.20 m\nver'],
    [{ label: '3.20 m' }, '3.20 m'],
    [{ mode: 'text', label: 'Nota', name: 'N1' }, 'N1'],
    [{ mode: 'text', label: 'Nota' }, 'Nota'],
    [{}, 'ann_1'],
  ])('%o shows %j', (fields, tooltip) => {
    expect(tooltipOf({ ...base, ...fields })).toBe(tooltip);
  });

  it('anchors polygons at the mean point and other modes beside the last point', () => {
    const points = [
      { x: 0, y: 0 },
      { x: 30, y: 0 },
      { x: 30, y: 30 },
    ];
    expect(labelAnchor({ ...base, mode: 'polygon', points }, 2)).toEqual({ x: 20, y: 10 });
    expect(labelAnchor({ ...base, mode: 'arrow', points }, 2)).toEqual({ x: 34, y: 26 });
  });
});
