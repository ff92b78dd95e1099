// Switching layers of the shown sheet: the back-end's document changes first, then the list.
import { get } from 'svelte/store';
import type { LayerInfo } from '../services/ipc/records';
import { setLayerVisibility } from '../services/ipc/commands';
import { translate } from '../services/i18n';
import { notify } from '../services/notifications';
import { singleRun } from '../services/singleRun';
import { currentDocId, currentPage, layers, layerVersion } from '../services/viewerStores';

function withVisibility(list: readonly LayerInfo[], names: ReadonlySet<string>, visible: boolean): LayerInfo[] {
  return list.map((layer) => (names.has(layer.name) ? { ...layer, visible } : layer));
}

/** The answers still belong to the sheet shown: the same document and sheet. */
function sameSheet(docId: string, page: number): boolean {
  return get(currentDocId) === docId && get(currentPage) === page;
}

/** Switches every layer named `name` to the opposite of what the row shows. */
export async function toggleLayer(layer: LayerInfo): Promise<void> {
  const docId = get(currentDocId);
  const page = get(currentPage);
  if (!docId) return;
  const visible = !layer.visible;
  const result = await setLayerVisibility(docId, page, layer.name, visible);
  if (!result.success || !sameSheet(docId, page)) return;
  layers.update((list) => withVisibility(list, new Set([layer.name]), visible));
  layerVersion.update((v) => v + 1);
}

/** Shows or hides every layer, one call at a time; only the layers whose call succeeded change. */
async function switchAllLayers(visible: boolean): Promise<void> {
  const docId = get(currentDocId);
  const page = get(currentPage);
  if (!docId) return;
  const names = [...new Set(get(layers).filter((layer) => layer.visible !== visible).map((layer) => layer.name))];
  const changed = new Set<string>();
  let failure: string | null = null;
  for (const name of names) {
    const result = await setLayerVisibility(docId, page, name, visible);
    if (result.success) changed.add(name);
    else failure ??= result.error ?? '';
  }
  if (failure !== null) notify('error', translate('common.error'), failure);
  if (changed.size === 0 || !sameSheet(docId, page)) return;
  layers.update((list) => withVisibility(list, changed, visible));
  layerVersion.update((v) => v + 1);
}

const allLayersRun = singleRun(switchAllLayers);
/** Show all / Hide all; a click while one runs is ignored. */
export const setAllLayers = allLayersRun.run;
/** True while Show all or Hide all is running. */
export const layerRunBusy = allLayersRun.busy;
