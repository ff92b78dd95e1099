// The snap search run at every pointer move of the drawing tools and while a vertex is dragged.
import type { Point } from './measureMath';
import type { SnapIndex } from './snapIndex';

/** The reach of snapping on screen, in CSS pixels. */
export const snapRadiusCss = 5;

export interface SnapTarget {
  point: Point;
  /** Its place among the points of the figure in progress, or -1 for the sheet and annotations. */
  position: number;
}

export interface SnapSources {
  /** CSS pixels per page unit of the view. */
  cssPerUnit: number;
  index: SnapIndex | null;
  /** The points of every annotation of the shown sheet, hidden ones too. */
  annotations: readonly { id: string; points: readonly Point[] }[];
}

function reach(cssPerUnit: number): number {
  return cssPerUnit > 0 ? snapRadiusCss / cssPerUnit : 0;
}

/**
 * Placed points, then the sheet's index, then the annotations' vertices: each candidate within the
 * shrinking radius (ties included) replaces the result, so an annotation's vertex wins over a
 * coinciding sheet point, and a sheet point over a coinciding placed point.
 */
export function findSnapTarget(p: Point, placed: readonly Point[], sources: SnapSources): SnapTarget | null {
  let radius = reach(sources.cssPerUnit);
  if (!(radius > 0)) return null;
  let result: SnapTarget | null = null;
  const consider = (q: Point, position: number) => {
    const d = Math.hypot(q.x - p.x, q.y - p.y);
    if (d <= radius) {
      result = { point: { x: q.x, y: q.y }, position };
      radius = d;
    }
  };
  placed.forEach((q, i) => consider(q, i));
  const hit = sources.index?.query(p, radius);
  if (hit) {
    result = { point: { ...hit.point }, position: -1 };
    radius = hit.distance;
  }
  for (const annotation of sources.annotations) for (const q of annotation.points) consider(q, -1);
  return result;
}

/** The snap of a dragged vertex: the sheet's index, then every other annotation vertex. */
export function findVertexSnapTarget(p: Point, id: string, vertex: number, sources: SnapSources): Point | null {
  let radius = reach(sources.cssPerUnit);
  if (!(radius > 0)) return null;
  let result: Point | null = null;
  const hit = sources.index?.query(p, radius);
  if (hit) {
    result = { ...hit.point };
    radius = hit.distance;
  }
  for (const annotation of sources.annotations) {
    annotation.points.forEach((q, i) => {
      if (annotation.id === id && i === vertex) return;
      const d = Math.hypot(q.x - p.x, q.y - p.y);
      if (d <= radius) {
        result = { x: q.x, y: q.y };
        radius = d;
      }
    });
  }
  return result;
}
