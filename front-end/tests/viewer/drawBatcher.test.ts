import { describe, expect, it } from 'vitest';
import { DrawBatcher, OP_CLIP, OP_CLIP_END, OP_FILL, OP_IMAGE, OP_STROKE, type PathSink } from '../../src/viewer/drawBatcher';
import { contoursFromPairs, type GeomClip, type GeomImage, type GeomShape, type GeomText } from '../../src/viewer/pageGeometry';

type Pt = [number, number];

class RecordingPath implements PathSink {
  readonly calls: string[] = [];
  moveTo(x: number, y: number) {
    this.calls.push(`M${x},${y}`);
  }
  lineTo(x: number, y: number) {
    this.calls.push(`L${x},${y}`);
  }
  closePath() {
    this.calls.push('Z');
  }
}

function batcher() {
  return new DrawBatcher(() => new RecordingPath());
}

function calls(p: PathSink | null): string {
  return (p as RecordingPath).calls.join(' ');
}

function box(pts: Pt[][]): GeomShape['bbox'] {
  const all = pts.flat();
  const xs = all.map((p) => p[0]);
  const ys = all.map((p) => p[1]);
  return all.length ? [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)] : [0, 0, 0, 0];
}

function shape(sp: Pt[][], o: Partial<GeomShape> = {}): GeomShape {
  return { t: 'shape', sp: contoursFromPairs(sp), fill: null, stroke: null, sw: 0, dash: [], bbox: box(sp), ...o };
}

const line = (x: number, o: Partial<GeomShape> = {}) =>
  shape([[[x, 0], [x + 1, 1]]], { stroke: '#000000', sw: 0.5, ...o });

/** A square with its corner at (x, y), counter-clockwise (positive area) unless `cw`. */
function square(x: number, y: number, size = 10, cw = false): Pt[] {
  const pts: Pt[] = [[x, y], [x + size, y], [x + size, y + size], [x, y + size]];
  return cw ? pts.reverse() : pts;
}

const image: GeomImage = { t: 'image', url: 'data:image/png;base64,AA', m: [1, 0, 0, 1, 0, 0], bbox: [0, 0, 1, 1] };
const text: GeomText = { t: 'text', x: 1, y: 2, s: 'A', fs: 3, fill: '#000000', fam: 'f', rot: 0 };
const clip = (x: number, eo = false): GeomClip => ({ t: 'clip', sp: contoursFromPairs([square(x, 0)]), bbox: [x, 0, x + 10, 10], ...(eo ? { eo: true } : {}) });
const clipEnd = { t: 'clipEnd' } as const;

