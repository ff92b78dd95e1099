import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  compareState,
  exitCompare,
  getLastCompareSettings,
  goToComparePair,
  noPairsText,
  resetCompareSettings,
  startDocumentCompare,
  startSheetCompare,
  swapCompareColors,
  toggleCompareOrder,
  unknownErrorText,
  updateCompare,
} from '../../src/compare/compareState';
import { setShellBridge } from '../../src/services/ipc/bridge';
import { pairsOf, sheetComparison } from '../support/compareFixtures';
import { FakeBridge } from '../support/fakeBridge';

const svgAnswer = sheetComparison().result;

let bridge: FakeBridge;
beforeEach(() => {
  resetCompareSettings();
  bridge = new FakeBridge()
    .on('cmd_compare_get_pages_svg', () => svgAnswer)
    .on('cmd_compare_get_document_pairs', () => ({ pairs: pairsOf(3, 5), file_a_name: 'a.dwfx', file_b_name: 'b.pdf' }));
  setShellBridge(bridge);
});
afterEach(() => setShellBridge(null));

describe('starting a comparison', () => {
  it('starts a sheet comparison with the default settings and the names of the answer', async () => {
    expect(await startSheetCompare('/a.dwfx', 2, '/b.dwfx', 0)).toEqual({ ok: true });
    expect(bridge.calls[0].args).toEqual({ docAPath: '/a.dwfx', sheetAIdx: 2, docBPath: '/b.dwfx', sheetBIdx: 0 });
    const s = get(compareState)!;
    expect(s).toMatchObject({ mode: 'sheet', sheetA: 2, sheetB: 0, colorA: '#dc2626', colorB: '#2563eb', blendMode: 'multiply' });
    expect(s.result).toEqual(svgAnswer);
    expect([s.fileAName, s.fileBName, s.currentPageIdx, s.pages]).toEqual(['a.dwfx', 'b.dwfx', 0, []]);
  });

  it('starts a document comparison with its pairs', async () => {
    expect(await startDocumentCompare('/a.dwfx', '/b.pdf')).toEqual({ ok: true });
    const s = get(compareState)!;
    expect(s).toMatchObject({ mode: 'document', sheetA: 0, sheetB: 0, result: null, fileBName: 'b.pdf' });
    expect(s.pages).toHaveLength(5);
  });

  it.each([
    ['the back-end error', () => Promise.reject('Ficheiro não encontrado'), 'Ficheiro não encontrado'],
    ['no data', () => null, unknownErrorText],
  ])('answers a failure with %s and leaves the state alone', async (_, answer, error) => {
    compareState.set(sheetComparison({ colorA: '#00ff00' }));
    bridge.on('cmd_compare_get_pages_svg', answer).on('cmd_compare_get_document_pairs', answer);
    expect(await startSheetCompare('/a', 0, '/b', 0)).toEqual({ ok: false, error });
    expect(await startDocumentCompare('/a', '/b')).toEqual({ ok: false, error });
    expect(get(compareState)!.colorA).toBe('#00ff00');
  });

  it('refuses two documents without pairs', async () => {
    bridge.on('cmd_compare_get_document_pairs', () => ({ pairs: [], file_a_name: 'a', file_b_name: 'b' }));
    expect(await startDocumentCompare('/a', '/b')).toEqual({ ok: false, error: noPairsText });
    expect(get(compareState)).toBeNull();
  });
});

describe('changing a comparison', () => {
  beforeEach(async () => {
    await startDocumentCompare('/a', '/b');
  });

  it('carries the settings of the last comparison into the next, also after Escape', async () => {
    updateCompare({ colorA: '#00ff00', opacityB: 0.4, splitMode: 'split-v' });
    exitCompare();
    expect(get(compareState)).toBeNull();
    await startSheetCompare('/a', 0, '/b', 0);
    expect(get(compareState)).toMatchObject({ colorA: '#00ff00', opacityB: 0.4, splitMode: 'split-v', mode: 'sheet' });
    resetCompareSettings();
    expect(getLastCompareSettings().colorA).toBe('#dc2626');
  });

  it('swaps the tints only, keeping opacities and own-colour ticks with their documents', () => {
    updateCompare({ opacityA: 0.3, useOriginalColorsB: true });
    swapCompareColors();
    expect(get(compareState)).toMatchObject({ colorA: '#2563eb', colorB: '#dc2626', opacityA: 0.3, useOriginalColorsB: true, orderAOnTop: false });
    toggleCompareOrder();
    expect(get(compareState)!.orderAOnTop).toBe(true);
    expect(getLastCompareSettings()).toMatchObject({ colorA: '#2563eb', orderAOnTop: true });
  });

  it.each([
    [7, 4],
    [-1, 0],
    [2, 2],
    [2.7, 2],
  ])('goes to pair %s of five as pair %s', (index, shown) => {
    goToComparePair(index);
    expect(get(compareState)!.currentPageIdx).toBe(shown);
  });

  it('does not change pairs in sheet mode, and does nothing once ended', () => {
    compareState.set(sheetComparison());
    goToComparePair(1);
    expect(get(compareState)!.currentPageIdx).toBe(0);
    exitCompare();
    updateCompare({ colorA: '#000000' });
    toggleCompareOrder();
    expect(get(compareState)).toBeNull();
  });
});
