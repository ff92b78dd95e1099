import { afterEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { sheetComparison } from '../support/compareFixtures';
import { FakeBridge } from '../support/fakeBridge';

async function freshRules(bridge: FakeBridge) {
  vi.resetModules();
  (await import('../../src/services/ipc/bridge')).setShellBridge(bridge);
  return {
    rules: await import('../../src/services/storeRules'),
    stores: await import('../../src/services/viewerStores'),
    compare: await import('../../src/compare/compareState'),
  };
}

afterEach(() => vi.restoreAllMocks());

/** Lets the rules send the requests for the stores' latest change. */
const settle = () => new Promise((done) => setTimeout(done, 0));

describe('layer refresh', () => {
  it('fetches the shown sheet only once a document is loaded, and again on sheet or order changes', async () => {
    const bridge = new FakeBridge().on('get_layers', ({ pageIndex }) => [{ name: `p${pageIndex}`, visible: true, color: null }]);
    const { rules, stores } = await freshRules(bridge);
    const stop = rules.startLayerRefresh();
    stores.currentDocId.set('d');
    expect(bridge.calls).toEqual([]);
    stores.documentLoaded.set(true);
    await settle();
    stores.currentPage.set(2);
    await settle();
    stores.documentVersion.update((v) => v + 1);
    await vi.waitFor(() => expect(bridge.calls).toHaveLength(3));
    expect(bridge.calls.map((c) => c.args)).toEqual([
      { docId: 'd', pageIndex: 0 },
      { docId: 'd', pageIndex: 2 },
      { docId: 'd', pageIndex: 2 },
    ]);
    await vi.waitFor(() => expect(get(stores.layers)).toEqual([{ name: 'p2', visible: true, color: null }]));
    stop();
  });

  it('shows the answer of the latest request only and empties the layers on a failure', async () => {
    const pending: ((value: unknown) => void)[] = [];
    const bridge = new FakeBridge().on('get_layers', () => new Promise((resolve) => pending.push(resolve)));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { rules, stores } = await freshRules(bridge);
    stores.layers.set([{ name: 'old', visible: true, color: null }]);
    stores.currentDocId.set('d');
    stores.documentLoaded.set(true);
    const stop = rules.startLayerRefresh();
    await settle();
    stores.currentPage.set(1);
    await vi.waitFor(() => expect(pending).toHaveLength(2));
    pending[1]([{ name: 'newest', visible: true, color: null }]);
    await vi.waitFor(() => expect(get(stores.layers)[0].name).toBe('newest'));
    pending[0]([{ name: 'stale', visible: true, color: null }]);
    await settle();
    expect(get(stores.layers)[0].name).toBe('newest');
    bridge.on('get_layers', () => {
      throw 'Página 7 não existe';
    });
    stores.currentPage.set(7);
    await vi.waitFor(() => expect(get(stores.layers)).toEqual([]));
    stop();
  });
});

describe('compare tab rule', () => {
  it('shows the sheets tab while comparing and brings the earlier tab back afterwards', async () => {
    const { rules, stores, compare } = await freshRules(new FakeBridge());
    const stop = rules.startCompareTabRule();
    stores.sidebarTab.set('signatures');
    compare.compareState.set(sheetComparison());
    expect(get(stores.sidebarTab)).toBe('sheets');
    compare.compareState.set(sheetComparison());
    compare.compareState.set(null);
    expect(get(stores.sidebarTab)).toBe('signatures');
    stores.sidebarTab.set('sheets');
    compare.compareState.set(sheetComparison());
    compare.compareState.set(null);
    expect(get(stores.sidebarTab)).toBe('sheets');
    stop();
  });
});