describe('DrawBatcher', () => {
  it('puts a filled and stroked shape into a fill entry then a stroke entry, and never merges across them', () => {
    const b = batcher();
    const s = shape([square(0, 0)], { fill: '#ff0000', stroke: '#000000', sw: 1 });
    b.push(s);
    b.push(s);
    const { ops } = b.finish();
    expect(ops.map((o) => o.kind)).toEqual([OP_FILL, OP_STROKE, OP_FILL, OP_STROKE]);
    expect(calls(ops[0].path)).toBe('M0,0 L10,0 L10,10 L0,10 Z');
    expect(calls(ops[1].path)).toBe('M0,0 L10,0 L10,10 L0,10');
    expect(ops[1]).toMatchObject({ color: '#000000', sw: 1, dash: [] });
  });

  it('merges like strokes until an entry holds 6000 points, then starts a new one', () => {
    const b = batcher();
    for (let i = 0; i < 3001; i++) b.push(line(i));
    const { ops } = b.finish();
    expect(ops).toHaveLength(2);
    expect(calls(ops[0].path).split(' M')).toHaveLength(3000);
    expect(ops[0].bbox).toEqual([0, 0, 3000, 1]);
    expect(ops[1].bbox).toEqual([3000, 0, 3001, 1]);
  });

  it('lets the shape that crosses the limit still join, so an entry may end above it', () => {
    const b = batcher();
    const big = shape([Array.from({ length: 5999 }, (_, i): Pt => [i, 0])], { stroke: '#000000', sw: 0.5 });
    b.push(big);
    b.push(line(0)); // 5999 < 6000: joins, entry now 6001 points
    b.push(line(1));
    expect(b.finish().ops).toHaveLength(2);
  });

  it.each([
    ['colour texts that differ only in case', line(0, { stroke: '#FF0000' }), line(1, { stroke: '#ff0000' })],
    ['stroke widths', line(0, { sw: 0.5 }), line(1, { sw: 0.25 })],
    ['dash lists', line(0, { dash: [1, 2] }), line(1, { dash: [1, 3] })],
    ['a dashed and a solid stroke', line(0, { dash: [1, 2] }), line(1)],
  ])('keeps strokes apart on %s', (_name, a, b2) => {
    const b = batcher();
    b.push(a);
    b.push(b2);
    expect(b.finish().ops).toHaveLength(2);
  });

  it('merges fills of one colour whatever their stroke widths or dashes', () => {
    const b = batcher();
    b.push(shape([square(0, 0)], { fill: '#00ff00', stroke: '#000000', sw: 1, dash: [1, 1] }));
    b.push(shape([square(20, 0)], { fill: '#00ff00' }));
    b.push(shape([square(40, 0)], { fill: '#00ff00', stroke: null }));
    const kinds = b.finish().ops.map((o) => o.kind);
    // The stroke of the first shape separates its fill from the others, which merge.
    expect(kinds).toEqual([OP_FILL, OP_STROKE, OP_FILL]);
  });

  it('paints an image between two like shapes, splitting them', () => {
    const b = batcher();
    b.push(line(0));
    b.push(image);
    b.push(line(1));
    const { ops } = b.finish();
    expect(ops.map((o) => o.kind)).toEqual([OP_STROKE, OP_IMAGE, OP_STROKE]);
    expect(ops[1]).toMatchObject({ img: image, bbox: image.bbox, path: null, color: '' });
  });

  it('keeps clips in painting order as entries of their own that no run of like shapes crosses', () => {
    const b = batcher();
    for (const p of [line(0), clip(0, true), line(1), line(2), clipEnd, line(3)]) b.push(p);
    const { ops, clips } = b.finish();
    expect(ops.map((o) => o.kind)).toEqual([OP_STROKE, OP_CLIP, OP_STROKE, OP_CLIP_END, OP_STROKE]);
    expect(ops[1]).toMatchObject({ evenOdd: true, bbox: [0, 0, 10, 10], end: 3 });
    expect(calls(ops[1].path)).toBe('M0,0 L10,0 L10,10 L0,10 Z');
    expect(calls(ops[2].path)).toBe('M1,0 L2,1 M2,0 L3,1');
    expect(clips).toEqual([{ path: ops[1].path, evenOdd: true, bbox: [0, 0, 10, 10], parent: -1 }]);
  });

  it('keeps for each text the innermost clip it was drawn under', () => {
    const b = batcher();
    for (const p of [clip(0), text, clip(5), text, clipEnd, text, clipEnd, text]) b.push(p);
    const { textClips, clips } = b.finish();
    expect(textClips).toEqual([0, 1, 0, -1]);
    expect(clips.map((c) => c.parent)).toEqual([-1, 0]);
  });

  it('passes over an end without a clip and ends a clip left open, as a damaged sheet may have them', () => {
    const b = batcher();
    for (const p of [clipEnd, clip(0), clip(5), line(0)]) b.push(p);
    const { ops } = b.finish();
    expect(ops.map((o) => o.kind)).toEqual([OP_CLIP, OP_CLIP, OP_STROKE, OP_CLIP_END, OP_CLIP_END]);
    expect([ops[0].end, ops[1].end]).toEqual([4, 3]);
  });

  it('keeps texts apart in file order and skips subpaths without points', () => {
    const b = batcher();
    b.push(text);
    b.push(shape([[], [[1, 1], [2, 2]]], { stroke: '#000000', sw: 1 }));
    b.push({ ...text, s: 'B' });
    const list = b.finish();
    expect(list.texts.map((t) => t.s)).toEqual(['A', 'B']);
    expect(calls(list.ops[0].path)).toBe('M1,1 L2,2');
  });

  it('never hands a fill, stroke or text of colour "none" to the canvas', () => {
    const b = batcher();
    b.push(shape([square(0, 0)], { fill: '#ff0000' }));
    b.push(shape([square(20, 0)], { fill: 'none', stroke: 'none', sw: 1 }));
    b.push({ ...text, fill: 'none' });
    const list = b.finish();
    expect(list.ops).toHaveLength(1);
    expect(list.ops[0].bbox).toEqual([0, 0, 10, 10]);
    expect(list.texts).toEqual([]);
  });
});

