import { describe, expect, it } from 'vitest';
import { buildSnapIndex, buildSnapIndexInSlices, isDense, SnapIndex } from '../../src/measure/snapIndex';
import { findSnapTarget, findVertexSnapTarget } from '../../src/measure/snapSearch';
import { contoursFromPairs, type GeomShape } from '../../src/viewer/pageGeometry';

type GeomPoint = [number, number];

function shape(sp: GeomPoint[][]): GeomShape {
  const all = sp.flat();
  const xs = all.map((p) => p[0]);
  const ys = all.map((p) => p[1]);
  return { t: 'shape', sp: contoursFromPairs(sp), fill: null, stroke: '#000', sw: 1, dash: [], bbox: [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)] };
}

function entries(index: SnapIndex) {
  return [...index.entries()].map((e) => `${e.type[0]}(${e.point.x},${e.point.y})`).sort();
}

/** 30 parallel diagonal strokes inside a closed 300 x 300 boundary, and optionally one crossing stroke. */
function hatch(crossing: boolean): GeomShape {
  const sp: GeomPoint[][] = [[[0, 0], [300, 0], [300, 300], [0, 300], [0, 0]]];
  for (let i = 1; i <= 30; i++) sp.push([[i * 9, 0], [i * 9 + 20, 20]]);
  if (crossing) sp.push([[100, 200], [150, 150]]);
  return shape(sp);
}

describe('building the snap index', () => {
  it.each([
    ['a line gives its ends and middle', [[[0, 0], [100, 0]]], ['e(0,0)', 'e(100,0)', 'm(50,0)']],
    ['a line 10 long gives nothing', [[[0, 0], [10, 0]]], []],
    ['a point with only a short segment is left out', [[[0, 0], [20, 0], [25, 0]]], ['e(0,0)', 'e(20,0)', 'm(10,0)']],
    ['unusable points give nothing', [[[0, 0], [NaN, 5], [100, 0]]], []],
  ] as [string, GeomPoint[][], string[]][])('%s', (_, sp, expected) => {
    const big = { ...shape(sp), bbox: [0, 0, 500, 500] as GeomShape['bbox'] };
    expect(entries(buildSnapIndex([big]))).toEqual(expected);
  });

  it('keeps both copies of a closed loop’s repeated end point, and ignores text and images', () => {
    const square = shape([[[0, 0], [100, 0], [100, 100], [0, 0]]]);
    const index = buildSnapIndex([square, { t: 'text', x: 0, y: 0, s: 'a', fs: 10, fill: '#000', fam: 'x', rot: 0 }]);
    expect(entries(index).filter((e) => e === 'e(0,0)')).toHaveLength(2);
  });

  it('counts six subpaths or a 15 x 15 symbol as dense', () => {
    const six = shape(Array.from({ length: 6 }, (_, i) => [[0, i * 100], [500, i * 100]] as GeomPoint[]));
    expect(isDense(six)).toBe(true);
    expect(isDense(shape([[[0, 0], [15, 15]]]))).toBe(true);
    expect(isDense(shape([[[0, 0], [100, 100]]]))).toBe(false);
  });

  it('indexes only the boundary of a hatch, and a stroke crossing it', () => {
    const corners = ['e(0,0)', 'e(300,0)', 'e(300,300)', 'e(0,300)'];
    const plain = entries(buildSnapIndex([hatch(false)]));
    expect(plain).toEqual(expect.arrayContaining([...corners, 'm(150,0)', 'm(300,150)']));
    expect(plain).toHaveLength(4 + 1 + 4);
    const crossed = entries(buildSnapIndex([hatch(true)]));
    expect(crossed).toEqual(expect.arrayContaining(['e(100,200)', 'e(150,150)', 'm(125,175)']));
  });

  it('keeps every wall of a plan drawn as one many-figure path', () => {
    // Six walls along x and four along y: dense by its subpaths, but no hatch.
    const walls: GeomPoint[][] = [];
    for (let i = 0; i < 6; i++) walls.push([[0, i * 200], [1000, i * 200]]);
    for (let i = 0; i < 4; i++) walls.push([[i * 300, 0], [i * 300, 1000]]);
    const index = buildSnapIndex([shape(walls)]);
    expect(index.size).toBe(walls.length * 3);
  });
});

