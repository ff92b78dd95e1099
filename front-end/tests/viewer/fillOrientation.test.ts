import { describe, expect, it } from 'vitest';
import { fillWinding } from '../../src/viewer/fillOrientation';
import { contoursFromPairs } from '../../src/viewer/pageGeometry';

type GeomPoint = [number, number];

const ccw: GeomPoint[] = [[0, 0], [10, 0], [10, 10], [0, 10]];
const cw = [...ccw].reverse();

function circle(n: number, r: number, turns = 1): GeomPoint[] {
  return Array.from({ length: n }, (_, i): GeomPoint => {
    const a = (2 * Math.PI * turns * i) / n;
    return [r * Math.cos(a), r * Math.sin(a)];
  });
}

/** The arc of a pie from 10 to 350 degrees, counter-clockwise. */
function pie(n: number): GeomPoint[] {
  return Array.from({ length: n }, (_, i): GeomPoint => {
    const a = ((10 + (340 * i) / (n - 1)) * Math.PI) / 180;
    return [30 * Math.cos(a), 30 * Math.sin(a)];
  });
}

/** A comb: non-convex, no self-crossing, `teeth` notches. */
function comb(teeth: number): GeomPoint[] {
  const pts: GeomPoint[] = [[0, 0]];
  for (let i = 0; i < teeth; i++) pts.push([2 * i + 1, 0], [2 * i + 1, 5], [2 * i + 2, 5], [2 * i + 2, 0]);
  pts.push([2 * teeth + 1, 0], [2 * teeth + 1, 10], [0, 10]);
  return pts;
}

describe('fillWinding', () => {
  it.each([
    ['a counter-clockwise square', [ccw], 1],
    ['a clockwise square', [cw], -1],
    ['a long convex polygon', [circle(500, 50)]],
    ['an ellipse closed by repeating its first point', [[...circle(100, 50), [50, 0]]]],
    ['a star drawn in one stroke (winds twice, never backwards)', [circle(5, 10, 2)], 1],
    ['a short non-convex simple contour', [comb(5)], 1],
    ['two separate contours winding alike', [ccw, circle(40, 3)], 1],
    ['no contour, or contours enclosing nothing', [[], [[1, 1]], [[0, 0], [1, 1], [2, 2]]], 1],
  ])('%s winds one way', (_name, sp, expected = 1) => {
    expect(fillWinding(contoursFromPairs(sp as GeomPoint[][]))).toBe(expected);
  });

  it.each([
    ['an outer contour with a reversed hole', [circle(40, 20), circle(40, 5).reverse()]],
    ['a figure of eight', [[[0, 0], [10, 10], [10, 0], [0, 10]]]],
    ['a balanced figure of eight of zero area', [[[0, 0], [10, 10], [20, 0], [20, 10], [10, 0], [0, 10]]]],
    ['a long non-convex contour (not checked for crossings)', [comb(20)]],
    ['a contour with a coordinate that is not finite', [[[0, 0], [Infinity, 0], [0, 1]]]],
    // Concave only at its first point, which the repeated closing point must not hide.
    ['a long pie shape closed by repeating its first point', [[[0, 0], ...pie(80), [0, 0]]]],
  ])('%s is painted on its own', (_name, sp) => {
    expect(fillWinding(contoursFromPairs(sp as GeomPoint[][]))).toBe(0);
  });
});
