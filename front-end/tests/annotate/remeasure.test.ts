import { get } from 'svelte/store';
import { beforeEach, describe, expect, it } from 'vitest';
import type { AnnotationRecord } from '../../src/annotate/annotationRecord';
import { annotations, clearAnnotations, loadAnnotations } from '../../src/annotate/annotationStore';
import { applyCurrentScale, dragAnnotationVertex, endAnnotationVertexDrag, setDiameter } from '../../src/annotate/remeasure';

const at100 = (25.4 / 96) * 100;
const at50 = (25.4 / 96) * 50;

const record = (fields: Partial<AnnotationRecord>): AnnotationRecord => ({
  id: 'r',
  mode: 'line',
  pageIndex: 0,
  points: [
    { x: 0, y: 0 },
    { x: 300, y: 400 },
  ],
  measurement: 500 * at100,
  label: '13.23 m',
  segmentLabels: ['13.23 m'],
  scaleXamlToMm: at100,
  selected: false,
  ...fields,
});

const only = () => get(annotations)[0];
const shownAt = (mmPerUnit: number | null) => ({ mmPerUnit, unit: 'm' as const, decimals: 2 });

beforeEach(() => clearAnnotations());

describe('vertex drags', () => {
  it('measures the moved figure at its own stored scale, not the sheet scale shown now', () => {
    loadAnnotations([record({ mode: 'circle', points: [{ x: 0, y: 0 }, { x: 96, y: 0 }], scaleXamlToMm: at50 })]);
    dragAnnotationVertex('r', 1, { x: 192, y: 0 }, shownAt(at100));
    // Radius 192 units at 1:50 is 2540 mm: area π × 2.54² m².
    expect(only().points[1]).toEqual({ x: 192, y: 0 });
    expect(only().measurement).toBeCloseTo(Math.PI * 2540 * 2540, 6);
    expect(only().label).toBe('20.27 m²');
    expect(only().perimeterLabel).toBe('15.96 m');
  });

  it('moves the points only of figures that measure nothing, and ignores a vertex that is not there', () => {
    loadAnnotations([record({ mode: 'arrow', measurement: 0, label: '', segmentLabels: undefined, scaleXamlToMm: undefined })]);
    dragAnnotationVertex('r', 0, { x: 5, y: 5 }, shownAt(at100));
    expect(only()).toMatchObject({ measurement: 0, label: '', points: [{ x: 5, y: 5 }, { x: 300, y: 400 }] });
    const before = get(annotations);
    dragAnnotationVertex('r', 2, { x: 9, y: 9 }, shownAt(at100));
    dragAnnotationVertex('nobody', 0, { x: 9, y: 9 }, shownAt(at100));
    expect(get(annotations)).toBe(before);
  });

  it('measures a record without a scale of its own at the sheet scale, and not at all while that is unknown', () => {
    loadAnnotations([record({ scaleXamlToMm: undefined })]);
    dragAnnotationVertex('r', 1, { x: 0, y: 96 }, shownAt(null));
    expect(only().label).toBe('13.23 m');
    endAnnotationVertexDrag('r', shownAt(at50));
    expect(only().label).toBe('1.27 m');
    expect(only().segmentLabels).toEqual(['1.27 m']);
  });
});

describe('apply current scale and diameter', () => {
  it('halves a line measured at 1:100 once the sheet is at 1:50, and stores the new factor', () => {
    loadAnnotations([record({})]);
    applyCurrentScale('r', shownAt(at50));
    expect(only().measurement).toBeCloseTo(250 * at100, 9);
    expect(only().scaleXamlToMm).toBe(at50);
    expect(only().label).toBe('6.61 m');
  });

  it('does nothing while the sheet scale is unknown', () => {
    loadAnnotations([record({})]);
    const before = get(annotations);
    applyCurrentScale('r', shownAt(null));
    expect(get(annotations)).toBe(before);
  });

  it('switches a radius label to the diameter and back, the measurement staying the radius', () => {
    loadAnnotations([record({ mode: 'radius', points: [{ x: 0, y: 0 }, { x: 96, y: 0 }], segmentLabels: undefined, label: 'R = 2.54 m' })]);
    setDiameter('r', true, shownAt(at50));
    expect(only()).toMatchObject({ diameter: true, label: 'Ø = 5.08 m' });
    expect(only().measurement).toBeCloseTo(2540, 9);
    setDiameter('r', false, shownAt(at50));
    expect(only()).toMatchObject({ diameter: false, label: 'R = 2.54 m' });
    expect(only().segmentLabels).toBeUndefined();
  });
});
