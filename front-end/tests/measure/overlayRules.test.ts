import { describe, expect, it } from 'vitest';
import {
  escapeStep,
  finishOnRequest,
  measurementRecord,
  nextProjection,
  orthoConstraint,
  orthoOff,
  press,
  type Ortho,
  type PressOutcome,
} from '../../src/measure/overlayRules';
import { fullSizeMmPerUnit } from '../../src/measure/scaleRules';
import type { Point } from '../../src/measure/measureMath';
import type { SnapTarget } from '../../src/measure/snapSearch';

const P = (x: number, y: number): Point => ({ x, y });
const at100 = { mm: fullSizeMmPerUnit * 100, unit: 'm' as const, decimals: 2 };
const free = (p: Point, position: number): SnapTarget => ({ point: p, position });
const sheetPoint = (p: Point): SnapTarget => ({ point: p, position: -1 });
const square = [P(0, 0), P(100, 0), P(100, 100)];

describe('pressing with a point tool', () => {
  it.each<[string, string, Point[], Point, SnapTarget | null, PressOutcome]>([
    ['a polyline closes with a copy of its freely placed first point', 'measure-polyline', square, P(0, 0), free(P(0, 0), 0),
      { kind: 'finish', points: [...square, P(0, 0)] }],
    ['a polyline finishes on its last point', 'measure-polyline', square, P(100, 100), free(P(100, 100), 2), { kind: 'finish', points: square }],
    ['a polygon of 3 closes on its first point', 'measure-polygon', square, P(0, 0), free(P(0, 0), 0), { kind: 'finish', points: square }],
    ['a polygon whose first point was snapped closes on the sheet point there', 'measure-area', square, P(0.2, 0), sheetPoint(P(0, 0)),
      { kind: 'finish', points: square }],
    ['a free cloud closes on its first point', 'annotate-cloud-poly', square, P(0, 0), free(P(0, 0), 0), { kind: 'finish', points: square }],
    ['a polygon of 2 points does not close', 'measure-polygon', square.slice(0, 2), P(0, 0), free(P(0, 0), 0), { kind: 'ignore' }],
    ['the angle tool ignores its first point', 'measure-angle', square.slice(0, 2), P(0, 0), free(P(0, 0), 0), { kind: 'ignore' }],
    ['the angle tool ignores its last point', 'measure-angle', square.slice(0, 2), P(100, 0), free(P(100, 0), 1), { kind: 'ignore' }],
    ['a press within half a unit of the last point is ignored', 'measure-polyline', [P(0, 0)], P(0.3, 0.3), null, { kind: 'ignore' }],
    ['a distance finishes at its second point, taken from the snap', 'measure-distance', [P(0, 0)], P(299, 401), sheetPoint(P(300, 400)),
      { kind: 'finish', points: [P(0, 0), P(300, 400)] }],
    ['an arc finishes at its third point', 'measure-arc', [P(0, 0), P(50, 50)], P(100, 0), null, { kind: 'finish', points: [P(0, 0), P(50, 50), P(100, 0)] }],
    ['a polygon keeps collecting', 'measure-polygon', square, P(0, 100), null, { kind: 'place', placed: [...square, P(0, 100)] }],
  ])('%s', (_, tool, placed, p, target, outcome) => {
    expect(press(tool, placed, p, target, orthoOff)).toEqual(outcome);
  });

  it('places one point for a double click at one spot and then finishes on request', () => {
    const first = press('measure-polyline', [P(0, 0)], P(50, 0), null, orthoOff);
    expect(first).toEqual({ kind: 'place', placed: [P(0, 0), P(50, 0)] });
    const second = press('measure-polyline', [P(0, 0), P(50, 0)], P(50, 0), free(P(50, 0), 1), orthoOff);
    expect(second).toEqual({ kind: 'finish', points: [P(0, 0), P(50, 0)] });
  });

  it.each([
    ['measure-polyline', 1, null],
    ['measure-polyline', 2, 2],
    ['measure-polygon', 2, null],
    ['measure-area', 3, 3],
    ['annotate-cloud-poly', 3, 3],
    ['measure-distance', 1, null],
  ])('%s with %i points finishes on request with %s', (tool, n, expected) => {
    const points = finishOnRequest(tool, square.concat(P(0, 100)).slice(0, n));
    expect(points?.length ?? null).toBe(expected);
  });
});

