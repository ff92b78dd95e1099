// The drawing overlay's rules: which tools take points, what a press or a finish request does with
// the placed points, the ortho constraint, and the measurement record a finished figure gives.
import { isFigureTool, newAnnotationId, type AnnotationRecord } from '../annotate/annotationRecord';
import type { DisplayUnit } from './calibrationStore';
import { distance, measureAnnotation, rectCorners, type Point } from './measureMath';
import type { SnapTarget } from './snapSearch';

export const measuringTools = [
  'measure-distance',
  'measure-rect',
  'measure-polyline',
  'measure-angle',
  'measure-radius',
  'measure-arc',
  'measure-area-rect',
  'measure-polygon',
  'measure-area',
  'measure-circle',
] as const;
export type MeasuringTool = (typeof measuringTools)[number];
export const textTool = 'annotate-text';

export function isMeasuringTool(tool: string): tool is MeasuringTool {
  return (measuringTools as readonly string[]).includes(tool);
}

/** A tool that collects points on the sheet. */
export function isPointTool(tool: string): boolean {
  return isMeasuringTool(tool) || isFigureTool(tool);
}

const isPolygonTool = (tool: string) => tool === 'measure-polygon' || tool === 'measure-area';
/** Tools that close their outline from 3 points when its first or last point is clicked. */
const closesOutline = (tool: string) => isPolygonTool(tool) || tool === 'annotate-cloud-poly';

/** Points that finish a figure at once; tools finished on request are absent. */
const finishedAt: Record<string, number> = {
  'measure-distance': 2,
  'measure-rect': 2,
  'measure-area-rect': 2,
  'measure-angle': 3,
  'measure-radius': 2,
  'measure-arc': 3,
  'measure-circle': 2,
  'annotate-arrow': 2,
  'annotate-ellipse': 2,
  'annotate-cloud-rect': 2,
};

/** A press this close to the last placed point is a jitter or the second press of a double click. */
const minimumStep = 0.5;
/** A snap result this close to a placed point is that point. */
const samePoint = 1e-9;
const eighth = Math.PI / 4;

export type Projection = 'perp' | 'vert' | 'horiz';

export interface Ortho {
  on: boolean;
  /** The locked direction in radians, or null. */
  locked: number | null;
  projection: Projection;
}

export const orthoOff: Ortho = { on: false, locked: null, projection: 'perp' };

export function nextProjection(p: Projection): Projection {
  return p === 'perp' ? 'vert' : p === 'vert' ? 'horiz' : 'perp';
}

/** The direction from a to p rounded to 45 degrees; null when they coincide. */
export function roundedDirection(a: Point, p: Point): number | null {
  if (distance(a, p) <= 1e-6) return null;
  return Math.round(Math.atan2(p.y - a.y, p.x - a.x) / eighth) * eighth;
}

/** p held to the line through the anchor along the locked (or rounded) direction. */
export function orthoConstraint(p: Point, anchor: Point | undefined, ortho: Ortho): Point {
  if (!ortho.on || !anchor) return p;
  const theta = ortho.locked ?? roundedDirection(anchor, p);
  if (theta === null) return p;
  const c = Math.cos(theta);
  const s = Math.sin(theta);
  if (ortho.projection === 'vert' && Math.abs(c) >= 1e-6) return { x: p.x, y: anchor.y + ((p.x - anchor.x) / c) * s };
  if (ortho.projection === 'horiz' && Math.abs(s) >= 1e-6) return { x: anchor.x + ((p.y - anchor.y) / s) * c, y: p.y };
  const t = (p.x - anchor.x) * c + (p.y - anchor.y) * s;
  return { x: anchor.x + t * c, y: anchor.y + t * s };
}

/**
 * The target's place among the placed points. A point of the sheet or of an annotation that
 * coincides with the first or the last placed point counts as that point, so a figure whose first
 * point was snapped still closes on it.
 */
export function targetPosition(target: SnapTarget | null, placed: readonly Point[]): number | null {
  if (!target) return null;
  if (target.position >= 0) return target.position;
  if (placed.length === 0) return -1;
  if (distance(target.point, placed[0]) <= samePoint) return 0;
  if (distance(target.point, placed[placed.length - 1]) <= samePoint) return placed.length - 1;
  return -1;
}

