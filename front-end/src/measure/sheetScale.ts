// The shown sheet's own scale as the back-end reports it, and the rule that records it as the
// sheet's automatic scale once it has arrived.
import { derived, writable } from 'svelte/store';
import { getPageScaleFactor } from '../services/ipc/commands';
import type { CommandResult } from '../services/ipc/commandResult';
import type { ScaleFactorInfo } from '../services/ipc/records';
import { followShownSheet } from '../services/shownSheet';
import { currentDocId, currentPage } from '../services/viewerStores';
import { calibration, ensurePageCalibration } from './calibrationStore';
import { automaticDenominator, mmPerUnit, scaleInfoFor, shownPaperUnit, type SheetScale } from './scaleRules';

/** The latest answer, kept with the sheet it belongs to; null without a document or after a failure. */
export const sheetScale = writable<SheetScale | null>(null);

type Fetch = (docId: string, page: number) => Promise<CommandResult<ScaleFactorInfo>>;

/**
 * Asks for the shown sheet's scale whenever the document, the sheet or the sheet order changes. A
 * request is cancelled by the next change, so only the answer for the sheet on show is kept. While
 * an answer is awaited the previous one stays, marked with its own sheet, so no rule takes it for
 * the new sheet. A reorder gives the page index to another sheet: the held answer is dropped at once.
 */
export function startSheetScaleFetching(fetch: Fetch = getPageScaleFactor): () => void {
  let cancel: { cancelled: boolean } | null = null;
  let lastVersion: number | null = null;
  const stop = followShownSheet(
    ({ loaded, docId, version }) => {
      if (cancel) cancel.cancelled = true;
      cancel = null;
      if (!loaded || !docId) {
        sheetScale.set(null);
        lastVersion = null;
        return;
      }
      if (lastVersion !== null && lastVersion !== version) sheetScale.set(null);
      lastVersion = version;
    },
    ({ loaded, docId, page }) => {
      if (!loaded || !docId) return;
      const flag = { cancelled: false };
      cancel = flag;
      void fetch(docId, page).then((result) => {
        if (flag.cancelled) return;
        sheetScale.set(result.success && result.data ? { docId, page, info: result.data } : null);
      });
    },
  );
  return () => {
    if (cancel) cancel.cancelled = true;
    stop();
  };
}

/**
 * Records the sheet's automatic scale 1:N with its paper unit whenever the held answer belongs to
 * the shown sheet and the scale or unit it gives has changed; a sheet that has a record keeps it.
 */
export function startAutomaticScaleRecording(): () => void {
  let recorded = '';
  const inputs = derived([sheetScale, calibration, currentDocId, currentPage], (values) => values);
  return inputs.subscribe(([scale, state, docId, page]) => {
    const info = scaleInfoFor(scale, docId, page);
    if (!info) return;
    const denominator = automaticDenominator(info);
    const unit = shownPaperUnit(state.perPage.get(page), info);
    const key = JSON.stringify([docId, page, info, denominator, unit]);
    if (key === recorded) return;
    recorded = key;
    ensurePageCalibration(page, denominator, unit);
  });
}

/** Millimetres per page unit on the shown sheet, null while its scale is not known: never a placeholder. */
export const shownMmPerUnit = derived([currentDocId, currentPage, calibration, sheetScale], ([docId, page, state, scale]) =>
  mmPerUnit(docId, page, state.perPage.get(page), scale),
);
