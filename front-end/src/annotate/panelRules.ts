// What the annotations panel lists and offers for each record, and what its batch editor shows.
import { defaultAnnotationColor, type AnnotationRecord } from './annotationRecord';
import { figureColor } from './figureMarks';

export const strokeStyleChoices = [
  { value: 'solid', key: 'measure.props.strokeStyles.solid' },
  { value: 'dashed', key: 'measure.props.strokeStyles.dashed' },
  { value: 'dotted', key: 'measure.props.strokeStyles.dotted' },
  { value: 'dashdot', key: 'measure.props.strokeStyles.dashdot' },
] as const;

export const weightChoices = [
  { value: 1, key: 'measure.props.weights.thin' },
  { value: 2, key: 'measure.props.weights.medium' },
  { value: 3.5, key: 'measure.props.weights.thick' },
] as const;

const modeKeys: Record<string, string> = {
  line: 'measure.modeLine',
  polyline: 'measure.modePolyline',
  polygon: 'measure.modePolygon',
  cloud: 'measure.modeCloud',
  arrow: 'measure.modeArrow',
  ellipse: 'measure.modeEllipse',
  angle: 'measure.modeAngle',
  radius: 'measure.modeRadius',
  arc: 'measure.modeArc',
  circle: 'measure.modeCircle',
};

export function modeNameKey(mode: string): string {
  return modeKeys[mode] ?? 'measure.modeText';
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The row's name: the trimmed name, or the label when the name is empty. */
export function rowName(record: AnnotationRecord): string {
  return text(record.name).trim() || text(record.label);
}

/** The row's tooltip: the note, or the label when there is no note. */
export function rowTooltip(record: AnnotationRecord): string {
  return text(record.note) || text(record.label);
}

/** The row's swatch: the colour the figure is drawn in. */
export function swatchColor(record: AnnotationRecord): string {
  return figureColor(record);
}

export type PropertyField =
  | 'stroke'
  | 'weight'
  | 'arrowStart'
  | 'arrowEnd'
  | 'diameter'
  | 'markup'
  | 'hideSegments'
  | 'cloudBorder'
  | 'fill'
  | 'text'
  | 'applyScale';

/** The fields of the property editor beyond colour, name and note, which every record has. */
export function propertyFields(record: AnnotationRecord): Set<PropertyField> {
  const fields = new Set<PropertyField>();
  const mode = record.mode;
  if (mode !== 'text') fields.add('stroke').add('weight');
  if (mode === 'arrow') fields.add('arrowStart').add('arrowEnd');
  if (mode === 'radius') fields.add('diameter');
  if (mode === 'line' || mode === 'polyline' || mode === 'polygon') fields.add('markup');
  if ((mode === 'polyline' || mode === 'polygon') && record.markup !== true) fields.add('hideSegments');
  if (mode === 'polygon' || mode === 'ellipse' || mode === 'circle' || (mode === 'polyline' && record.closed === true)) fields.add('cloudBorder');
  if (mode === 'cloud' || mode === 'ellipse' || mode === 'circle') fields.add('fill');
  if (mode === 'text') fields.add('text');
  if (['line', 'polyline', 'polygon', 'radius', 'arc', 'circle'].includes(mode)) fields.add('applyScale');
  return fields;
}

export const shownStrokeStyle = (record: AnnotationRecord): string => text(record.strokeStyle) || 'solid';
export const shownWeight = (record: AnnotationRecord): number => (typeof record.strokeWidth === 'number' ? record.strokeWidth : 2);
export const shownArrowStart = (record: AnnotationRecord): boolean =>
  typeof record.arrowStart === 'boolean' ? record.arrowStart : record.doubleArrow === true;
export const shownArrowEnd = (record: AnnotationRecord): boolean => record.arrowEnd !== false;

export interface BatchValues {
  color: string;
  name: string;
  note: string;
  strokeStyle: string;
  strokeWidth: number;
  /** Style and weight are offered when some selected record is not a text note. */
  offersStroke: boolean;
}

function shared<T>(records: readonly AnnotationRecord[], value: (r: AnnotationRecord) => T, otherwise: T): T {
  if (records.length === 0) return otherwise;
  const first = value(records[0]);
  return records.every((r) => value(r) === first) ? first : otherwise;
}

/** What the batch editor shows: the value all selected records share, else the empty or first choice. */
export function batchValues(records: readonly AnnotationRecord[]): BatchValues {
  return {
    color: shared(records, (r) => text(r.color).toLowerCase() || null, null) ?? defaultAnnotationColor,
    name: shared(records, (r) => text(r.name), ''),
    note: shared(records, (r) => text(r.note), ''),
    strokeStyle: shared(records, shownStrokeStyle, 'solid'),
    strokeWidth: shared(records, shownWeight, 2),
    offersStroke: records.some((r) => r.mode !== 'text'),
  };
}

/**
 * The open row after the selection changed: several selected sheet records close every editor, a
 * single selected record opens its row, and no selection leaves the row as it was.
 */
export function openRowAfterSelection(open: string | null, selectedId: string | null, selectedOnSheet: number): string | null {
  if (selectedOnSheet > 1) return null;
  return selectedId ?? open;
}

/** Rows the list makes at first and adds at a time: a sheet may list thousands, most never scrolled to. */
export const rowBatch = 100;
/** CSS pixels each row not made yet stands in for: a closed row and its gap. */
export const rowStandIn = 26;

/** How many rows to make: `limit`, or through the open row when it lies further down; at most all. */
export function rowsToMake(limit: number, openIndex: number, total: number): number {
  return Math.min(total, Math.max(limit, openIndex + 1));
}

/** The new row limit when the list's visible bottom lies `into` CSS pixels inside the stand-in for rows not made. */
export function limitAfterScroll(made: number, into: number): number | null {
  return into > 0 ? made + Math.ceil(into / rowStandIn) + rowBatch : null;
}
