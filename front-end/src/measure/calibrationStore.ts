// The measuring scale: display unit, decimals and one scale record per sheet.
import { writable } from 'svelte/store';

export type DisplayUnit = 'mm' | 'cm' | 'm';
export type PaperUnit = 'mm' | 'cm' | 'm' | 'inch' | 'unknown';

export interface PageCalibration {
  scaleNumerator: number;
  scaleDenominator: number;
  paperUnit: PaperUnit;
  calibratedAt: string;
}

export interface Calibration {
  globalDisplayUnit: DisplayUnit;
  globalDecimals: number;
  perPage: Map<number, PageCalibration>;
}

function defaults(): Calibration {
  return { globalDisplayUnit: 'm', globalDecimals: 2, perPage: new Map() };
}

export const calibration = writable<Calibration>(defaults());

export function resetCalibration(): void {
  calibration.set(defaults());
}
