// The status bar's selectors: their options, and what a choice does to the scale records.
import { setPageCalibration, type PageCalibration, type PaperUnit } from './calibrationStore';
import { statusBarPresets } from './scaleRules';

export const customScale = 'custom';
export const paperUnits: PaperUnit[] = ['mm', 'cm', 'm', 'inch'];
export const decimalsOptions = [0, 1, 2, 3, 4].map((n) => ({ value: String(n), label: n === 0 ? '0' : `0.${'0'.repeat(n)}` }));

export interface SelectOption {
  value: string;
  label: string;
}

/** One option per preset and a last "custom" one that names the scale when it is not a preset. */
export function scaleOptions(shown: number, otherWord: string): { options: SelectOption[]; selected: string } {
  const options = statusBarPresets.map((n) => ({ value: String(n), label: `1:${n}` }));
  const isPreset = statusBarPresets.includes(shown);
  options.push({ value: customScale, label: isPreset ? `${otherWord}...` : `1:${shown} (${otherWord})` });
  return { options, selected: isPreset ? String(shown) : customScale };
}

/** A preset records that scale with the record's unit (else the shown one); other values are ignored. */
export function scaleChosen(page: number, value: string, record: PageCalibration | undefined, shownUnit: PaperUnit): 'custom' | 'set' | 'ignored' {
  if (value === customScale) return 'custom';
  const n = Number(value);
  if (!Number.isInteger(n) || n <= 0) return 'ignored';
  setPageCalibration(page, n, record ? record.paperUnit : shownUnit);
  return 'set';
}

/** A new paper unit names the sheet's unit only: an automatic record stays automatic, so no measurement changes. */
export function paperUnitChosen(page: number, shownDenominator: number, unit: PaperUnit, record: PageCalibration | undefined): void {
  setPageCalibration(page, shownDenominator, unit, 1, record?.automatic ?? false);
}
