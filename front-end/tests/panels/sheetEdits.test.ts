import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { FakeBridge } from '../support/fakeBridge';
import { freshWindow, type PanelWindow } from './panelWindow';

/** A back-end holding one document whose sheets are named by `names`. */
function backEnd(names: string[]) {
  const bridge = new FakeBridge();
  const sheets = [...names];
  bridge.on('reorder_pages', ({ from, to }) => {
    const [moved] = sheets.splice(from as number, 1);
    sheets.splice(to as number, 0, moved);
    return null;
  });
  bridge.on('remove_page', ({ index }) => {
    sheets.splice(index as number, 1);
    return null;
  });
  bridge.on('rename_page', ({ pageIndex, newName }) => {
    sheets[pageIndex as number] = newName as string;
    return null;
  });
  bridge.on('get_page_names', () => [...sheets]);
  return { bridge, sheets };
}

async function openWith(bridge: FakeBridge, names: string[], current = 0): Promise<PanelWindow> {
  const w = await freshWindow(bridge);
  w.stores.currentDocId.set('doc-1');
  w.stores.documentLoaded.set(true);
  w.stores.sheets.set(names.map((name, index) => ({ index, name })));
  w.stores.currentPage.set(current);
  return w;
}

const names = (w: PanelWindow) => get(w.stores.sheets).map((s) => `${s.index}:${s.name}`);

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('moving a sheet', () => {
  it('moves the back-end first, then the list, the current sheet and every per-sheet record', async () => {
    const { bridge, sheets } = backEnd(['A', 'B', 'C']);
    const w = await openWith(bridge, ['A', 'B', 'C'], 0);
    w.marks.annotations.set([
      { id: 'm1', mode: 'distance', pageIndex: 0, points: [], measurement: 1, label: '1 m', selected: false },
      { id: 'm2', mode: 'distance', pageIndex: 2, points: [], measurement: 2, label: '2 m', selected: false },
    ]);
    w.calibration.calibration.update((c) => ({
      ...c,
      perPage: new Map([[0, { scaleNumerator: 1, scaleDenominator: 50, paperUnit: 'mm' as const, calibratedAt: 'x', automatic: false }]]),
    }));

    await w.edits.moveSheet(0, 2);

    expect(bridge.calls.at(-1)).toEqual({ command: 'reorder_pages', args: { docId: 'doc-1', from: 0, to: 2 } });
    expect(sheets).toEqual(['B', 'C', 'A']);
    expect(names(w)).toEqual(['0:B', '1:C', '2:A']);
    expect(get(w.stores.currentPage)).toBe(2);
    expect(get(w.stores.documentVersion)).toBe(1);
    expect(get(w.marks.annotations).map((a) => [a.id, a.pageIndex])).toEqual([['m1', 2], ['m2', 1]]);
    expect([...get(w.calibration.calibration).perPage.keys()]).toEqual([2]);
  });

  it('changes nothing when the back-end refuses', async () => {
    const bridge = new FakeBridge().on('reorder_pages', () => {
      throw 'Documento não encontrado';
    });
    const w = await openWith(bridge, ['A', 'B', 'C'], 1);
    await w.edits.moveSheet(0, 2);
    expect(names(w)).toEqual(['0:A', '1:B', '2:C']);
    expect(get(w.stores.currentPage)).toBe(1);
    expect(get(w.stores.documentVersion)).toBe(0);
    expect(get(w.notes.notifications)).toEqual([]);
  });
});

describe('removing a sheet', () => {
  it('keeps the current first sheet at 0, drops its annotations and tells the user', async () => {
    const { bridge } = backEnd(['A', 'B', 'C']);
    const w = await openWith(bridge, ['A', 'B', 'C'], 0);
    w.marks.annotations.set([
      { id: 'm1', mode: 'distance', pageIndex: 0, points: [], measurement: 1, label: '1 m', selected: true },
      { id: 'm2', mode: 'distance', pageIndex: 1, points: [], measurement: 2, label: '2 m', selected: false },
    ]);
    w.marks.selectedAnnotationIds.set(new Set(['m1']));

    await w.edits.removeSheet(0);

    expect(names(w)).toEqual(['0:B', '1:C']);
    expect(get(w.stores.currentPage)).toBe(0);
    expect(get(w.stores.documentVersion)).toBe(1);
    expect(get(w.marks.annotations).map((a) => [a.id, a.pageIndex])).toEqual([['m2', 0]]);
    expect(get(w.marks.selectedAnnotationIds)).toEqual(new Set());
    expect(get(w.notes.notifications).map((n) => [n.type, n.title, n.message])).toEqual([
      ['success', 'Sucesso', 'Remover folha — "A"'],
    ]);
  });

  it('shows the back-end error and changes nothing when the removal fails', async () => {
    const bridge = new FakeBridge().on('remove_page', () => {
      throw 'Documento não encontrado';
    });
    const w = await openWith(bridge, ['A', 'B'], 1);
    await w.edits.removeSheet(1);
    expect(names(w)).toEqual(['0:A', '1:B']);
    expect(get(w.notes.notifications).map((n) => [n.type, n.message])).toEqual([['error', 'Documento não encontrado']]);
  });

  it('refuses to offer the last sheet', async () => {
    const w = await openWith(new FakeBridge(), ['A']);
    expect(w.edits.mayRemoveSheet()).toBe(false);
    expect(get(w.notes.notifications).map((n) => [n.type, n.message])).toEqual([['warning', 'Não é possível remover a última folha']]);
  });
});

