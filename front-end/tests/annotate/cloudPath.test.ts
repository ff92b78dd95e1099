import { describe, expect, it } from 'vitest';
import { cloudPath, ellipseCloudPath, maximumCloudArcs } from '../../src/annotate/cloudPath';

interface Arc {
  r: number;
  sweep: number;
  x: number;
  y: number;
}

/** The arcs of a cloud path, and whether it starts with a move and ends closed. */
function arcsOf(path: string): Arc[] {
  expect(path.startsWith('M')).toBe(true);
  expect(path.endsWith(' Z')).toBe(true);
  return [...path.matchAll(/A([^,]+),([^ ]+) 0 0 ([01]) ([^,]+),([^ ]+)/g)].map((m) => {
    expect(m[1]).toBe(m[2]);
    return { r: Number(m[1]), sweep: Number(m[3]), x: Number(m[4]), y: Number(m[5]) };
  });
}

const rect = [
  { x: 0, y: 0 },
  { x: 70, y: 0 },
  { x: 70, y: 35 },
  { x: 0, y: 35 },
];

describe('cloudPath', () => {
  it('cuts each side into arcs about twice the size long, halves rounded up', () => {
    const arcs = arcsOf(cloudPath(rect, 7));
    expect(arcs).toHaveLength(5 + 3 + 5 + 3);
    expect(arcs.slice(0, 5).map((arc) => arc.r)).toEqual([7, 7, 7, 7, 7]);
    expect(arcs[5].r).toBeCloseTo(35 / 3 / 2, 12);
    expect(arcs[4]).toMatchObject({ x: 70, y: 0 });
    expect(arcs.at(-1)).toMatchObject({ x: 0, y: 0 });
  });

  it('bulges outwards whichever way the outline runs', () => {
    // In page coordinates (y down) the sweep flag 1 turns clockwise on screen; each arc must bulge
    // away from the centre: its midpoint lies farther from the centre than its chord's midpoint.
    for (const outline of [rect, [...rect].reverse()]) {
      const path = cloudPath(outline, 7);
      const sweep = arcsOf(path)[0].sweep;
      const [p, q] = outline;
      const mid = { x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 };
      const dx = q.x - p.x;
      const dy = q.y - p.y;
      // For sweep 1 (clockwise in y-down), the bulge of an arc from p to q lies to its left: (dy, -dx).
      const bulge = sweep === 1 ? { x: dy, y: -dx } : { x: -dy, y: dx };
      const towardsCentre = { x: 35 - mid.x, y: 17.5 - mid.y };
      expect(bulge.x * towardsCentre.x + bulge.y * towardsCentre.y).toBeLessThan(0);
    }
    expect(arcsOf(cloudPath(rect, 7))[0].sweep).not.toBe(arcsOf(cloudPath([...rect].reverse(), 7))[0].sweep);
  });

  it('skips zero-length sides and gives nothing for fewer than two points', () => {
    expect(cloudPath([rect[0]], 7)).toBe('');
    expect(arcsOf(cloudPath([rect[0], rect[0], rect[1]], 7))).toHaveLength(10);
  });

  it('caps the arcs of one cloud by enlarging its arc size', () => {
    const big = rect.map((p) => ({ x: p.x * 1000, y: p.y * 1000 }));
    const arcs = arcsOf(cloudPath(big, 0.001));
    expect(arcs.length).toBeLessThanOrEqual(maximumCloudArcs + 4);
    expect(arcs.length).toBeGreaterThan(maximumCloudArcs * 0.9);
    expect(arcsOf(cloudPath(rect, 0))).toHaveLength(maximumCloudArcs);
  });
});

describe('ellipseCloudPath', () => {
  it('places at least eight arcs, more as the ellipse grows, one per step', () => {
    expect(arcsOf(ellipseCloudPath(0, 0, 5, 5, 7))).toHaveLength(8);
    // A circle of radius 100: circumference 628.3 over 14 gives 45 arcs.
    const arcs = arcsOf(ellipseCloudPath(50, 50, -100, 100, 7));
    expect(arcs).toHaveLength(45);
    expect(arcs.at(-1)).toMatchObject({ x: 150, y: 50 });
  });

  it('gives nothing for a flat ellipse and caps a huge one', () => {
    expect(ellipseCloudPath(0, 0, 100, 5e-5, 7)).toBe('');
    expect(arcsOf(ellipseCloudPath(0, 0, 1e6, 1e6, 7))).toHaveLength(maximumCloudArcs);
  });
});
