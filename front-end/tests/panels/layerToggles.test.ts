import { beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import type { LayerInfo } from '../../src/services/ipc/records';
import { FakeBridge } from '../support/fakeBridge';
import { freshWindow, type PanelWindow } from './panelWindow';

const layer = (name: string, visible: boolean): LayerInfo => ({ name, visible, color: null });

/** A back-end that refuses the layers named in `refused`. */
function backEnd(refused: string[] = []) {
  return new FakeBridge().on('set_layer_visibility', ({ layerName }) => {
    if (refused.includes(layerName as string)) throw `Erro: ${layerName}`;
    return null;
  });
}

async function showing(bridge: FakeBridge, list: LayerInfo[]): Promise<PanelWindow> {
  const w = await freshWindow(bridge);
  w.stores.currentDocId.set('doc-1');
  w.stores.currentPage.set(2);
  w.stores.layers.set(list);
  return w;
}

const shown = (w: PanelWindow) => get(w.stores.layers).map((l) => `${l.name}:${l.visible ? 'on' : 'off'}`);

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('layer toggles', () => {
  it.each([
    ['hides a visible layer and every layer of that name', [], 'Cotas', ['Cotas:off', 'Paredes:on', 'Cotas:off'], 1],
    ['leaves the row as it was when the call fails', ['Cotas'], 'Cotas', ['Cotas:on', 'Paredes:on', 'Cotas:on'], 0],
  ])('%s', async (_, refused, name, after, version) => {
    const bridge = backEnd(refused);
    const w = await showing(bridge, [layer('Cotas', true), layer('Paredes', true), layer('Cotas', true)]);
    await w.layerToggles.toggleLayer(get(w.stores.layers)[0]);
    expect(bridge.calls).toEqual([
      { command: 'set_layer_visibility', args: { docId: 'doc-1', pageIndex: 2, layerName: name, visible: false } },
    ]);
    expect(shown(w)).toEqual(after);
    expect(get(w.stores.layerVersion)).toBe(version);
  });

  it.each([
    ['show all changes only the layers whose call succeeded', true, ['B'], ['A:on', 'B:off', 'C:on', 'D:on'], ['B', 'C'], 1],
    ['hide all with every call refused changes nothing', false, ['A', 'D'], ['A:on', 'B:off', 'C:off', 'D:on'], ['A', 'D'], 1],
    ['show all with nothing hidden calls nothing', true, [], ['A:on', 'B:on'], [], 0],
  ])('%s', async (_, visible, refused, after, calledFor, errors) => {
    const start = after.length === 2 ? [layer('A', true), layer('B', true)] : [layer('A', true), layer('B', false), layer('C', false), layer('D', true)];
    const bridge = backEnd(refused);
    const w = await showing(bridge, start);
    await w.layerToggles.setAllLayers(visible);
    expect(shown(w)).toEqual(after);
    expect(bridge.calls.map((c) => c.args.layerName)).toEqual(calledFor);
    expect(get(w.notes.notifications).filter((n) => n.type === 'error')).toHaveLength(errors);
  });

  it('ignores a second run while one is going', async () => {
    let release = () => {};
    const bridge = new FakeBridge().on('set_layer_visibility', () => new Promise<null>((done) => (release = () => done(null))));
    const w = await showing(bridge, [layer('A', true)]);
    const first = w.layerToggles.setAllLayers(false);
    await w.layerToggles.setAllLayers(true);
    expect(get(w.layerToggles.layerRunBusy)).toBe(true);
    release();
    await first;
    expect(bridge.calls).toHaveLength(1);
    expect(shown(w)).toEqual(['A:off']);
    expect(get(w.layerToggles.layerRunBusy)).toBe(false);
  });

  it('does nothing without a document', async () => {
    const bridge = backEnd();
    const w = await freshWindow(bridge);
    w.stores.layers.set([layer('A', true)]);
    await w.layerToggles.toggleLayer(layer('A', true));
    await w.layerToggles.setAllLayers(false);
    expect(bridge.calls).toEqual([]);
  });
});
