// What the calibration dialog shows when it opens, and what its buttons do to the scale records.
import {
  clearPageCalibration,
  setDecimals,
  setDisplayUnit,
  setPageCalibration,
  suggestDisplayUnit,
  type Calibration,
  type DisplayUnit,
  type PageCalibration,
  type PaperUnit,
} from './calibrationStore';
import { defaultDenominator } from './scaleRules';

export interface DialogFields {
  /** The number input's value: null when the field is empty. */
  denominator: number | null;
  paperUnit: PaperUnit;
  displayUnit: DisplayUnit;
  decimals: number;
}

/** The fields on opening: the sheet's record, else 1:100 and the detected unit (mm when unknown). */
export function openingFields(record: PageCalibration | undefined, detected: PaperUnit, state: Calibration): DialogFields {
  return {
    denominator: record ? record.scaleDenominator : defaultDenominator,
    paperUnit: record ? record.paperUnit : detected === 'unknown' ? 'mm' : detected,
    displayUnit: state.globalDisplayUnit,
    decimals: state.globalDecimals,
  };
}

/** A preset sets the scale and the unit that reads best at it; typing changes the scale only. */
export function presetChosen(fields: DialogFields, preset: number): DialogFields {
  return { ...fields, denominator: preset, displayUnit: suggestDisplayUnit(preset) };
}

/** Applies the fields to the sheet; false (and nothing changed) when the scale is not a positive number. */
export function applyCalibration(page: number, fields: DialogFields): boolean {
  const n = fields.denominator;
  if (typeof n !== 'number' || !Number.isFinite(n) || n <= 0) return false;
  setDisplayUnit(fields.displayUnit);
  setDecimals(fields.decimals);
  setPageCalibration(page, n, fields.paperUnit, 1);
  return true;
}

export function resetToAutomatic(page: number): void {
  clearPageCalibration(page);
}
