// Revision-cloud outlines: a chain of half-circle arcs along a closed outline, bulging outwards.
import type { PagePoint } from './annotationRecord';

/** The smallest arc size and radius taken, so degenerate input still gives finite arcs. */
const minimumSize = 1e-4;
/** Sides shorter than this carry no arcs. */
const minimumSide = 1e-6;
/** Arcs of one cloud at most: a cloud drawn at deep zoom enlarges its arcs instead of multiplying them. */
export const maximumCloudArcs = 2000;
/** The fewest points an ellipse cloud is built from. */
const minimumEllipseArcs = 8;

/** The arc size for an outline of `perimeter`, enlarged when it would give more arcs than the cap. */
function cappedSize(perimeter: number, size: number): number {
  const wanted = Math.max(size, minimumSize);
  return perimeter / (2 * wanted) > maximumCloudArcs ? perimeter / (2 * maximumCloudArcs) : wanted;
}

function outlineLength(points: readonly PagePoint[]): number {
  let total = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    total += Math.hypot(b.x - a.x, b.y - a.y);
  }
  return total;
}

/** SVG path data of a cloud through the closed outline `points`, arcs about 2 × `size` long. */
export function cloudPath(points: readonly PagePoint[], size: number): string {
  if (points.length < 2) return '';
  const arcSize = cappedSize(outlineLength(points), size);
  let twiceArea = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    twiceArea += a.x * b.y - b.x * a.y;
  }
  const sweep = twiceArea > 0 ? 1 : 0;
  const parts = [`M${points[0].x},${points[0].y}`];
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    const length = Math.hypot(b.x - a.x, b.y - a.y);
    if (length < minimumSide) continue;
    const n = Math.max(1, Math.round(length / (2 * arcSize)));
    const radius = Math.max(length / n / 2, minimumSize);
    for (let step = 1; step <= n; step++) {
      const x = a.x + ((b.x - a.x) * step) / n;
      const y = a.y + ((b.y - a.y) * step) / n;
      parts.push(`A${radius},${radius} 0 0 ${sweep} ${x},${y}`);
    }
  }
  parts.push('Z');
  return parts.join(' ');
}

/** A cloud around the ellipse centred at (cx, cy) with radii rx and ry. */
export function ellipseCloudPath(cx: number, cy: number, rx: number, ry: number, size: number): string {
  const a = Math.abs(rx);
  const b = Math.abs(ry);
  if (a < minimumSize || b < minimumSize) return '';
  const h = ((a - b) / (a + b)) ** 2;
  const circumference = Math.PI * (a + b) * (1 + (3 * h) / (10 + Math.sqrt(4 - 3 * h)));
  const arcSize = cappedSize(circumference, size);
  const n = Math.max(minimumEllipseArcs, Math.round(circumference / (2 * arcSize)));
  const points: PagePoint[] = [];
  for (let i = 0; i < n; i++) {
    const t = (2 * Math.PI * i) / n;
    points.push({ x: cx + a * Math.cos(t), y: cy + b * Math.sin(t) });
  }
  return cloudPath(points, arcSize);
}
