import { describe, expect, it } from 'vitest';
import type { AnnotationRecord } from '../../src/annotate/annotationRecord';
import { layerFigure } from '../../src/annotate/layerFigures';
import { pressAction } from '../../src/annotate/layerPress';

const square = [
  { x: 0, y: 0 },
  { x: 100, y: 0 },
  { x: 100, y: 100 },
  { x: 0, y: 100 },
];

const make = (fields: Partial<AnnotationRecord>): AnnotationRecord => ({
  id: 'ann_x',
  mode: 'line',
  pageIndex: 0,
  points: square.slice(0, 2),
  measurement: 0,
  label: '1.00 m',
  selected: false,
  ...fields,
});

const figure = (fields: Partial<AnnotationRecord>, g = 1, selected = false, interactive = true) =>
  layerFigure(make(fields), g, selected, interactive);

describe('what can be pressed', () => {
  it.each([
    ['a polygon, inside tinted', { mode: 'polygon', points: square }, 'rgba(220, 38, 38, 0.12)'],
    ['a closed polyline, only its outline', { mode: 'polyline', points: square, closed: true }, 'none'],
    ['an unfilled cloud, inside', { mode: 'cloud', points: square }, 'rgba(0, 0, 0, 0)'],
    ['a filled cloud, inside tinted', { mode: 'cloud', points: square, filled: true, color: '#16a34a' }, 'rgba(22, 163, 74, 0.12)'],
    ['an ellipse, inside', { mode: 'ellipse', points: [square[0], square[2]] }, 'rgba(0, 0, 0, 0)'],
    ['a circle, inside', { mode: 'circle', points: [square[0], square[1]] }, 'rgba(0, 0, 0, 0)'],
    ['a line, only its stroke', { mode: 'line' }, 'none'],
  ])('%s', (_, fields, fill) => {
    expect(figure(fields as Partial<AnnotationRecord>).hit?.fill).toBe(fill);
  });

  it('draws nothing for an unknown mode but keeps its handles', () => {
    const f = figure({ mode: 'stamp' });
    expect(f.hit).toBeNull();
    expect(f.strokes).toEqual([]);
    expect(f.handles).toHaveLength(2);
  });

  it.each([
    [{ ctrlKey: true }, 'measure-distance', 'remove'],
    [{ metaKey: true }, 'select', 'remove'],
    [{}, 'annotate-arrow', null],
    [{ altKey: true, shiftKey: true }, 'select', 'toggle'],
    [{ shiftKey: true }, 'select', 'add'],
    [{ altKey: true }, 'select', 'unselect'],
    [{}, 'select', 'select'],
  ])('keys %o with tool %s: %s', (keys, tool, action) => {
    expect(pressAction({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...keys }, tool)).toBe(action);
  });
});

describe('arrows', () => {
  it.each([
    ['no flags: one head at the second point', {}, 1, [{ x: 0, y: 0 }, { x: 88, y: 0 }]],
    ['double arrow: two heads', { doubleArrow: true }, 2, [{ x: 12, y: 0 }, { x: 88, y: 0 }]],
    ['start only', { arrowStart: true, arrowEnd: false }, 1, [{ x: 12, y: 0 }, { x: 100, y: 0 }]],
  ])('%s', (_, flags, heads, shaft) => {
    const f = figure({ mode: 'arrow', ...flags });
    expect(f.heads).toHaveLength(heads);
    expect(f.strokes[0].d).toBe(`M${shaft[0].x},${shaft[0].y} L${shaft[1].x},${shaft[1].y}`);
  });

  it('keeps head sizes on screen: at 200 % the head is 6 page units long', () => {
    expect(figure({ mode: 'arrow' }, 2).heads[0]).toBe('M100,0 L94,3 L94,-3 Z');
  });
});

