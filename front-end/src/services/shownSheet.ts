// The sheet on show, followed so that each edit of the window's stores asks the back-end once.
import { derived, get } from 'svelte/store';
import { currentDocId, currentPage, documentLoaded, documentVersion } from './viewerStores';

/** The document, the sheet on show and the sheet order; `loaded` is false until the document is ready. */
export interface ShownSheet {
  loaded: boolean;
  docId: string;
  page: number;
  version: number;
}

/**
 * Follows the sheet on show. `changed` runs at once at every change of the document, the sheet or the
 * sheet order, so what belonged to the sheet before can be dropped. `settled` runs once the stores have
 * taken the whole edit (a move sets the sheet and then the order), so a request goes out once per edit.
 */
export function followShownSheet(changed: (sheet: ShownSheet) => void, settled: (sheet: ShownSheet) => void): () => void {
  const shown = derived([documentLoaded, currentDocId, currentPage, documentVersion], ([loaded, docId, page, version]) => ({
    loaded,
    docId,
    page,
    version,
  }));
  let queued = false;
  let stopped = false;
  const stop = shown.subscribe((sheet) => {
    changed(sheet);
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      if (!stopped) settled(get(shown));
    });
  });
  return () => {
    stopped = true;
    stop();
  };
}
