// Files dropped on the window: the first drawing among them is opened.
import { writable } from 'svelte/store';
import { shellBridge, type Unlisten } from '../services/ipc/bridge';
import { openDocument } from '../services/openDocument';
import { notify } from '../services/notifications';

const drawingPattern = /\.(dwf|dwfx|pdf)$/i;

/** Shown while files are dragged over the window. */
export const dropOverlayShown = writable(false);

export function firstDrawingPath(paths: readonly unknown[]): string | null {
  const found = paths.find((path) => typeof path === 'string' && drawingPattern.test(path));
  return typeof found === 'string' ? found : null;
}

function droppedPaths(payload: unknown): unknown[] {
  const paths = typeof payload === 'object' && payload !== null ? (payload as { paths?: unknown }).paths : undefined;
  return Array.isArray(paths) ? paths : [];
}

export interface DropHandlerDeps {
  open: (path: string) => Promise<boolean>;
  showOverlay: (shown: boolean) => void;
  rejectFormat: () => void;
}

/** The reaction to the shell's drag events; a second drop while one is opening is ignored. */
export function createDropHandler(deps: DropHandlerDeps) {
  let busy = false;
  return {
    dragOver: () => deps.showOverlay(true),
    dragLeave: () => deps.showOverlay(false),
    async drop(payload: unknown): Promise<void> {
      deps.showOverlay(false);
      if (busy) return;
      const paths = droppedPaths(payload);
      const path = firstDrawingPath(paths);
      if (path === null) {
        if (paths.length > 0) deps.rejectFormat();
        return;
      }
      busy = true;
      try {
        await deps.open(path);
      } finally {
        busy = false;
      }
    },
  };
}

/** Wires the window's drag events to the open flow; answers the removal of the listeners. */
export async function registerFileDrop(): Promise<Unlisten> {
  const handler = createDropHandler({
    open: (path) => openDocument(path),
    showOverlay: (shown) => dropOverlayShown.set(shown),
    rejectFormat: () => notify('error', 'Formato não suportado', 'Apenas ficheiros .dwf, .dwfx e .pdf são aceites'),
  });
  const bridge = shellBridge();
  const removals = await Promise.all([
    bridge.listen('drag-enter', handler.dragOver),
    bridge.listen('drag-over', handler.dragOver),
    bridge.listen('drag-leave', handler.dragLeave),
    bridge.listen('drag-drop', (payload) => void handler.drop(payload)),
  ]);
  return () => removals.forEach((remove) => remove());
}
