import { afterEach, describe, expect, it } from 'vitest';
import {
  canStart,
  currentDocumentName,
  emptySlot,
  initialSlots,
  loadSlot,
  sameSheetChosen,
  selectedSource,
  slotLabel,
  slotSheets,
  sourceGroups,
  type CompareSlot,
  type CurrentDocument,
} from '../../src/compare/compareSetup';
import { setShellBridge } from '../../src/services/ipc/bridge';
import type { RecentFile } from '../../src/services/recentFiles';
import { FakeBridge } from '../support/fakeBridge';

afterEach(() => setShellBridge(null));

const texts = { current: 'Documento actual', recent: 'Recentes', pick: 'Escolher outro ficheiro...' };
const threeSheets: CurrentDocument = {
  path: '/proj/plan.dwfx',
  name: 'Planta',
  sheets: [
    { index: 0, name: 'A' },
    { index: 1, name: 'B' },
    { index: 2, name: 'C' },
  ],
};
const recent = (paths: string[]): RecentFile[] => paths.map((path) => ({ path, name: slotLabel(path), openedAt: '' }));

function ready(path: string, sheetIdx = 0): CompareSlot {
  return { path, label: slotLabel(path), sheets: [{ index: 0, name: 'x' }], sheetIdx, status: 'ready', errorMsg: '' };
}

describe('opening the dialog', () => {
  it('preselects sheets 1 and 2 of the open document, or sheet 1 twice on a one-sheet document', () => {
    const { a, b } = initialSlots(threeSheets);
    expect([a.path, a.label, a.sheetIdx, a.status, b.sheetIdx]).toEqual(['/proj/plan.dwfx', 'Planta', 0, 'ready', 1]);
    const single = initialSlots({ ...threeSheets, sheets: [{ index: 0, name: 'A' }] });
    expect(single.b.sheetIdx).toBe(0);
    expect(sameSheetChosen('sheet', single.a, single.b)).toBe(true);
    expect(sameSheetChosen('document', single.a, single.b)).toBe(false);
  });

  it('starts with empty slots without an open document', () => {
    expect(initialSlots(null)).toEqual({ a: emptySlot, b: emptySlot });
  });
});

describe('names', () => {
  it.each([
    ['/d/plan.dwfx', 'plan.dwfx'],
    ['C:\\obra\\corte.pdf', 'corte.pdf'],
    ['plan.dwfx', 'plan.dwfx'],
    ['/d/', '/d/'],
  ])('labels %s as %s', (path, label) => expect(slotLabel(path)).toBe(label));

  it('names the open document by its title, else its file name', () => {
    expect(currentDocumentName('  Obra 12 ', '/x/a.dwfx')).toBe('  Obra 12 ');
    expect(currentDocumentName('   ', '/x/a.dwfx')).toBe('a.dwfx');
    expect(currentDocumentName(null, 'D:\\x\\b.dwf')).toBe('b.dwf');
  });
});

describe('source choices', () => {
  it('lists an empty slot, the open document, five other recents and the picker, in that order', () => {
    const files = recent(['/proj/plan.dwfx', '/r/1.dwf', '/r/2.dwf', '/r/3.dwf', '/r/4.dwf', '/r/5.dwf', '/r/6.dwf']);
    const groups = sourceGroups(emptySlot, threeSheets, files, texts);
    expect(groups.map((g) => g.label)).toEqual([null, 'Documento actual', 'Recentes', '—']);
    expect(groups[0].choices).toEqual([{ value: '', label: '—', disabled: true }]);
    expect(groups[1].choices).toEqual([{ value: 'current', label: 'Planta' }]);
    expect(groups[2].choices.map((c) => c.value)).toEqual(['recent:/r/1.dwf', 'recent:/r/2.dwf', 'recent:/r/3.dwf', 'recent:/r/4.dwf', 'recent:/r/5.dwf']);
    expect(groups[3].choices).toEqual([{ value: 'pick', label: texts.pick }]);
    expect(selectedSource(emptySlot, threeSheets.path)).toBe('');
  });

  it('adds a group for a chosen file that is neither open nor among the recents', () => {
    const slot = ready('/other/x.pdf');
    const groups = sourceGroups(slot, null, [], texts);
    expect(groups.map((g) => g.label)).toEqual(['x.pdf', '—']);
    expect(selectedSource(slot, null)).toBe('recent:/other/x.pdf');
    expect(selectedSource(ready(threeSheets.path), threeSheets.path)).toBe('current');
  });
});

describe('loading a file into a slot', () => {
  it('lists its sheets, naming unnamed ones by number', async () => {
    const bridge = new FakeBridge()
      .on('open_file', () => ({ id: 'doc-1', page_count: 3 }))
      .on('get_page_names', () => ['Planta', '', null]);
    setShellBridge(bridge);
    const slot = await loadSlot('/d/a.dwfx');
    expect(bridge.calls.map((c) => c.args)).toEqual([{ path: '/d/a.dwfx' }, { docId: 'doc-1' }]);
    expect(slot).toEqual({
      path: '/d/a.dwfx',
      label: 'a.dwfx',
      sheets: [
        { index: 0, name: 'Planta' },
        { index: 1, name: 'Página 2' },
        { index: 2, name: 'Página 3' },
      ],
      sheetIdx: 0,
      status: 'ready',
      errorMsg: '',
    });
  });

  it('keeps the path and the back-end message on a failure', async () => {
    setShellBridge(new FakeBridge().on('open_file', () => Promise.reject('Ficheiro não encontrado: /d/x.dwf')));
    expect(await loadSlot('/d/x.dwf')).toMatchObject({ path: '/d/x.dwf', status: 'error', errorMsg: 'Ficheiro não encontrado: /d/x.dwf' });
  });

  it('gives no sheets for a broken page count', () => {
    expect(slotSheets(-1, ['a'])).toEqual([]);
    expect(slotSheets(1.5, ['a'])).toEqual([]);
  });
});

describe('start', () => {
  it('needs two ready slots and no start running', () => {
    expect(canStart(ready('/a'), ready('/b'), false)).toBe(true);
    expect(canStart(ready('/a'), ready('/b'), true)).toBe(false);
    expect(canStart(ready('/a'), { ...ready('/b'), status: 'loading' }, false)).toBe(false);
    expect(canStart(ready('/a'), emptySlot, false)).toBe(false);
  });

  it('warns only for the same sheet of the same file in sheet mode', () => {
    expect(sameSheetChosen('sheet', ready('/a', 1), ready('/a', 1))).toBe(true);
    expect(sameSheetChosen('sheet', ready('/a', 1), ready('/a', 2))).toBe(false);
    expect(sameSheetChosen('sheet', ready('/a', 0), ready('/b', 0))).toBe(false);
  });
});
