// The simplification tolerance the canvas asks the back-end for, following the zoom.

/** Tolerance of a new canvas, in page units. */
export const INITIAL_TOLERANCE = 0.5;
/** Tolerance limits: finer adds nothing visible, coarser loses the drawing's shape. */
const MIN_TOLERANCE = 0.04;
const MAX_TOLERANCE = 4;
/** A reload is worth it only when the target differs by more than this factor either way. */
const RELOAD_RATIO = 2.5;
/** Guards the division for a degenerate scale. */
const MIN_SCALE_FOR_TOLERANCE = 0.000001;

/** Half a CSS pixel in page units at scale s (device pixels per page unit). */
export function targetTolerance(s: number, dpr: number): number {
  const t = (0.5 * dpr) / Math.max(s, MIN_SCALE_FOR_TOLERANCE);
  return Math.min(Math.max(t, MIN_TOLERANCE), MAX_TOLERANCE);
}

/** True when the view has drifted far enough from the loaded tolerance to reload. */
export function needsReload(target: number, current: number): boolean {
  const ratio = target / current;
  return ratio > RELOAD_RATIO || ratio < 1 / RELOAD_RATIO;
}
