// The small geometry and style rules every annotation figure is drawn with.
import { defaultAnnotationColor, type AnnotationRecord, type PagePoint } from './annotationRecord';

/** Turns below this are drawn as no angle mark. */
const minimumTurn = 1e-6;
const tintOpacity = 0.12;
const defaultTint = `rgba(220, 38, 38, ${tintOpacity})`;

/** The triangle of an arrow head of length `length` and half-width `halfWidth` with its tip at `head`. */
export function arrowHead(tail: PagePoint, head: PagePoint, length: number, halfWidth: number): [PagePoint, PagePoint, PagePoint] {
  const span = Math.hypot(head.x - tail.x, head.y - tail.y) || 1;
  const dx = (head.x - tail.x) / span;
  const dy = (head.y - tail.y) / span;
  const base = { x: head.x - length * dx, y: head.y - length * dy };
  return [
    { x: head.x, y: head.y },
    { x: base.x - halfWidth * dy, y: base.y + halfWidth * dx },
    { x: base.x + halfWidth * dy, y: base.y - halfWidth * dx },
  ];
}

/** `to` moved `by` towards `from` (unchanged when the two coincide). */
export function pulledBack(to: PagePoint, from: PagePoint, by: number): PagePoint {
  const span = Math.hypot(to.x - from.x, to.y - from.y);
  if (span === 0) return { x: to.x, y: to.y };
  return { x: to.x + ((from.x - to.x) / span) * by, y: to.y + ((from.y - to.y) / span) * by };
}

/** SVG path data of the smaller arc of radius r about v from the arm towards a to the arm towards c. */
export function angleArcPath(a: PagePoint, v: PagePoint, c: PagePoint, r: number): string {
  const b = Math.atan2(a.y - v.y, a.x - v.x);
  let k = Math.atan2(c.y - v.y, c.x - v.x) - b;
  while (k <= -Math.PI) k += 2 * Math.PI;
  while (k > Math.PI) k -= 2 * Math.PI;
  if (Math.abs(k) < minimumTurn || !(r > 0)) return '';
  const start = `${v.x + r * Math.cos(b)},${v.y + r * Math.sin(b)}`;
  const end = `${v.x + r * Math.cos(b + k)},${v.y + r * Math.sin(b + k)}`;
  return `M${start} A${r},${r} 0 0 ${k > 0 ? 1 : 0} ${end}`;
}

/** Whether the view accepts `color` as a CSS colour; outside a browser only hexadecimal colours pass. */
function cssAcceptsColor(color: string): boolean {
  if (typeof CSS !== 'undefined' && typeof CSS.supports === 'function') return CSS.supports('color', color);
  return /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(color);
}

/** The record's colour, or the default red when it has none or the view refuses it. */
export function figureColor(record: Pick<AnnotationRecord, 'color'>, accepts: (color: string) => boolean = cssAcceptsColor): string {
  const color = typeof record.color === 'string' ? record.color.trim() : '';
  return color !== '' && accepts(color) ? color : defaultAnnotationColor;
}

/** The colour at 12 % opacity, from a "#rgb" or "#rrggbb" colour; the default red's tint otherwise. */
export function tintOf(color: string): string {
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(color);
  const long = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  const digits = short ? short.slice(1).map((d) => d + d) : long ? long.slice(1) : null;
  if (!digits) return defaultTint;
  const [r, g, b] = digits.map((d) => parseInt(d, 16));
  return `rgba(${r}, ${g}, ${b}, ${tintOpacity})`;
}

const dashPatterns: Record<string, number[]> = {
  dashed: [6, 4],
  dotted: [1, 3],
  dashdot: [6, 3, 1, 3],
};

/** The dash lengths of a stroke style at mark scale g; none for solid or an unknown style. */
export function dashesFor(style: string | null | undefined, g: number): number[] {
  return (dashPatterns[style ?? ''] ?? []).map((length) => length / g);
}

/** The heads an arrow carries: the end head unless turned off, the start head when asked for. */
export function arrowHeads(record: Pick<AnnotationRecord, 'arrowStart' | 'arrowEnd' | 'doubleArrow'>): { start: boolean; end: boolean } {
  const start = typeof record.arrowStart === 'boolean' ? record.arrowStart : record.doubleArrow === true;
  return { start, end: record.arrowEnd !== false };
}

/** The lines the record's tooltip shows. */
export function tooltipOf(record: AnnotationRecord): string {
  const lines = [record.name, record.mode === 'text' ? null : record.label, record.note].filter(
    (line): line is string => typeof line === 'string' && line !== '',
  );
  if (lines.length > 0) return lines.join('\n');
  return record.label || record.id;
}

/** Screen pixels a label of a mode without a centre sits beside its last point. */
const labelOffset = 8;

/** Where a record's main label sits (page units), at mark scale g. */
export function labelAnchor(record: AnnotationRecord, g: number): PagePoint {
  const points = record.points;
  if (points.length === 0) return { x: 0, y: 0 };
  if (record.mode === 'polygon' || record.mode === 'polyline') {
    const sum = points.reduce((acc, p) => ({ x: acc.x + p.x, y: acc.y + p.y }), { x: 0, y: 0 });
    return { x: sum.x / points.length, y: sum.y / points.length };
  }
  const last = points[points.length - 1];
  return { x: last.x + labelOffset / g, y: last.y - labelOffset / g };
}

/**
 * The scale of marks, screen pixels per page unit from the zoom percent, so marks keep their screen
 * size at every zoom, 0.5 % included; 1 for a zoom that is not a positive number.
 */
export function markScale(zoom: number): number {
  return Number.isFinite(zoom) && zoom > 0 ? zoom / 100 : 1;
}
