// Lengths, areas and angles of page-unit figures, and their labels in the display unit.
import type { DisplayUnit } from './calibrationStore';

export interface Point {
  x: number;
  y: number;
}

/** Vectors shorter than this have no direction. */
const degenerateLength = 1e-9;
/** Below this the three points of an arc lie on one line. */
const collinearDeterminant = 1e-9;

export function distance(a: Point, b: Point): number {
  return Math.hypot(b.x - a.x, b.y - a.y);
}

export function polylineLength(points: readonly Point[]): number {
  let total = 0;
  for (let i = 1; i < points.length; i++) total += distance(points[i - 1], points[i]);
  return total;
}

export function polygonPerimeter(points: readonly Point[]): number {
  if (points.length < 3) return 0;
  return polylineLength(points) + distance(points[points.length - 1], points[0]);
}

/** Shoelace area, whatever the orientation. */
export function polygonArea(points: readonly Point[]): number {
  if (points.length < 3) return 0;
  let twice = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    twice += a.x * b.y - b.x * a.y;
  }
  return Math.abs(twice) / 2;
}

/** The angle at `vertex` between the arms to a and c, 0 to 180 degrees. */
export function angleAt(a: Point, vertex: Point, c: Point): number {
  const ux = a.x - vertex.x;
  const uy = a.y - vertex.y;
  const vx = c.x - vertex.x;
  const vy = c.y - vertex.y;
  const lu = Math.hypot(ux, uy);
  const lv = Math.hypot(vx, vy);
  if (lu < degenerateLength || lv < degenerateLength) return 0;
  const cos = Math.min(1, Math.max(-1, (ux * vx + uy * vy) / (lu * lv)));
  return (Math.acos(cos) * 180) / Math.PI;
}

export interface Arc {
  cx: number;
  cy: number;
  radius: number;
  /** In page units. */
  length: number;
  /** An SVG path of straight segments from a through b to c. */
  path: string;
}

function turn(angle: number): number {
  const full = 2 * Math.PI;
  return ((angle % full) + full) % full;
}

/** The circle through three points and its arc from a to c passing b; null for collinear points. */
export function arcThrough(a: Point, b: Point, c: Point): Arc | null {
  const d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (Math.abs(d) < collinearDeterminant) return null;
  const a2 = a.x * a.x + a.y * a.y;
  const b2 = b.x * b.x + b.y * b.y;
  const c2 = c.x * c.x + c.y * c.y;
  const cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  const cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  const radius = distance(a, { x: cx, y: cy });
  const ta = Math.atan2(a.y - cy, a.x - cx);
  const w = turn(Math.atan2(c.y - cy, c.x - cx) - ta);
  const forwards = turn(Math.atan2(b.y - cy, b.x - cx) - ta) <= w;
  const sweep = forwards ? w : 2 * Math.PI - w;
  const n = Math.max(8, Math.round((sweep / Math.PI) * 32));
  const steps = [`M${a.x},${a.y}`];
  for (let i = 1; i <= n; i++) {
    const t = ta + (forwards ? 1 : -1) * ((sweep * i) / n);
    steps.push(`L${cx + radius * Math.cos(t)},${cy + radius * Math.sin(t)}`);
  }
  return { cx, cy, radius, length: radius * sweep, path: steps.join(' ') };
}

export function rectCorners(a: Point, b: Point): Point[] {
  return [
    { x: a.x, y: a.y },
    { x: b.x, y: a.y },
    { x: b.x, y: b.y },
    { x: a.x, y: b.y },
  ];
}

export function clampDecimals(n: unknown): number {
  if (typeof n !== 'number' || !Number.isFinite(n)) return 2;
  return Math.min(4, Math.max(0, Math.round(n)));
}

/** From here on `toFixed` writes an exponent. */
const exponentFrom = 1e21;

function fixed(value: number, decimals: number): string | null {
  if (!Number.isFinite(value)) return null;
  const d = clampDecimals(decimals);
  if (Math.abs(value) < exponentFrom) return value.toFixed(d);
  return value.toLocaleString('en-US', { useGrouping: false, minimumFractionDigits: d, maximumFractionDigits: d });
}

