// What the annotation layer draws for one record: hit area, selection highlight, strokes, arrow
// heads, handles and labels, all in page units at mark scale g (CSS pixels per page unit).
import { arcThrough } from '../measure/measureMath';
import type { AnnotationRecord, PagePoint } from './annotationRecord';
import { cloudPath, ellipseCloudPath } from './cloudPath';
import { angleArcPath, arrowHead, arrowHeads, dashesFor, figureColor, labelAnchor, pulledBack, tintOf, tooltipOf } from './figureMarks';

/** Sizes in CSS pixels; each is drawn divided by g so it keeps its size on screen. */
export const layerSizes = {
  lineWidth: 1.8,
  outlineWidth: 1.5,
  hitWidth: 10,
  highlightWidth: 5,
  handleRadius: 3,
  selectedHandleRadius: 5,
  handleStroke: 1,
  labelLift: 4,
  perimeterOffset: 14,
  cloudArc: 7,
  headLength: 12,
  headHalfWidth: 6,
  angleArcRadius: 26,
  angleLabelDistance: 42,
} as const;

const highlightColor = '#f59e0b';
const handleStrokeColor = '#0f172a';
const transparentFill = 'rgba(0, 0, 0, 0)';
const radiusCircleOpacity = 0.7;

export interface Stroke {
  d: string;
  width: number;
  dashes: string;
  opacity?: number;
}

export interface Label {
  x: number;
  y: number;
  text: string;
  size: number;
  weight: number;
  fill: string;
  halo: number;
  /** Vertically centred on its point rather than standing on it. */
  centred?: boolean;
}

export interface Handle {
  x: number;
  y: number;
  r: number;
  fill: string;
  index: number;
}

export interface TextNote {
  x: number;
  y: number;
  lines: string[];
  size: number;
  halo: number;
  fill: string;
}

export interface LayerFigure {
  id: string;
  tooltip: string;
  selected: boolean;
  color: string;
  /** The invisible area that catches the pointer, with the fill that makes its inside clickable. */
  hit: { d: string; fill: string } | null;
  highlight: string | null;
  strokes: Stroke[];
  heads: string[];
  handles: Handle[];
  /** The handles of an unselected record as one path of discs: they take no presses. */
  handleDots: string | null;
  labels: Label[];
  note: TextNote | null;
}

const pathThrough = (points: readonly PagePoint[], closed: boolean): string =>
  points.length === 0 ? '' : points.map((p, i) => `${i === 0 ? 'M' : 'L'}${p.x},${p.y}`).join(' ') + (closed ? ' Z' : '');

const ellipsePath = (cx: number, cy: number, rx: number, ry: number): string => {
  const a = Math.abs(rx);
  const b = Math.abs(ry);
  return `M${cx - a},${cy} A${a},${b} 0 1 0 ${cx + a},${cy} A${a},${b} 0 1 0 ${cx - a},${cy} Z`;
};

const trianglePath = (corners: readonly PagePoint[]): string => pathThrough(corners, true);

const midpoint = (a: PagePoint, b: PagePoint): PagePoint => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

function unit(from: PagePoint, to: PagePoint): PagePoint {
  const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
  return { x: (to.x - from.x) / length, y: (to.y - from.y) / length };
}

/** The bounding-box ellipse of an "ellipse" record: centre and radii. */
function boxEllipse(points: readonly PagePoint[]): [number, number, number, number] {
  const [a, b = a] = points;
  return [(a.x + b.x) / 2, (a.y + b.y) / 2, Math.abs(b.x - a.x) / 2, Math.abs(b.y - a.y) / 2];
}

interface Drawn {
  g: number;
  selected: boolean;
  interactive: boolean;
  figure: LayerFigure;
}

/** Records are never changed in place, so a figure drawn for one stays right while its inputs do. */
const drawnFigures = new WeakMap<AnnotationRecord, Drawn>();

/** `layerFigure`, reusing the figure drawn for the same record with the same inputs. */
export function cachedLayerFigure(record: AnnotationRecord, g: number, selected: boolean, interactive: boolean): LayerFigure {
  const drawn = drawnFigures.get(record);
  if (drawn && drawn.g === g && drawn.selected === selected && drawn.interactive === interactive) return drawn.figure;
  const figure = layerFigure(record, g, selected, interactive);
  drawnFigures.set(record, { g, selected, interactive, figure });
  return figure;
}

