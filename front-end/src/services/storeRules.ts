// Rules that keep the viewer stores in step while a window's layout lives.
import { get } from 'svelte/store';
import { getLayers } from './ipc/commands';
import { followShownSheet } from './shownSheet';
import { layers, sidebarTab, type SidebarTab } from './viewerStores';
import { compareState } from '../compare/compareState';

/** Fetches the shown sheet's layers whenever the document, the sheet or the sheet order changes. */
export function startLayerRefresh(): () => void {
  let latest = 0;
  const stop = followShownSheet(
    () => void ++latest,
    async ({ loaded, docId, page }) => {
      if (!loaded || !docId) return;
      const request = ++latest;
      const result = await getLayers(docId, page);
      // Only the answer to the latest request is shown; a failure leaves no other sheet's layers on show.
      if (request === latest) layers.set(result.success ? (result.data ?? []) : []);
    },
  );
  // An answer still on its way when the rule stops is dropped.
  return () => {
    latest++;
    stop();
  };
}

/** While comparing, the sheets tab is shown; the tab open before comes back afterwards. */
export function startCompareTabRule(): () => void {
  let remembered: SidebarTab | null = null;
  let comparing = false;
  return compareState.subscribe((state) => {
    if (state !== null && !comparing) {
      comparing = true;
      const tab = get(sidebarTab);
      if (tab !== 'sheets') {
        remembered = tab;
        sidebarTab.set('sheets');
      }
    } else if (state === null && comparing) {
      comparing = false;
      if (remembered !== null) {
        sidebarTab.set(remembered);
        remembered = null;
      }
    }
  });
}
