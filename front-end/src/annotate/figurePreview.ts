// The live previews of the figure tools while their points are being placed (sizes in CSS pixels, drawn divided by q).
import { rectCorners } from '../measure/measureMath';
import type { PagePoint } from './annotationRecord';
import { cloudPath } from './cloudPath';
import { arrowHead } from './figureMarks';

const cloudArc = 7;
const headLength = 12;
const headHalfWidth = 6;

export interface FigurePreview {
  cloud: string | null;
  arrow: { shaft: string; head: string } | null;
  ellipse: { cx: number; cy: number; rx: number; ry: number } | null;
}

const noPreview: FigurePreview = { cloud: null, arrow: null, ellipse: null };

/** What to draw for `tool` with the placed points and the point under the pointer, if any. */
export function figurePreview(tool: string, placed: readonly PagePoint[], shown: PagePoint | null, q: number): FigurePreview {
  if (tool === 'annotate-cloud-rect' || tool === 'annotate-cloud-poly') {
    const outline =
      tool === 'annotate-cloud-rect' && placed.length === 1 && shown
        ? rectCorners(placed[0], shown)
        : shown
          ? [...placed, shown]
          : [...placed];
    return { ...noPreview, cloud: outline.length >= 2 ? cloudPath(outline, cloudArc / q) : null };
  }
  if (placed.length !== 1 || !shown) return noPreview;
  const [a] = placed;
  if (tool === 'annotate-arrow') {
    const head = arrowHead(a, shown, headLength / q, headHalfWidth / q);
    return {
      ...noPreview,
      arrow: { shaft: `M${a.x},${a.y} L${shown.x},${shown.y}`, head: `M${head[0].x},${head[0].y} L${head[1].x},${head[1].y} L${head[2].x},${head[2].y} Z` },
    };
  }
  if (tool === 'annotate-ellipse') {
    return {
      ...noPreview,
      ellipse: { cx: (a.x + shown.x) / 2, cy: (a.y + shown.y) / 2, rx: Math.abs(shown.x - a.x) / 2, ry: Math.abs(shown.y - a.y) / 2 },
    };
  }
  return noPreview;
}