/** Everything the layer draws for `record`. */
export function layerFigure(record: AnnotationRecord, g: number, selected: boolean, interactive: boolean): LayerFigure {
  const px = (n: number) => n / g;
  const color = figureColor(record);
  const tint = tintOf(color);
  const dashes = dashesFor(record.strokeStyle, g).join(' ');
  const width = (fallback: number) => (typeof record.strokeWidth === 'number' && record.strokeWidth > 0 ? record.strokeWidth : fallback) / g;
  const line = width(layerSizes.lineWidth);
  const outline = width(layerSizes.outlineWidth);
  const cloudSize = px(layerSizes.cloudArc);
  const points = record.points;
  const closed = record.closed === true;
  const insideFill = record.filled === true ? tint : transparentFill;

  const figure: LayerFigure = {
    id: record.id,
    tooltip: tooltipOf(record),
    selected,
    color,
    hit: null,
    highlight: null,
    strokes: [],
    heads: [],
    handles: [],
    handleDots: null,
    labels: [],
    note: null,
  };
  const stroke = (d: string, w: number, dashed: boolean, opacity?: number) =>
    figure.strokes.push(opacity === undefined ? { d, width: w, dashes: dashed ? dashes : '' } : { d, width: w, dashes: dashed ? dashes : '', opacity });

  switch (record.mode) {
    case 'polygon': {
      const ring = pathThrough(points, true);
      const drawn = record.cloud === true ? cloudPath(points, cloudSize) : ring;
      figure.hit = { d: ring, fill: tint };
      stroke(drawn, outline, record.cloud !== true);
      figure.highlight = drawn;
      break;
    }
    case 'polyline': {
      const path = pathThrough(points, closed);
      const clouded = record.cloud === true && closed;
      const drawn = clouded ? cloudPath(points, cloudSize) : path;
      figure.hit = { d: path, fill: 'none' };
      stroke(drawn, line, !clouded);
      figure.highlight = drawn;
      break;
    }
    case 'line': {
      if (points.length === 0) break;
      const path = pathThrough([points[0], points[1] ?? points[0]], false);
      figure.hit = { d: path, fill: 'none' };
      stroke(path, line, true);
      figure.highlight = path;
      break;
    }
    case 'cloud': {
      const drawn = cloudPath(points, cloudSize);
      figure.hit = { d: pathThrough(points, true), fill: insideFill };
      stroke(drawn, outline, true);
      figure.highlight = drawn;
      break;
    }
    case 'arrow': {
      if (points.length < 2) break;
      const [t, h] = points;
      const heads = arrowHeads(record);
      const shaftEnd = heads.end ? pulledBack(h, t, px(layerSizes.headLength)) : h;
      const shaftStart = heads.start ? pulledBack(t, h, px(layerSizes.headLength)) : t;
      figure.hit = { d: pathThrough([t, h], false), fill: 'none' };
      stroke(pathThrough([shaftStart, shaftEnd], false), line, true);
      if (heads.end) figure.heads.push(trianglePath(arrowHead(t, h, px(layerSizes.headLength), px(layerSizes.headHalfWidth))));
      if (heads.start) figure.heads.push(trianglePath(arrowHead(h, t, px(layerSizes.headLength), px(layerSizes.headHalfWidth))));
      figure.highlight = pathThrough([t, h], false);
      break;
    }
    case 'ellipse': {
      if (points.length === 0) break;
      const [cx, cy, rx, ry] = boxEllipse(points);
      const plain = ellipsePath(cx, cy, rx, ry);
      const drawn = record.cloud === true ? ellipseCloudPath(cx, cy, rx, ry, cloudSize) : plain;
      figure.hit = { d: plain, fill: insideFill };
      stroke(drawn, outline, record.cloud !== true);
      figure.highlight = drawn;
      break;
    }
    case 'circle': {
      if (points.length < 2) break;
      const [c, edge] = points;
      const r = Math.hypot(edge.x - c.x, edge.y - c.y);
      const plain = ellipsePath(c.x, c.y, r, r);
      figure.hit = { d: plain, fill: insideFill };
      stroke(record.cloud === true ? ellipseCloudPath(c.x, c.y, r, r, cloudSize) : plain, outline, record.cloud !== true);
      break;
    }
    case 'arc': {
      if (points.length < 3) break;
      const path = arcThrough(points[0], points[1], points[2])?.path ?? pathThrough(points.slice(0, 3), false);
      figure.hit = { d: path, fill: 'none' };
      stroke(path, line, true);
      break;
    }
    case 'radius': {
      if (points.length < 2) break;
      const [c, edge] = points;
      const start = record.diameter === true ? { x: 2 * c.x - edge.x, y: 2 * c.y - edge.y } : c;
      const r = Math.hypot(edge.x - c.x, edge.y - c.y);
      const spoke = pathThrough([start, edge], false);
      figure.hit = { d: spoke, fill: 'none' };
      stroke(ellipsePath(c.x, c.y, r, r), outline, true, radiusCircleOpacity);
      stroke(spoke, line, false);
      break;
    }
    case 'angle': {
      if (points.length < 3) break;
      const arms = pathThrough(points.slice(0, 3), false);
      figure.hit = { d: arms, fill: 'none' };
      stroke(arms, line, true);
      stroke(angleArcPath(points[0], points[1], points[2], px(layerSizes.angleArcRadius)), line, false);
      figure.highlight = arms;
      break;
    }
    case 'text': {
      if (points.length === 0) break;
      const anchor = labelAnchor(record, g);
      const text = record.text ?? record.label ?? '';
      figure.note = { x: anchor.x, y: anchor.y, lines: text.split('\n'), size: px(14), halo: px(3), fill: color };
      break;
    }
  }
  if (!selected || record.mode === 'text') figure.highlight = null;
  // Read-only, an invisible hit area only costs nodes; a tinted inside still shows.
  if (!interactive && (figure.hit?.fill === 'none' || figure.hit?.fill === transparentFill)) figure.hit = null;
  if (interactive) figure.handles = handlesOf(record, g, selected, color);
  if (!selected && figure.handles.length > 0) figure.handleDots = figure.handles.map(discPath).join(' ');
  if (record.markup !== true) figure.labels = labelsOf(record, g);
  return figure;
}