describe('renaming a sheet', () => {
  it.each([
    ['  Alçado  ', 'Alçado', true],
    ['   ', 'B', false],
  ])('draft %j gives %j', async (draft, shown, called) => {
    const { bridge } = backEnd(['A', 'B']);
    const w = await openWith(bridge, ['A', 'B']);
    await w.edits.renameSheet(1, draft);
    expect(get(w.stores.sheets)[1].name).toBe(shown);
    expect(bridge.commands().includes('rename_page')).toBe(called);
  });

  it('keeps the name and tells the console when the back-end refuses', async () => {
    const bridge = new FakeBridge().on('rename_page', () => {
      throw 'Nome da página não pode ser vazio';
    });
    const w = await openWith(bridge, ['A']);
    await w.edits.renameSheet(0, 'x');
    expect(get(w.stores.sheets)[0].name).toBe('A');
    expect(console.error).toHaveBeenCalledWith('Erro ao renomear página:', 'Nome da página não pode ser vazio');
  });
});

describe('adding sheets from a file', () => {
  const appended = { id: 'doc-1', page_count: 4, title: 'Casa', author: null, description: null, annotations: [] };

  it('rebuilds the sheets from the back-end, keeps the current sheet and the source path', async () => {
    const bridge = new FakeBridge()
      .on('append_pages_from_file', () => appended)
      .on('get_page_names', () => ['A', 'B', 'C', '']);
    bridge.openChoice = '/d/extra.dwfx';
    const w = await openWith(bridge, ['A', 'B', 'C'], 1);
    w.stores.documentInfo.set({ ...appended, page_count: 3, source_path: '/d/casa.dwfx' });

    await w.edits.appendSheetsFromFile();

    expect(bridge.calls[0]).toEqual({ command: 'append_pages_from_file', args: { docId: 'doc-1', path: '/d/extra.dwfx' } });
    expect(names(w)).toEqual(['0:A', '1:B', '2:C', '3:Página 4']);
    expect(get(w.stores.currentPage)).toBe(1);
    expect(get(w.stores.documentVersion)).toBe(1);
    expect(get(w.stores.documentInfo)).toMatchObject({ page_count: 4, source_path: '/d/casa.dwfx' });
    expect(get(w.notes.notifications).map((n) => [n.type, n.message])).toEqual([['success', 'Adicionar Folhas']]);
  });

  it.each([
    ['a closed dialog says nothing', null, []],
    ['a missing file is shown', '/d/nada.dwfx', [['error', 'Ficheiro não encontrado: /d/nada.dwfx']]],
  ])('%s', async (_, choice, shown) => {
    const bridge = new FakeBridge().on('append_pages_from_file', ({ path }) => {
      throw `Ficheiro não encontrado: ${path}`;
    });
    bridge.openChoice = choice;
    const w = await openWith(bridge, ['A']);
    await w.edits.appendSheetsFromFile();
    expect(names(w)).toEqual(['0:A']);
    expect(get(w.notes.notifications).map((n) => [n.type, n.message])).toEqual(shown);
  });

  it('warns without a document', async () => {
    const w = await freshWindow(new FakeBridge());
    await w.edits.appendSheetsFromFile();
    expect(get(w.notes.notifications).map((n) => [n.type, n.title, n.message])).toEqual([
      ['warning', 'Aviso', 'Abra um documento primeiro'],
    ]);
  });
});

describe('the shown sheet after an edit', () => {
  /** Lets every queued answer and store rule run to its end. */
  const settle = () => new Promise((done) => setTimeout(done, 0));
  const sheetRequests = (bridge: FakeBridge) =>
    bridge.calls.filter((c) => c.command === 'get_layers' || c.command === 'get_page_scale_factor').map((c) => `${c.command} ${c.args.pageIndex}`);

  it.each([
    ['the current sheet moved', (w: PanelWindow) => w.edits.moveSheet(1, 2), 2],
    ['another sheet moved before it', (w: PanelWindow) => w.edits.moveSheet(2, 0), 2],
    ['the sheet after it removed', (w: PanelWindow) => w.edits.removeSheet(2), 1],
    ['the sheet before it removed', (w: PanelWindow) => w.edits.removeSheet(0), 0],
    ['another sheet chosen', (w: PanelWindow) => w.stores.currentPage.set(0), 0],
  ])('asks once for its layers and once for its scale: %s', async (_, edit, shown) => {
    const { bridge } = backEnd(['A', 'B', 'C']);
    bridge.on('get_layers', () => []);
    bridge.on('get_page_scale_factor', () => ({ xaml_to_mm: 1, paper_unit_label: 'mm', paper_scale: 0.01, width_mm: 1, height_mm: 1 }));
    const w = await openWith(bridge, ['A', 'B', 'C'], 1);
    const stops = [w.storeRules.startLayerRefresh(), w.sheetScale.startSheetScaleFetching()];
    await settle();
    bridge.calls = [];

    await edit(w);
    await settle();

    expect(get(w.stores.currentPage)).toBe(shown);
    expect(sheetRequests(bridge).sort()).toEqual([`get_layers ${shown}`, `get_page_scale_factor ${shown}`]);
    stops.forEach((stop) => stop());
  });
});
