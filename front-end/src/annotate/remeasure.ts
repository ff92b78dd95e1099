// Measuring an annotation again from its points: after a vertex drag, or at another scale.
import { get } from 'svelte/store';
import type { DisplayUnit } from '../measure/calibrationStore';
import { measureAnnotation } from '../measure/measureMath';
import type { AnnotationRecord, PagePoint } from './annotationRecord';
import { annotations, updateAnnotation } from './annotationStore';

export interface MeasureSettings {
  /** Millimetres per page unit of the shown sheet; null while unknown. */
  mmPerUnit: number | null;
  unit: DisplayUnit;
  decimals: number;
}

const sideLabelledModes = new Set(['line', 'polyline', 'polygon']);

/** The measured fields of `record` with `points`, at `f` millimetres per page unit; none for figures that measure nothing. */
export function measuredFields(
  record: AnnotationRecord,
  points: readonly PagePoint[],
  f: number | null,
  settings: MeasureSettings,
  diameter = record.diameter === true,
): Partial<AnnotationRecord> {
  if (f === null || !Number.isFinite(f) || f <= 0) return {};
  const measured = measureAnnotation(record.mode, points, record.closed === true, f, settings.unit, settings.decimals, { diameter });
  if (!measured || !Number.isFinite(measured.measurement)) return {};
  const fields: Partial<AnnotationRecord> = { measurement: measured.measurement, label: measured.label };
  if (sideLabelledModes.has(record.mode)) fields.segmentLabels = measured.segmentLabels;
  if (measured.perimeterLabel !== undefined) fields.perimeterLabel = measured.perimeterLabel;
  return fields;
}

/** The scale a record keeps measuring at: its own, else the sheet's. */
export function recordScale(record: AnnotationRecord, settings: MeasureSettings): number | null {
  return typeof record.scaleXamlToMm === 'number' && record.scaleXamlToMm > 0 ? record.scaleXamlToMm : settings.mmPerUnit;
}

/** Moves vertex `index` of record `id` to `point` and measures it again at its own scale. */
export function dragAnnotationVertex(id: string, index: number, point: PagePoint, settings: MeasureSettings): void {
  const record = get(annotations).find((r) => r.id === id);
  if (!record || index < 0 || index >= record.points.length) return;
  const points = record.points.map((p, i) => (i === index ? { x: point.x, y: point.y } : p));
  updateAnnotation(id, { points, ...measuredFields(record, points, recordScale(record, settings), settings) });
}

/** The end of a drag: the record is measured again from its points. */
export function endAnnotationVertexDrag(id: string, settings: MeasureSettings): void {
  const record = get(annotations).find((r) => r.id === id);
  if (!record) return;
  const fields = measuredFields(record, record.points, recordScale(record, settings), settings);
  if (Object.keys(fields).length > 0) updateAnnotation(id, fields);
}

/** "Apply current scale": measured again at the sheet's scale, which the record then keeps. */
export function applyCurrentScale(id: string, settings: MeasureSettings): void {
  const record = get(annotations).find((r) => r.id === id);
  const m = settings.mmPerUnit;
  if (!record || m === null) return;
  updateAnnotation(id, { scaleXamlToMm: m, ...measuredFields(record, record.points, m, settings) });
}

/** The diameter box: the label switches between radius and diameter; the measurement stays the radius. */
export function setDiameter(id: string, diameter: boolean, settings: MeasureSettings): void {
  const record = get(annotations).find((r) => r.id === id);
  if (!record) return;
  const asRadius = { ...record, mode: 'radius', closed: false };
  updateAnnotation(id, { diameter, ...measuredFields(asRadius, record.points, recordScale(record, settings), settings, diameter) });
}
