import { describe, expect, it } from 'vitest';
import {
  angleAt,
  arcThrough,
  clampDecimals,
  formatAngle,
  formatArea,
  formatLength,
  formatRadius,
  measureAnnotation,
  polygonArea,
  rectCorners,
} from '../../src/measure/measureMath';

const fullSize = 25.4 / 96;
const square = [
  { x: 0, y: 0 },
  { x: 96, y: 0 },
  { x: 96, y: 96 },
  { x: 0, y: 96 },
];

describe('labels', () => {
  it.each([
    [formatLength(2500, 'm', 2), '2.50 m'],
    [formatLength(2500, 'cm', 1), '250.0 cm'],
    [formatLength(2500, 'mm', 0), '2500 mm'],
    [formatLength(NaN, 'mm', 2), '—'],
    [formatLength(Infinity, 'm', 2), '—'],
    [formatLength(1e300, 'mm', 1).length > 300, true],
    [formatLength(1e300, 'mm', 1).includes('e'), false],
    [formatArea(1.5e6, 'm', 2), '1.50 m²'],
    [formatArea(645.16, 'cm', 2), '6.45 cm²'],
    [formatAngle(90, 2), '90.00°'],
    [formatAngle(90, 0), '90°'],
    [formatRadius(1500, false, 'm', 2), 'R = 1.50 m'],
    [formatRadius(1500, true, 'm', 2), 'Ø = 3.00 m'],
  ])('%j is %j', (shown, expected) => {
    expect(shown).toBe(expected);
  });

  it.each([
    [7, 4],
    [-1, 0],
    [2.6, 3],
    [undefined, 2],
    ['3', 2],
    [NaN, 2],
  ])('decimals %j are taken as %i', (n, d) => {
    expect(clampDecimals(n)).toBe(d);
  });
});

describe('geometry', () => {
  it('measures the angle at a vertex, 0 for a zero-length arm', () => {
    expect(angleAt({ x: 1, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 5 })).toBeCloseTo(90, 12);
    expect(angleAt({ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 5 })).toBe(0);
  });

  it('passes an arc through its middle point, with 32 segments for half a turn', () => {
    const arc = arcThrough({ x: 0, y: 0 }, { x: 50, y: 50 }, { x: 100, y: 0 })!;
    expect(arc.length).toBeCloseTo(50 * Math.PI, 9);
    expect(arc.path.split('L')).toHaveLength(33);
    // The other way round the same circle.
    const back = arcThrough({ x: 0, y: 0 }, { x: 50, y: -50 }, { x: 100, y: 0 })!;
    expect(back.length).toBeCloseTo(50 * Math.PI, 9);
    expect(arcThrough({ x: 0, y: 0 }, { x: 1, y: 1 }, { x: 2, y: 2 })).toBeNull();
  });

  it('gives rectangle corners in order and the area whatever the orientation', () => {
    expect(rectCorners({ x: 1, y: 2 }, { x: 3, y: 4 })).toEqual([
      { x: 1, y: 2 },
      { x: 3, y: 2 },
      { x: 3, y: 4 },
      { x: 1, y: 4 },
    ]);
    expect(polygonArea([...square].reverse())).toBe(96 * 96);
  });
});

describe('measuring an annotation', () => {
  it.each([
    ['a 1:100 distance', 'line', [{ x: 0, y: 0 }, { x: 300, y: 400 }], false, fullSize * 100, 'm', 2, {
      label: '13.23 m',
      segmentLabels: ['13.23 m'],
    }],
    ['a square at full size in metres', 'polygon', square, true, fullSize, 'm', 2, {
      label: '0.00 m²',
      perimeterLabel: '0.10 m',
      segmentLabels: ['0.03 m', '0.03 m', '0.03 m', '0.03 m'],
    }],
    ['the same square in centimetres', 'polygon', square, true, fullSize, 'cm', 2, { label: '6.45 cm²' }],
    ['the same square in millimetres', 'polygon', square, true, fullSize, 'mm', 2, { label: '645.16 mm²' }],
    ['a closed polyline', 'polyline', square, true, 1, 'mm', 0, { label: '384 mm', segmentLabels: ['96 mm', '96 mm', '96 mm', '96 mm'] }],
    ['an open polyline', 'polyline', square, false, 1, 'mm', 0, { label: '288 mm', segmentLabels: ['96 mm', '96 mm', '96 mm'] }],
    ['an angle with a zero arm', 'angle', [{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 5, y: 0 }], false, 1, 'm', 2, { measurement: 0, label: '0.00°' }],
    ['a radius', 'radius', [{ x: 0, y: 0 }, { x: 0, y: 100 }], false, 10, 'm', 2, { measurement: 1000, label: 'R = 1.00 m', segmentLabels: [] }],
    ['a circle', 'circle', [{ x: 0, y: 0 }, { x: 0, y: 1000 }], false, 1, 'm', 3, { label: '3.142 m²', perimeterLabel: '6.283 m' }],
    ['a collinear arc', 'arc', [{ x: 0, y: 0 }, { x: 3, y: 0 }, { x: 10, y: 0 }], false, 2, 'mm', 0, { measurement: 20, label: '20 mm' }],
  ] as const)('%s', (_, mode, points, closed, f, unit, decimals, expected) => {
    expect(measureAnnotation(mode, points, closed, f, unit, decimals)).toMatchObject(expected);
  });

  it('keeps the radius as the measurement of a diameter', () => {
    expect(measureAnnotation('radius', [{ x: 0, y: 0 }, { x: 0, y: 100 }], false, 10, 'm', 2, { diameter: true })).toMatchObject({
      measurement: 1000,
      label: 'Ø = 2.00 m',
    });
  });

  it.each([
    ['an unknown mode', 'volume', square],
    ['too few points', 'polygon', square.slice(0, 2)],
    ['a line of one point', 'line', square.slice(0, 1)],
  ])('measures nothing for %s', (_, mode, points) => {
    expect(measureAnnotation(mode, points, false, 1, 'm', 2)).toBeNull();
  });
});