describe('DrawBatcher fill merging and winding', () => {
  const fill = (sp: Pt[][]) => shape(sp, { fill: '#0000ff' });

  it('merges fills that wind the same way, and reverses those that wind the other way', () => {
    const b = batcher();
    b.push(fill([square(0, 0)]));
    b.push(fill([square(5, 5, 10, true)]));
    const { ops } = b.finish();
    expect(ops).toHaveLength(1);
    expect(calls(ops[0].path)).toBe('M0,0 L10,0 L10,10 L0,10 Z M5,5 L15,5 L15,15 L5,15 Z');
  });

  it('paints a shape with a hole on its own, so it neither cuts its neighbours nor loses its hole', () => {
    const b = batcher();
    b.push(fill([square(0, 0)]));
    const ring = fill([square(0, 0, 30), square(10, 10, 10, true)]);
    b.push(ring);
    b.push(fill([square(40, 0)]));
    const { ops } = b.finish();
    expect(ops).toHaveLength(3);
    expect(calls(ops[1].path)).toBe('M0,0 L30,0 L30,30 L0,30 Z M10,20 L20,20 L20,10 L10,10 Z');
  });

  it.each([
    ['a figure of eight', [[0, 0], [10, 10], [10, 0], [0, 10]] as Pt[]],
    ['a long self-crossing contour', [
      ...Array.from({ length: 70 }, (_, i): Pt => [i, i % 2]),
      [70, 10], [35, -10], [0, 10],
    ] as Pt[]],
  ])('paints %s on its own', (_name, contour) => {
    const b = batcher();
    b.push(fill([square(0, 0)]));
    b.push(fill([contour]));
    b.push(fill([square(0, 0)]));
    expect(b.finish().ops).toHaveLength(3);
  });

  it('merges non-convex contours without self-crossings, and shapes that enclose nothing', () => {
    const b = batcher();
    const ell: Pt[] = [[0, 0], [20, 0], [20, 5], [5, 5], [5, 20], [0, 20]];
    b.push(fill([ell]));
    b.push(fill([[[0, 0], [5, 5]]]));
    b.push(fill([square(30, 0)]));
    expect(b.finish().ops).toHaveLength(1);
  });

  it('paints an even-odd shape of several contours on its own with its rule, and merges one of a single simple contour', () => {
    const b = batcher();
    const eo = (sp: Pt[][]) => shape(sp, { fill: '#0000ff', eo: true });
    b.push(eo([square(0, 0)]));
    b.push(fill([square(20, 0)]));
    b.push(eo([square(0, 0, 30), square(10, 10, 10)]));
    b.push(eo([[[0, 0], [10, 10], [10, 0], [0, 10]]]));
    const { ops } = b.finish();
    expect(ops.map((o) => o.evenOdd)).toEqual([false, true, true]);
    expect(calls(ops[1].path)).toBe('M0,0 L30,0 L30,30 L0,30 Z M10,10 L20,10 L20,20 L10,20 Z');
  });
});