export type PressOutcome = { kind: 'ignore' } | { kind: 'place'; placed: Point[] } | { kind: 'finish'; points: Point[] };

const copy = (p: Point): Point => ({ x: p.x, y: p.y });

/** A primary press of a point tool at p, with the snap target found there. */
export function press(tool: string, placed: readonly Point[], p: Point, target: SnapTarget | null, ortho: Ortho): PressOutcome {
  const position = targetPosition(target, placed);
  const n = placed.length;
  if (n >= 2 && (position === 0 || position === n - 1)) {
    if (closesOutline(tool) && n >= 3) return { kind: 'finish', points: placed.map(copy) };
    if (tool === 'measure-polyline') {
      const points = placed.map(copy);
      if (position === 0) points.push(copy(placed[0]));
      return { kind: 'finish', points };
    }
    return { kind: 'ignore' };
  }
  const last = placed[n - 1];
  const q = orthoConstraint(target ? copy(target.point) : p, last, ortho);
  if (last && distance(q, last) < minimumStep) return { kind: 'ignore' };
  const next = [...placed.map(copy), q];
  return next.length === finishedAt[tool] ? { kind: 'finish', points: next } : { kind: 'place', placed: next };
}

/** Enter or a double click: the figures finished on request, with enough points. */
export function finishOnRequest(tool: string, placed: readonly Point[]): Point[] | null {
  const needed = tool === 'measure-polyline' ? 2 : closesOutline(tool) ? 3 : null;
  return needed !== null && placed.length >= needed ? placed.map(copy) : null;
}

export interface Units {
  /** Millimetres per page unit of the sheet. */
  mm: number;
  unit: DisplayUnit;
  decimals: number;
}

function record(mode: string, page: number, points: Point[], closed: boolean, units: Units, scaled: boolean): AnnotationRecord {
  const measured = measureAnnotation(mode, points, closed, units.mm, units.unit, units.decimals)!;
  const result: AnnotationRecord = {
    id: newAnnotationId(),
    mode,
    pageIndex: page,
    points,
    measurement: measured.measurement,
    label: measured.label,
    selected: false,
  };
  if (measured.segmentLabels.length > 0) result.segmentLabels = measured.segmentLabels;
  if (measured.perimeterLabel !== undefined) result.perimeterLabel = measured.perimeterLabel;
  if (closed) result.closed = true;
  if (scaled) result.scaleXamlToMm = units.mm;
  // The keys in the order the back-end's record lists them, `selected` last.
  const { selected, ...rest } = result;
  return { ...rest, selected };
}

/** The measurement record of a finished measuring figure. */
export function measurementRecord(tool: MeasuringTool, points: Point[], page: number, units: Units): AnnotationRecord {
  switch (tool) {
    case 'measure-distance':
      return record('line', page, points, false, units, true);
    case 'measure-rect':
      return record('polyline', page, rectCorners(points[0], points[1]), true, units, true);
    case 'measure-polyline':
      return record('polyline', page, points, false, units, true);
    case 'measure-area-rect':
      return record('polygon', page, rectCorners(points[0], points[1]), false, units, true);
    case 'measure-polygon':
    case 'measure-area':
      return record('polygon', page, points, false, units, true);
    case 'measure-angle':
      return record('angle', page, points, false, units, false);
    case 'measure-radius':
      return record('radius', page, points, false, units, true);
    case 'measure-arc':
      return record('arc', page, points, false, units, true);
    case 'measure-circle':
      return record('circle', page, points, false, units, true);
  }
}

/** Only the angle measures without the sheet's scale. */
export function needsScale(tool: MeasuringTool): boolean {
  return tool !== 'measure-angle';
}


export type EscapeStep = 'close-editor' | 'discard-points' | 'select-tool' | 'clear-selection' | 'leave-annotation-mode' | null;

/** What one Escape undoes, the innermost first. */
export function escapeStep(s: { editorOpen: boolean; tool: string; placed: number; selected: number; annotateMode: boolean }): EscapeStep {
  if (s.editorOpen) return 'close-editor';
  if (isPointTool(s.tool) && s.placed > 0) return 'discard-points';
  if (isPointTool(s.tool) || s.tool === textTool) return 'select-tool';
  if (s.selected > 0) return 'clear-selection';
  return s.annotateMode ? 'leave-annotation-mode' : null;
}
