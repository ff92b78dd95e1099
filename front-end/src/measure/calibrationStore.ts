// The measuring scale: display unit, decimals and one scale record per sheet.
import { get, writable } from 'svelte/store';

export type DisplayUnit = 'mm' | 'cm' | 'm';
export type PaperUnit = 'mm' | 'cm' | 'm' | 'inch' | 'unknown';

export interface PageCalibration {
  scaleNumerator: number;
  scaleDenominator: number;
  paperUnit: PaperUnit;
  calibratedAt: string;
  /** Recorded from the sheet's own scale rather than chosen by the user; kept in memory only. */
  automatic: boolean;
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

export function getPageCalibration(page: number): PageCalibration | undefined {
  return get(calibration).perPage.get(page);
}

function positiveOrOne(value: number): number {
  return Number.isFinite(value) && value > 0 ? value : 1;
}

function withPage(page: number, record: PageCalibration | null): void {
  calibration.update((state) => {
    const perPage = new Map(state.perPage);
    if (record === null) perPage.delete(page);
    else perPage.set(page, record);
    return { ...state, perPage };
  });
}

/** Records the sheet's scale 1:N as the user chose it (or, with `automatic`, as the sheet gives it). */
export function setPageCalibration(page: number, denominator: number, paperUnit: PaperUnit, numerator = 1, automatic = false): void {
  withPage(page, {
    scaleNumerator: positiveOrOne(numerator),
    scaleDenominator: positiveOrOne(denominator),
    paperUnit,
    calibratedAt: new Date().toISOString(),
    automatic,
  });
}

/** Records the sheet's own scale, unless the sheet already has a record. */
export function ensurePageCalibration(page: number, denominator: number, paperUnit: PaperUnit): void {
  if (getPageCalibration(page) === undefined) setPageCalibration(page, denominator, paperUnit, 1, true);
}

export function clearPageCalibration(page: number): void {
  if (getPageCalibration(page) !== undefined) withPage(page, null);
}

export function setDisplayUnit(unit: DisplayUnit): void {
  calibration.update((state) => ({ ...state, globalDisplayUnit: unit }));
}

export function setDecimals(n: number): void {
  const decimals = Math.min(4, Math.max(0, Math.round(n)));
  if (Number.isFinite(decimals)) calibration.update((state) => ({ ...state, globalDecimals: decimals }));
}

/** The unit that reads best at a scale: metres from 1:500, centimetres from 1:50, else millimetres. */
export function suggestDisplayUnit(denominator: number): DisplayUnit {
  if (denominator >= 500) return 'm';
  return denominator >= 50 ? 'cm' : 'mm';
}
