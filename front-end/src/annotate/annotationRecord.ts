// The annotation record as the front-end holds it, the records the annotation tools make, and the
// list handed to the back-end when saving or exporting.
import { rectCorners } from '../measure/measureMath';
import type { AnnotationInfo, AnnotationPointInfo } from '../services/ipc/records';

/** An annotation: the exchanged record plus the front-end's own selection flag. */
export type AnnotationRecord = AnnotationInfo & { selected: boolean };
export type PagePoint = AnnotationPointInfo;

export const defaultAnnotationColor = '#dc2626';
export const annotationPalette: readonly string[] = [
  '#dc2626',
  '#ea580c',
  '#16a34a',
  '#0ea5e9',
  '#2563eb',
  '#7c3aed',
  '#db2777',
  '#0f172a',
];

/** Digits of the random part of an id. */
const idRandomDigits = 6;

/** "ann_", the time in base 36, "_", and up to six base-36 digits of a random fraction. */
export function newAnnotationId(now = Date.now(), random = Math.random()): string {
  return `ann_${now.toString(36)}_${random.toString(36).slice(2, 2 + idRandomDigits)}`;
}

/** The tools that draw annotation figures from their points. */
export type FigureTool = 'annotate-arrow' | 'annotate-ellipse' | 'annotate-cloud-rect' | 'annotate-cloud-poly';

export function isFigureTool(tool: string): tool is FigureTool {
  return tool === 'annotate-arrow' || tool === 'annotate-ellipse' || tool === 'annotate-cloud-rect' || tool === 'annotate-cloud-poly';
}

/** How many points finish a figure at once; the free cloud finishes on request from 3 points. */
export const figurePointsNeeded: Record<FigureTool, number> = {
  'annotate-arrow': 2,
  'annotate-ellipse': 2,
  'annotate-cloud-rect': 2,
  'annotate-cloud-poly': 3,
};

function baseRecord(mode: string, pageIndex: number, points: PagePoint[], label: string): AnnotationRecord {
  return { id: newAnnotationId(), mode, pageIndex, points, measurement: 0, label, color: defaultAnnotationColor, selected: false };
}

const copy = (p: PagePoint): PagePoint => ({ x: p.x, y: p.y });

/** The record a figure tool makes from its placed points; null while too few are placed. */
export function figureRecord(tool: FigureTool, points: readonly PagePoint[], pageIndex: number): AnnotationRecord | null {
  if (points.length < figurePointsNeeded[tool]) return null;
  const [a, b] = points;
  switch (tool) {
    case 'annotate-arrow':
      return baseRecord('arrow', pageIndex, [copy(a), copy(b)], '');
    case 'annotate-ellipse':
      return baseRecord('ellipse', pageIndex, [copy(a), copy(b)], '');
    case 'annotate-cloud-rect':
      return baseRecord('cloud', pageIndex, rectCorners(a, b), '');
    case 'annotate-cloud-poly':
      return baseRecord('cloud', pageIndex, points.map(copy), '');
  }
}

/** A text note at `anchor`; null for empty or blank text. */
export function textNoteRecord(text: string, anchor: PagePoint, pageIndex: number): AnnotationRecord | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  return { ...baseRecord('text', pageIndex, [copy(anchor)], trimmed), text: trimmed };
}
