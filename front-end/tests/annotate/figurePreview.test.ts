import { describe, expect, it } from 'vitest';
import { cloudPath } from '../../src/annotate/cloudPath';
import { figurePreview } from '../../src/annotate/figurePreview';

const a = { x: 0, y: 0 };
const b = { x: 70, y: 35 };
const c = { x: 0, y: 35 };

describe('figure tool previews', () => {
  it('outlines a rectangular cloud from one corner to the pointer, at the on-screen arc size', () => {
    const rect = [a, { x: 70, y: 0 }, b, c];
    expect(figurePreview('annotate-cloud-rect', [a], b, 2).cloud).toBe(cloudPath(rect, 3.5));
  });

  it('outlines a free cloud through the placed points and the pointer, from two points on', () => {
    expect(figurePreview('annotate-cloud-poly', [a], b, 1).cloud).toBe(cloudPath([a, b], 7));
    expect(figurePreview('annotate-cloud-poly', [a, b], null, 1).cloud).toBe(cloudPath([a, b], 7));
    expect(figurePreview('annotate-cloud-poly', [a], null, 1).cloud).toBeNull();
  });

  it('draws the arrow shaft to the pointer with its head there', () => {
    expect(figurePreview('annotate-arrow', [a], { x: 100, y: 0 }, 1).arrow).toEqual({ shaft: 'M0,0 L100,0', head: 'M100,0 L88,6 L88,-6 Z' });
    expect(figurePreview('annotate-arrow', [a], null, 1).arrow).toBeNull();
  });

  it('draws the ellipse in the box between the corner and the pointer', () => {
    expect(figurePreview('annotate-ellipse', [b], a, 1).ellipse).toEqual({ cx: 35, cy: 17.5, rx: 35, ry: 17.5 });
    expect(figurePreview('measure-distance', [a], b, 1)).toEqual({ cloud: null, arrow: null, ellipse: null });
  });
});