const lengthDivisor: Record<DisplayUnit, number> = { mm: 1, cm: 10, m: 1000 };
const areaDivisor: Record<DisplayUnit, number> = { mm: 1, cm: 100, m: 1e6 };

/** A length in millimetres in the display unit, such as "2.50 m"; "—" when it is not a number. */
export function formatLength(mm: number, unit: DisplayUnit, decimals: number): string {
  const text = fixed(mm / lengthDivisor[unit], decimals);
  return text === null ? '—' : `${text} ${unit}`;
}

export function formatArea(mm2: number, unit: DisplayUnit, decimals: number): string {
  const text = fixed(mm2 / areaDivisor[unit], decimals);
  return text === null ? '—' : `${text} ${unit}²`;
}

export function formatAngle(degrees: number, decimals: number): string {
  const text = fixed(degrees, decimals);
  return text === null ? '—' : `${text}°`;
}

export function formatRadius(mm: number, diameter: boolean, unit: DisplayUnit, decimals: number): string {
  return diameter ? `Ø = ${formatLength(2 * mm, unit, decimals)}` : `R = ${formatLength(mm, unit, decimals)}`;
}

export interface Measured {
  measurement: number;
  label: string;
  segmentLabels: string[];
  perimeterLabel?: string;
}

const pointsNeeded: Record<string, number> = { radius: 2, line: 2, arc: 3, polyline: 2, angle: 3, circle: 2, polygon: 3 };

function sides(points: readonly Point[], closed: boolean): number[] {
  const lengths: number[] = [];
  for (let i = 1; i < points.length; i++) lengths.push(distance(points[i - 1], points[i]));
  if (closed) lengths.push(distance(points[points.length - 1], points[0]));
  return lengths;
}

/** An annotation's measurement and labels from its mode and points, at f millimetres per page unit. */
export function measureAnnotation(
  mode: string,
  points: readonly Point[],
  closed: boolean,
  f: number,
  unit: DisplayUnit,
  decimals: number,
  options: { diameter?: boolean } = {},
): Measured | null {
  const needed = pointsNeeded[mode];
  if (needed === undefined || points.length < needed) return null;
  const length = (mm: number) => formatLength(mm, unit, decimals);
  const [p0, p1, p2] = points;
  switch (mode) {
    case 'radius': {
      const r = distance(p0, p1) * f;
      return { measurement: r, label: formatRadius(r, options.diameter === true, unit, decimals), segmentLabels: [] };
    }
    case 'line': {
      const label = length(distance(p0, p1) * f);
      return { measurement: distance(p0, p1) * f, label, segmentLabels: [label] };
    }
    case 'arc': {
      const arc = arcThrough(p0, p1, p2);
      const mm = (arc ? arc.length : distance(p0, p1) + distance(p1, p2)) * f;
      return { measurement: mm, label: length(mm), segmentLabels: [] };
    }
    case 'polyline': {
      const ring = closed && points.length >= 3;
      const mm = (ring ? polygonPerimeter(points) : polylineLength(points)) * f;
      return { measurement: mm, label: length(mm), segmentLabels: sides(points, ring).map((s) => length(s * f)) };
    }
    case 'angle': {
      const degrees = angleAt(p0, p1, p2);
      return { measurement: degrees, label: formatAngle(degrees, decimals), segmentLabels: [] };
    }
    case 'circle': {
      const r = distance(p0, p1) * f;
      const area = Math.PI * r * r;
      return { measurement: area, label: formatArea(area, unit, decimals), segmentLabels: [], perimeterLabel: length(2 * Math.PI * r) };
    }
    default: {
      const area = polygonArea(points) * f * f;
      return {
        measurement: area,
        label: formatArea(area, unit, decimals),
        segmentLabels: sides(points, true).map((s) => length(s * f)),
        perimeterLabel: length(polygonPerimeter(points) * f),
      };
    }
  }
}
