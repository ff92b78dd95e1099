// The scale, unit and decimals annotations of the shown sheet are measured with.
import { derived, readable, type Readable } from 'svelte/store';
import { calibration } from '../measure/calibrationStore';
import { mmPerUnit, type SheetScale } from '../measure/scaleRules';
import { getPageScaleFactor } from '../services/ipc/commands';
import { currentDocId, currentPage } from '../services/viewerStores';
import type { MeasureSettings } from './remeasure';

/** The back-end's scale of the shown sheet; an answer that arrives after a newer change is dropped. */
export const shownSheetScale: Readable<SheetScale | null> = readable<SheetScale | null>(null, (set) => {
  let docId = '';
  let page = 0;
  let ticket = 0;
  const ask = () => {
    const mine = ++ticket;
    if (docId === '') return set(null);
    const asked = { docId, page };
    void getPageScaleFactor(asked.docId, asked.page).then((answer) => {
      if (mine === ticket && answer.success && answer.data) set({ ...asked, info: answer.data });
    });
  };
  const stopDoc = currentDocId.subscribe((id) => {
    docId = id;
    ask();
  });
  const stopPage = currentPage.subscribe((p) => {
    page = p;
    ask();
  });
  return () => {
    ticket++;
    stopDoc();
    stopPage();
  };
});

export const sheetMeasureSettings: Readable<MeasureSettings> = derived(
  [calibration, shownSheetScale, currentDocId, currentPage],
  ([$calibration, $scale, $docId, $page]) => ({
    mmPerUnit: mmPerUnit($docId, $page, $calibration.perPage.get($page), $scale),
    unit: $calibration.globalDisplayUnit,
    decimals: $calibration.globalDecimals,
  }),
);
