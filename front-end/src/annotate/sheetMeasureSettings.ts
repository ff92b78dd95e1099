// The scale, unit and decimals annotations of the shown sheet are measured with.
import { derived, type Readable } from 'svelte/store';
import { calibration } from '../measure/calibrationStore';
import { shownMmPerUnit } from '../measure/sheetScale';
import type { MeasureSettings } from './remeasure';

/** The shown sheet's factor comes from the shared sheet scale: no request of its own. */
export const sheetMeasureSettings: Readable<MeasureSettings> = derived([shownMmPerUnit, calibration], ([$mmPerUnit, $calibration]) => ({
  mmPerUnit: $mmPerUnit,
  unit: $calibration.globalDisplayUnit,
  decimals: $calibration.globalDecimals,
}));