describe('ortho', () => {
  const on = (projection: Ortho['projection'], locked: number | null = null): Ortho => ({ on: true, locked, projection });
  const a = P(0, 0);
  const at30 = P(100 * Math.cos(Math.PI / 6), 100 * Math.sin(Math.PI / 6));

  it('holds a pointer at 30 degrees to the 45-degree line, by each projection', () => {
    const perp = orthoConstraint(at30, a, on('perp', Math.PI / 4));
    expect(perp.x).toBeCloseTo(perp.y, 9);
    const vert = orthoConstraint(at30, a, on('vert', Math.PI / 4));
    expect(vert.x).toBeCloseTo(at30.x, 9);
    expect(vert.y).toBeCloseTo(at30.x, 9);
    const horiz = orthoConstraint(at30, a, on('horiz', Math.PI / 4));
    expect(horiz.y).toBeCloseTo(at30.y, 9);
    expect(horiz.x).toBeCloseTo(at30.y, 9);
    expect([nextProjection('perp'), nextProjection('vert'), nextProjection('horiz')]).toEqual(['vert', 'horiz', 'perp']);
  });

  it('rounds an unlocked direction and falls back to the foot where a projection has no solution', () => {
    const horizontal = orthoConstraint(P(100, 10), a, on('perp'));
    expect(horizontal).toEqual({ x: 100, y: 0 });
    // "vert" along a vertical line has no solution: the perpendicular foot is taken.
    const vertical = orthoConstraint(P(10, 100), a, on('vert', Math.PI / 2));
    expect(vertical.x).toBeCloseTo(0, 9);
    expect(vertical.y).toBeCloseTo(100, 9);
    expect(orthoConstraint(P(10, 100), a, orthoOff)).toEqual(P(10, 100));
  });

  it('projects a snapped point onto the locked line', () => {
    const out = press('measure-distance', [a], P(0, 0), sheetPoint(P(100, 3)), on('perp', 0));
    expect(out).toEqual({ kind: 'finish', points: [a, P(100, 0)] });
  });
});

describe('measurement records', () => {
  it('records a distance of 500 units at 1:100 as 13.23 m', () => {
    const record = measurementRecord('measure-distance', [P(0, 0), P(300, 400)], 2, at100);
    expect(record).toMatchObject({ mode: 'line', pageIndex: 2, label: '13.23 m', segmentLabels: ['13.23 m'], selected: false });
    expect(record.scaleXamlToMm).toBe(26.458333333333332);
    expect(record.measurement).toBeCloseTo(13229.17, 2);
    expect(record.id).toMatch(/^ann_[0-9a-z]+_[0-9a-z]{1,6}$/);
    expect(record).not.toHaveProperty('color');
    expect(Object.keys(record)).toEqual(['id', 'mode', 'pageIndex', 'points', 'measurement', 'label', 'segmentLabels', 'scaleXamlToMm', 'selected']);
  });

  it.each([
    ['measure-rect', [P(0, 0), P(300, 400)], { mode: 'polyline', closed: true, label: '37.04 m' }, 4],
    ['measure-area-rect', [P(0, 0), P(300, 400)], { mode: 'polygon', label: '84.01 m²', perimeterLabel: '37.04 m' }, 4],
    ['measure-polyline', [P(0, 0), P(300, 400), P(300, 0)], { mode: 'polyline', label: '23.81 m' }, 2],
    ['measure-angle', [P(100, 0), P(0, 0), P(0, 100)], { mode: 'angle', label: '90.00°' }, 0],
    ['measure-radius', [P(0, 0), P(300, 400)], { mode: 'radius', label: 'R = 13.23 m' }, 0],
    ['measure-circle', [P(0, 0), P(300, 400)], { mode: 'circle', label: '549.81 m²', perimeterLabel: '83.12 m' }, 0],
  ] as const)('%s records %o', (tool, points, expected, sides) => {
    const record = measurementRecord(tool, [...points], 0, at100);
    expect(record).toMatchObject(expected);
    expect(record.segmentLabels?.length ?? 0).toBe(sides);
    expect(record.scaleXamlToMm === undefined).toBe(tool === 'measure-angle');
  });
});

describe('Escape', () => {
  it('steps back from two placed polyline points to leaving annotation mode', () => {
    const steps = [];
    let s = { editorOpen: false, tool: 'measure-polyline', placed: 2, selected: 1, annotateMode: true };
    for (let step = escapeStep(s); step !== null; step = escapeStep(s)) {
      steps.push(step);
      if (step === 'discard-points') s = { ...s, placed: 0 };
      if (step === 'select-tool') s = { ...s, tool: 'select' };
      if (step === 'clear-selection') s = { ...s, selected: 0 };
      if (step === 'leave-annotation-mode') s = { ...s, annotateMode: false };
    }
    expect(steps).toEqual(['discard-points', 'select-tool', 'clear-selection', 'leave-annotation-mode']);
    expect(escapeStep({ ...s, tool: 'annotate-text', editorOpen: true })).toBe('close-editor');
  });
});
