// The drawing canvas alone, on the real IPC bridge, with its stores reachable from the test.
import { mount } from 'svelte';
import { get } from 'svelte/store';
import { annotations, selectedAnnotationIds } from '../../../../src/annotate/annotationStore';
import { getLayers, getPageSvg, openFile, setLayerVisibility } from '../../../../src/services/ipc/commands';
import { activeTool, currentDocId, currentPage, layerVersion, searchQuery } from '../../../../src/services/viewerStores';
import { canvasView } from '../../../../src/viewer/canvasStores';
import Harness from './Harness.svelte';
import { noteEditorAt, type NoteEditorAt } from './noteEditor';

const harness = {
  async open(path: string): Promise<string> {
    const r = await openFile(path);
    if (!r.success || !r.data) throw new Error(r.error ?? 'open failed');
    currentPage.set(0);
    currentDocId.set(r.data.id);
    return r.data.id;
  },
  showPage(index: number): void {
    currentPage.set(index);
  },
  /** Answers the layer version the canvas reloads the sheet at. */
  async hideLayer(name: string): Promise<number> {
    const r = await setLayerVisibility(get(currentDocId), get(currentPage), name, false);
    if (!r.success) throw new Error(r.error);
    layerVersion.update((v) => v + 1);
    return get(layerVersion);
  },
  async layers(): Promise<string[]> {
    const r = await getLayers(get(currentDocId), get(currentPage));
    return r.success && r.data ? r.data.map((l) => l.name) : [];
  },
  /** The shown sheet as the back-end writes it in SVG. */
  async pageSvg(): Promise<string> {
    const r = await getPageSvg(get(currentDocId), get(currentPage));
    if (!r.success || r.data === undefined) throw new Error(r.error ?? 'no page SVG');
    return r.data;
  },
  search(q: string): void {
    searchQuery.set(q);
  },
  view() {
    return get(canvasView);
  },
  select(ids: string[]): void {
    selectedAnnotationIds.set(new Set(ids));
  },
  selection(): string[] {
    return [...get(selectedAnnotationIds)];
  },
  /** A press of the text tool: opens the note editor there, or moves it. */
  pressTextTool(at: NoteEditorAt): void {
    activeTool.set('annotate-text');
    noteEditorAt.set(at);
  },
  noteEditorOpen(): boolean {
    return get(noteEditorAt) !== null;
  },
  annotations() {
    return get(annotations).map(({ mode, pageIndex, points, label, text }) => ({ mode, pageIndex, points, label, text }));
  },
  tool(): string {
    return get(activeTool);
  },
};

declare global {
  interface Window {
    canvasHarness: typeof harness;
  }
}
window.canvasHarness = harness;

// The page's splash belongs to its own entry script, which the harness replaces.
document.getElementById('zelbo-splash')?.remove();
const target = document.getElementById('app')!;
target.style.cssText = 'position: fixed; inset: 0;';
mount(Harness, { target });
