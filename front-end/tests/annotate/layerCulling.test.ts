import { describe, expect, it } from 'vitest';
import type { AnnotationRecord } from '../../src/annotate/annotationRecord';
import { figureBounds, reachesInto, shownPart, windowAround, windowHolds, type Box } from '../../src/annotate/layerCulling';

const make = (fields: Partial<AnnotationRecord>): AnnotationRecord => ({
  id: 'ann_x',
  mode: 'line',
  pageIndex: 0,
  points: [
    { x: 100, y: 100 },
    { x: 200, y: 100 },
  ],
  measurement: 0,
  label: '',
  selected: false,
  ...fields,
});

const box = (x0: number, y0: number, x1: number, y1: number): Box => ({ x0, y0, x1, y1 });

describe('figure bounds', () => {
  it.each([
    ['a line: its points', {}, box(100, 100, 200, 100)],
    ['a circle: centre and radius', { mode: 'circle', points: [{ x: 50, y: 50 }, { x: 80, y: 90 }] }, box(0, 0, 100, 100)],
    ['a radius as a diameter: the whole circle', { mode: 'radius', diameter: true, points: [{ x: 50, y: 50 }, { x: 100, y: 50 }] }, box(0, 0, 100, 100)],
    ['an arc bulging past its points: its circle', { mode: 'arc', points: [{ x: 0, y: 0 }, { x: 50, y: 50 }, { x: 100, y: 0 }] }, box(0, -50, 100, 50)],
    ['collinear arc points: their box', { mode: 'arc', points: [{ x: 0, y: 0 }, { x: 50, y: 0 }, { x: 100, y: 0 }] }, box(0, 0, 100, 0)],
  ])('%s', (_, fields, expected) => {
    const bounds = figureBounds(make(fields as Partial<AnnotationRecord>))!;
    for (const side of ['x0', 'y0', 'x1', 'y1'] as const) expect(bounds.box[side]).toBeCloseTo(expected[side], 6);
  });

  it('reaches further on screen for longer texts, thicker strokes and more note lines', () => {
    const reach = (fields: Partial<AnnotationRecord>) => figureBounds(make(fields))!.reach;
    expect(reach({ label: '1.00 m' })).toBeGreaterThan(reach({}));
    expect(reach({ strokeWidth: 40 })).toBe(reach({}) + 40);
    expect(reach({ mode: 'text', points: [{ x: 0, y: 0 }], text: 'a\nb\nc' })).toBeGreaterThan(reach({ mode: 'text', points: [{ x: 0, y: 0 }], text: 'a' }));
  });

  it('has none without finite points, and such a record is always drawn', () => {
    expect(figureBounds(make({ points: [] }))).toBeNull();
    expect(figureBounds(make({ points: [{ x: NaN, y: 0 }] }))).toBeNull();
    expect(reachesInto(null, box(0, 0, 1, 1), 1)).toBe(true);
  });
});

describe('what is drawn around the view', () => {
  // A line from (100, 100) to (200, 100) without texts reaches 64 CSS pixels past its points.
  const line = figureBounds(make({}))!;

  it.each([
    ['overlapping the window', box(150, 50, 300, 300), 1, true],
    ['outside it by less than its reach', box(250, 0, 400, 200), 1, true],
    ['outside it by more than its reach', box(300, 0, 400, 200), 1, false],
    ['the same gap zoomed out, the reach growing in page units', box(300, 0, 400, 200), 0.5, true],
    ['above it', box(0, -500, 400, 20), 1, false],
  ])('%s', (_, window, g, drawn) => {
    expect(reachesInto(line, window, g)).toBe(drawn);
  });

  it('keeps its window while the view moves inside it, and grows it by half the view each side', () => {
    const shown = box(1000, 1000, 1200, 1100);
    const window = windowAround(shown);
    expect(window).toEqual(box(900, 950, 1300, 1150));
    expect(windowHolds(window, box(1090, 1040, 1290, 1140))).toBe(true);
    expect(windowHolds(window, box(1110, 1040, 1310, 1140))).toBe(false);
  });

  it('finds the part of the sheet on screen from the view and the host size', () => {
    // 2 device pixels per CSS pixel, 4 device pixels per page unit: 2 CSS pixels per page unit.
    expect(shownPart({ s: 4, tx: -200, ty: 100, dpr: 2 }, 800, 600)).toEqual(box(50, -25, 450, 275));
    expect(shownPart({ s: 4, tx: 0, ty: 0, dpr: 2 }, 0, 600)).toBeNull();
    expect(shownPart({ s: 0, tx: 0, ty: 0, dpr: 1 }, 800, 600)).toBeNull();
  });
});
