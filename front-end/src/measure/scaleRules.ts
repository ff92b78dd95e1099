// Which scale a sheet is measured at, and how the status bar names it.
import type { ScaleFactorInfo } from '../services/ipc/records';
import type { PageCalibration, PaperUnit } from './calibrationStore';

/** Millimetres per page unit (1/96 inch) at full size. */
export const fullSizeMmPerUnit = 25.4 / 96;
/** The scale a sheet without one of its own is taken at. */
export const defaultDenominator = 100;
/** A plot scale this close to 1 means the sheet was plotted without a scale. */
const unscaledTolerance = 1e-6;
/** The back-end reads plot scales above this as 1/s (enlargements are stored as their inverse). */
const invertedScaleAbove = 10;

export const statusBarPresets = [1, 5, 10, 20, 50, 100, 200, 500, 1000, 2000];
export const dialogPresets = [1, 5, 10, 20, 50, 100, 200, 500, 1000];

/** The sheet's effective plot scale s as the back-end applies it, or null when it has none. */
function effectiveScale(info: ScaleFactorInfo): number | null {
  const p = info.paper_scale;
  if (typeof p !== 'number' || !Number.isFinite(p) || p <= 0) return null;
  const s = p > invertedScaleAbove ? 1 / p : p;
  return Math.abs(s - 1) < unscaledTolerance ? null : s;
}

/** N of the sheet's own scale 1:N (below 1 for enlargements); 1:100 when it has none. */
export function automaticDenominator(info: ScaleFactorInfo | null): number {
  const s = info ? effectiveScale(info) : null;
  if (s === null) return defaultDenominator;
  // Twelve significant digits take away the rounding of 1/s: 1/0.02 reads 50.
  return Number((1 / s).toPrecision(12));
}

/** The back-end's answer for one sheet, kept with the sheet it was asked for. */
export interface SheetScale {
  docId: string;
  page: number;
  info: ScaleFactorInfo;
}

/** The held answer's data when it was given for this sheet; null for another sheet's answer or none. */
export function scaleInfoFor(scale: SheetScale | null, docId: string, page: number): ScaleFactorInfo | null {
  return scale && scale.docId === docId && scale.page === page ? scale.info : null;
}

/**
 * Millimetres per page unit on the shown sheet, or null while the sheet's own scale is not known (a
 * pending or failed call, or an answer for another sheet): never a placeholder factor. A scale the
 * user chose counts 1/96 inch per unit; otherwise the back-end's factor, taken at 1:100 when the
 * sheet has no scale of its own.
 */
export function mmPerUnit(
  docId: string,
  page: number,
  record: PageCalibration | undefined,
  scale: SheetScale | null,
): number | null {
  if (record && !record.automatic) return (fullSizeMmPerUnit * record.scaleDenominator) / record.scaleNumerator;
  const info = scaleInfoFor(scale, docId, page);
  if (!info || !Number.isFinite(info.xaml_to_mm) || info.xaml_to_mm <= 0) return null;
  return effectiveScale(info) === null ? info.xaml_to_mm * defaultDenominator : info.xaml_to_mm;
}

/** The denominator the status bar shows: the sheet's record when it is a usable number, else the automatic one. */
export function shownDenominator(record: PageCalibration | undefined, info: ScaleFactorInfo | null): number {
  const n = record?.scaleDenominator;
  return typeof n === 'number' && Number.isFinite(n) && n > 0 ? n : automaticDenominator(info);
}

export function shownPaperUnit(record: PageCalibration | undefined, info: ScaleFactorInfo | null): PaperUnit {
  if (record && record.paperUnit !== 'unknown') return record.paperUnit;
  const detected = info?.paper_unit_label;
  return detected === 'mm' || detected === 'cm' || detected === 'm' || detected === 'inch' ? detected : 'mm';
}

const sizeUnits: Record<Exclude<PaperUnit, 'unknown'>, { factor: number; decimals: number }> = {
  mm: { factor: 1, decimals: 0 },
  cm: { factor: 0.1, decimals: 1 },
  m: { factor: 0.001, decimals: 3 },
  inch: { factor: 1 / 25.4, decimals: 2 },
};

/** The sheet size such as "841×594 mm"; null without scale data or with an empty size. */
export function sheetSizeText(info: ScaleFactorInfo | null, unit: PaperUnit): string | null {
  if (!info || !(info.width_mm > 0) || !(info.height_mm > 0)) return null;
  const { factor, decimals } = sizeUnits[unit === 'unknown' ? 'mm' : unit];
  return `${(info.width_mm * factor).toFixed(decimals)}×${(info.height_mm * factor).toFixed(decimals)} ${unit}`;
}

/** The no-scale warning: a sheet without a scale of its own that the user has not calibrated. */
export function showsNoScaleBanner(
  documentLoaded: boolean,
  docId: string,
  page: number,
  record: PageCalibration | undefined,
  scale: SheetScale | null,
): boolean {
  const info = documentLoaded ? scaleInfoFor(scale, docId, page) : null;
  return info !== null && (record === undefined || record.automatic) && effectiveScale(info) === null;
}