function handlesOf(record: AnnotationRecord, g: number, selected: boolean, color: string): Handle[] {
  const r = (selected ? layerSizes.selectedHandleRadius : layerSizes.handleRadius) / g;
  if (record.mode === 'text') {
    if (!selected || record.points.length === 0) return [];
    const anchor = labelAnchor(record, g);
    return [{ x: anchor.x, y: anchor.y, r, fill: color, index: 0 }];
  }
  return record.points.map((p, index) => ({ x: p.x, y: p.y, r, fill: selected ? color : '#ffffff', index }));
}

const discPath = ({ x, y, r }: Handle): string => `M${x - r},${y} a${r},${r} 0 1 0 ${2 * r},0 a${r},${r} 0 1 0 ${-2 * r},0 Z`;

const mainLabel = (at: PagePoint, text: string, g: number, centred = false): Label => ({
  x: at.x,
  y: at.y,
  text,
  size: 12 / g,
  weight: 600,
  fill: '#0f172a',
  halo: 3.5 / g,
  ...(centred ? { centred } : {}),
});

function labelsOf(record: AnnotationRecord, g: number): Label[] {
  const points = record.points;
  const label = typeof record.label === 'string' ? record.label : '';
  const lift = layerSizes.labelLift / g;
  const lifted = (p: PagePoint): PagePoint => ({ x: p.x, y: p.y - lift });
  const perimeterLine = (at: PagePoint): Label[] =>
    typeof record.perimeterLabel === 'string' && record.perimeterLabel !== ''
      ? [{ x: at.x, y: at.y + layerSizes.perimeterOffset / g, text: `P = ${record.perimeterLabel}`, size: 10 / g, weight: 400, fill: '#334155', halo: 3 / g }]
      : [];
  const labels: Label[] = [];
  switch (record.mode) {
    case 'line':
      if (points.length >= 2) labels.push(mainLabel(lifted(midpoint(points[0], points[1])), label, g));
      break;
    case 'polyline':
    case 'polygon': {
      if (points.length === 0) break;
      const ring = record.mode === 'polygon' || record.closed === true;
      if (Array.isArray(record.segmentLabels) && record.hideSegments !== true) {
        record.segmentLabels.forEach((text, i) => {
          const next = i + 1 < points.length ? points[i + 1] : ring && points.length > 1 ? points[0] : null;
          if (i >= points.length || next === null || typeof text !== 'string') return;
          const at = lifted(midpoint(points[i], next));
          labels.push({ x: at.x, y: at.y, text, size: 10 / g, weight: 400, fill: '#1e3a8a', halo: 2.5 / g });
        });
      }
      const anchor = labelAnchor(record, g);
      if (record.mode === 'polyline') labels.push(mainLabel(anchor, `D = ${label}`, g));
      else labels.push(mainLabel(anchor, `A = ${label}`, g), ...perimeterLine(anchor));
      break;
    }
    case 'angle': {
      if (points.length < 3) break;
      const [a, v, c] = points;
      const ua = unit(v, a);
      const uc = unit(v, c);
      const bisector = unit({ x: 0, y: 0 }, { x: ua.x + uc.x, y: ua.y + uc.y });
      const distance = layerSizes.angleLabelDistance / g;
      labels.push(mainLabel({ x: v.x + bisector.x * distance, y: v.y + bisector.y * distance }, label, g, true));
      break;
    }
    case 'radius':
      if (points.length >= 2) labels.push(mainLabel(lifted(midpoint(points[0], points[1])), label, g));
      break;
    case 'arc':
      if (points.length >= 3) labels.push(mainLabel(lifted(points[1]), label, g));
      break;
    case 'circle':
      if (points.length >= 2) labels.push(mainLabel(points[0], `A = ${label}`, g), ...perimeterLine(points[0]));
      break;
  }
  return labels;
}
