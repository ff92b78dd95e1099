// Records whose measurement is not a finite number would reach the back-end as null (JSON has no
// NaN or infinity): they are left out of what is saved or exported, with a notice.
import type { AnnotationRecord } from '../annotate/annotationRecord';
import { translate } from '../services/i18n';
import { notify } from '../services/notifications';

/** The records whose measurement is a finite number, and how many were left out. */
export function finiteMeasurements<T extends Pick<AnnotationRecord, 'measurement'>>(list: readonly T[]): { kept: T[]; dropped: number } {
  const kept = list.filter((record) => Number.isFinite(record.measurement));
  return { kept, dropped: list.length - kept.length };
}

/** The list to hand to save or export; a notice says how many records were left out. */
export function sendableAnnotations<T extends Pick<AnnotationRecord, 'measurement'>>(list: readonly T[]): T[] {
  const { kept, dropped } = finiteMeasurements(list);
  if (dropped > 0) notify('warning', translate('common.warning'), `${translate('measure.calibrate.invalidInput')} (${dropped})`);
  return kept;
}