describe('labels', () => {
  const rectangle = { mode: 'polyline', points: square, closed: true, segmentLabels: ['a', 'b', 'c', 'd'], label: '4.00 m' };

  it('labels every side of a rectangle, the fourth from the last corner back to the first', () => {
    const labels = figure(rectangle).labels;
    expect(labels.map((l) => [l.text, l.x, l.y])).toEqual([
      ['a', 50, -4],
      ['b', 100, 46],
      ['c', 50, 96],
      ['d', 0, 46],
      ['D = 4.00 m', 50, 50],
    ]);
  });

  it('skips side labels without a side, on an open polyline', () => {
    const labels = figure({ ...rectangle, closed: false }).labels.map((l) => l.text);
    expect(labels).toEqual(['a', 'b', 'c', 'D = 4.00 m']);
  });

  it.each([
    ['markup hides every label of a line', { mode: 'line', markup: true }, []],
    [
      'hideSegments keeps area and perimeter',
      { mode: 'polygon', points: square, segmentLabels: ['a', 'b', 'c', 'd'], hideSegments: true, perimeterLabel: '4 m' },
      ['A = 1.00 m', 'P = 4 m'],
    ],
    ['a line shows its label', { mode: 'line' }, ['1.00 m']],
    ['a circle shows area and perimeter', { mode: 'circle', perimeterLabel: '6 m' }, ['A = 1.00 m', 'P = 6 m']],
    ['an arrow shows none', { mode: 'arrow' }, []],
  ])('%s', (_, fields, texts) => {
    expect(figure(fields as Partial<AnnotationRecord>).labels.map((l) => l.text)).toEqual(texts);
  });

  it('places the angle label 42 pixels along the bisector, vertically centred', () => {
    const [label] = figure({ mode: 'angle', points: [{ x: 100, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 100 }], label: '90.00°' }, 2).labels;
    expect(label.x).toBeCloseTo(21 / Math.SQRT2, 9);
    expect(label.y).toBeCloseTo(21 / Math.SQRT2, 9);
    expect(label.centred).toBe(true);
    expect(label.size).toBe(6);
  });

  it('keeps the note of a text record as text lines, whatever markup it holds', () => {
    const note = figure({ mode: 'text', points: [{ x: 10, y: 10 }], text: '<img src=x onerror=alert(1)>\nsegunda' }).note!;
    expect(note.lines).toEqual(['<img src=x onerror=alert(1)>', 'segunda']);
    expect([note.x, note.y]).toEqual([18, 2]);
  });
});

describe('selection marks and handles', () => {
  it.each([
    ['a selected polygon is outlined', { mode: 'polygon', points: square }, true, true],
    ['a selected circle is not', { mode: 'circle' }, true, false],
    ['a selected text note is not', { mode: 'text', points: [square[0]] }, true, false],
    ['an unselected line is not', { mode: 'line' }, false, false],
  ])('%s', (_, fields, selected, outlined) => {
    expect(figure(fields as Partial<AnnotationRecord>, 1, selected).highlight !== null).toBe(outlined);
  });

  it('grows and colours the handles of a selected record, and shows none when read-only', () => {
    expect(figure({ color: '#2563eb' }, 1, true).handles.map((h) => [h.r, h.fill])).toEqual([
      [5, '#2563eb'],
      [5, '#2563eb'],
    ]);
    expect(figure({}, 1, false).handles.map((h) => [h.r, h.fill])).toEqual([
      [3, '#ffffff'],
      [3, '#ffffff'],
    ]);
    expect(figure({}, 1, true, false).handles).toEqual([]);
    expect(figure({ mode: 'text', points: [square[0]] }, 1, false).handles).toEqual([]);
    expect(figure({ mode: 'text', points: [square[0]] }, 1, true).handles).toHaveLength(1);
  });

  it('draws the handles of an unselected record as one path of discs, a selected one as discs to drag', () => {
    const dots = figure({ mode: 'polygon', points: square }, 2, false).handleDots!;
    expect(dots.match(/M/g)).toHaveLength(4);
    expect(dots.startsWith('M-1.5,0 a1.5,1.5 0 1 0 3,0')).toBe(true);
    expect(figure({ mode: 'polygon', points: square }, 2, true).handleDots).toBeNull();
    expect(figure({}, 1, false, false).handleDots).toBeNull();
  });

  it('drops an invisible hit area when read-only but keeps a tinted inside', () => {
    expect(figure({ mode: 'line' }, 1, false, false).hit).toBeNull();
    expect(figure({ mode: 'cloud', points: square }, 1, false, false).hit).toBeNull();
    expect(figure({ mode: 'polygon', points: square }, 1, false, false).hit?.fill).toBe('rgba(220, 38, 38, 0.12)');
    expect(figure({ mode: 'ellipse', points: [square[0], square[2]], filled: true }, 1, false, false).hit?.fill).toBe('rgba(220, 38, 38, 0.12)');
  });
});

describe('figure reuse', () => {
  it('reuses the figure of an unchanged record and draws a changed one afresh', async () => {
    const { cachedLayerFigure } = await import('../../src/annotate/layerFigures');
    const record = make({ mode: 'polygon', points: square });
    const first = cachedLayerFigure(record, 1, false, true);
    expect(cachedLayerFigure(record, 1, false, true)).toBe(first);
    expect(cachedLayerFigure(record, 1, true, true)).not.toBe(first);
    expect(cachedLayerFigure({ ...record, color: '#16a34a' }, 1, true, true).color).toBe('#16a34a');
  });
});
