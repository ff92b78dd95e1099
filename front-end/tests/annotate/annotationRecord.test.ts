import { describe, expect, it } from 'vitest';
import {
  figureRecord,
  newAnnotationId,
  textNoteRecord,
  type AnnotationRecord,
  type FigureTool,
} from '../../src/annotate/annotationRecord';

const a = { x: 10, y: 20 };
const b = { x: 70, y: 55 };
const c = { x: 30, y: 90 };

describe('annotation ids', () => {
  it.each([
    [1765000000000, 0.5, 'ann_mitvfg1s_i'],
    [1765000000000, 0.123456789, `ann_mitvfg1s_${(0.123456789).toString(36).slice(2, 8)}`],
    [0, 0, 'ann_0_'],
  ])('time %d and random %d give %s', (now, random, id) => {
    expect(newAnnotationId(now, random)).toBe(id);
  });

  it('has the form of "ann_", base-36 time, "_", up to six base-36 digits', () => {
    expect(newAnnotationId()).toMatch(/^ann_[0-9a-z]+_[0-9a-z]{0,6}$/);
  });
});

describe('records of the annotation tools', () => {
  const common = { pageIndex: 3, measurement: 0, label: '', color: '#dc2626', selected: false };
  it.each<[FigureTool, { x: number; y: number }[], Partial<AnnotationRecord>]>([
    ['annotate-arrow', [a, b], { mode: 'arrow', points: [a, b] }],
    ['annotate-ellipse', [a, b], { mode: 'ellipse', points: [a, b] }],
    [
      'annotate-cloud-rect',
      [a, b],
      { mode: 'cloud', points: [{ x: 10, y: 20 }, { x: 70, y: 20 }, { x: 70, y: 55 }, { x: 10, y: 55 }] },
    ],
    ['annotate-cloud-poly', [a, b, c], { mode: 'cloud', points: [a, b, c] }],
  ])('%s makes exactly its record', (tool, points, expected) => {
    const made = figureRecord(tool, points, 3)!;
    expect(Object.keys(made)).toEqual(['id', 'mode', 'pageIndex', 'points', 'measurement', 'label', 'color', 'selected']);
    expect(made).toEqual({ id: made.id, ...common, ...expected });
    expect(made.points[0]).not.toBe(points[0]);
  });

  it.each<[FigureTool, number]>([
    ['annotate-arrow', 1],
    ['annotate-ellipse', 1],
    ['annotate-cloud-rect', 1],
    ['annotate-cloud-poly', 2],
  ])('%s with %d points makes nothing', (tool, count) => {
    expect(figureRecord(tool, [a, b, c].slice(0, count), 0)).toBeNull();
  });

  it('makes a text note from the trimmed text, and nothing from blank text', () => {
    const note = textNoteRecord('  Ver pormenor\n', a, 1)!;
    expect(note).toEqual({
      id: note.id,
      mode: 'text',
      pageIndex: 1,
      points: [a],
      measurement: 0,
      label: 'Ver pormenor',
      color: '#dc2626',
      selected: false,
      text: 'Ver pormenor',
    });
    expect(textNoteRecord(' \n\t', a, 1)).toBeNull();
  });
});