describe('querying the snap index', () => {
  const index = new SnapIndex();
  index.insert({ point: { x: 10, y: 0 }, type: 'midpoint' });
  index.insert({ point: { x: -10, y: 0 }, type: 'endpoint' });
  index.insert({ point: { x: 100, y: 10 }, type: 'endpoint' });
  index.insert({ point: { x: 100, y: 9.96 }, type: 'endpoint' });

  it.each([
    ['an end point wins a tie with a mid point met first', { x: 0, y: 0 }, 20, { x: -10, y: 0 }],
    ['of near-equal end points the first met stays', { x: 100, y: 0 }, 20, { x: 100, y: 10 }],
    ['nothing beyond the radius', { x: 0, y: 0 }, 9, null],
    ['a radius of 0 finds nothing', { x: 10, y: 0 }, 0, null],
    ['a non-finite point finds nothing', { x: NaN, y: 0 }, 20, null],
  ])('%s', (_, p, radius, expected) => {
    const hit = index.query(p, radius);
    if (expected === null) expect(hit).toBeNull();
    else expect(hit?.point).toEqual(expected);
  });

  it('keys cells by their column and row', () => {
    expect(index.cellKey(-1, 120)).toBe('-1|2');
  });

  it('searches only occupied cells however large the radius (a view of 1e-4 CSS px per unit)', () => {
    const far = new SnapIndex();
    far.insert({ point: { x: 3e6, y: -2e6 }, type: 'endpoint' });
    const hit = findSnapTarget({ x: 0, y: 0 }, [], { cssPerUnit: 1e-7, index: far, annotations: [] });
    expect(hit?.point).toEqual({ x: 3e6, y: -2e6 });
  });
});

describe('the snap search of the drawing tools', () => {
  const sheet = new SnapIndex();
  sheet.insert({ point: { x: 100, y: 100 }, type: 'endpoint' });
  const sources = (cssPerUnit: number, annotations: { id: string; points: { x: number; y: number }[] }[] = []) => ({
    cssPerUnit,
    index: sheet,
    annotations,
  });

  it.each([
    ['a sheet point wins over a coinciding placed point', [{ x: 100, y: 100 }], [], { point: { x: 100, y: 100 }, position: -1 }],
    ['an annotation vertex wins over the sheet', [], [{ id: 'a', points: [{ x: 100, y: 100 }] }], { point: { x: 100, y: 100 }, position: -1 }],
    ['a free placed point keeps its position', [{ x: 0, y: 0 }, { x: 101, y: 101 }], [], { point: { x: 101, y: 101 }, position: 1 }],
  ])('%s', (_, placed, annotations, expected) => {
    expect(findSnapTarget({ x: 101, y: 101 }, placed, sources(1, annotations))).toEqual(expected);
  });

  it.each([
    [1, { x: 104, y: 100 }, true],
    [1, { x: 106, y: 100 }, false],
    [0.1, { x: 140, y: 100 }, true],
    [10, { x: 100.6, y: 100 }, false],
    [10, { x: 100.4, y: 100 }, true],
  ])('at %f CSS px per unit, %o reaches the point: %s', (k, p, reaches) => {
    expect(findSnapTarget(p, [], sources(k)) !== null).toBe(reaches);
  });

  it('snaps a dragged vertex to others but never to itself', () => {
    const annotations = [{ id: 'a', points: [{ x: 0, y: 0 }, { x: 2, y: 0 }] }];
    expect(findVertexSnapTarget({ x: 0.5, y: 0 }, 'a', 0, sources(1, annotations))).toEqual({ x: 2, y: 0 });
    expect(findVertexSnapTarget({ x: 0.5, y: 0 }, 'a', 1, sources(1, annotations))).toEqual({ x: 0, y: 0 });
  });
});

describe('building in slices', () => {
  const lines = Array.from({ length: 2000 }, (_, i) => ({
    ...shape([[[0, i * 20], [100, i * 20]]]),
    bbox: [0, i * 20, 100, i * 20] as GeomShape['bbox'],
  }));

  it('gives the index the one-task build gives, over several tasks', async () => {
    let clock = 0;
    let tasks = 0;
    const sliced = await buildSnapIndexInSlices(lines, () => false, async () => void tasks++, () => (clock += 1));
    expect(tasks).toBeGreaterThan(1);
    expect([...sliced!.entries()]).toEqual([...buildSnapIndex(lines).entries()]);
  });

  it('stops when a newer sheet is shown', async () => {
    let clock = 0;
    const result = await buildSnapIndexInSlices(lines, () => true, async () => {}, () => (clock += 1));
    expect(result).toBeNull();
  });
});
