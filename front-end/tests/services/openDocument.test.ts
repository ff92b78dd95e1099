import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { FakeBridge } from '../support/fakeBridge';
import { MemoryStorage } from '../support/memoryStorage';
import type { DocumentInfo } from '../../src/services/ipc/records';

/** Fresh copies of the window's modules, so every test starts from the defaults. */
async function freshWindow(bridge: FakeBridge) {
  vi.resetModules();
  const { setShellBridge } = await import('../../src/services/ipc/bridge');
  setShellBridge(bridge);
  return {
    ...(await import('../../src/services/openDocument')),
    stores: await import('../../src/services/viewerStores'),
    notes: await import('../../src/services/notifications'),
    marks: await import('../../src/annotate/annotationStore'),
    recent: await import('../../src/services/recentFiles'),
    calibration: await import('../../src/measure/calibrationStore'),
    layerRefresh: (await import('../../src/services/storeRules')).startLayerRefresh(),
  };
}

function info(overrides: Partial<DocumentInfo> = {}): DocumentInfo {
  return {
    id: 'doc-1',
    page_count: 3,
    title: null,
    author: null,
    description: null,
    source_path: '/d/casa.dwfx',
    annotations: [],
    ...overrides,
  };
}

const part = (n: number) => `/dwfx/xml-signature/sig${n}.psdsxs`;
const report = (n: number, valid: boolean | null) => ({ signature_id: 'idSignature', part_name: part(n), valid, reason: valid ? 'Válida' : 'x' });
const signature = (name: string, n = 1) => ({ signer_name: name, valid: true, part_name: part(n) });

/** A back-end holding one document per path, answered in the ordinary way. */
function backEnd(docs: Record<string, DocumentInfo>, extra: Partial<Record<string, (a: Record<string, unknown>) => unknown>> = {}) {
  const bridge = new FakeBridge();
  const byId = new Map(Object.values(docs).map((d) => [d.id, d]));
  bridge.on('open_file', ({ path }) => {
    const doc = docs[path as string];
    if (!doc) throw `Ficheiro não encontrado: ${path}`;
    return doc;
  });
  bridge.on('get_page_names', ({ docId }) => Array.from({ length: byId.get(docId as string)!.page_count }, () => ''));
  bridge.on('get_layers', ({ docId }) => [{ name: `L-${docId}`, visible: true, color: null }]);
  bridge.on('get_signatures', () => []);
  for (const [command, answer] of Object.entries(extra)) bridge.on(command, answer!);
  return bridge;
}

beforeEach(() => {
  vi.stubGlobal('localStorage', new MemoryStorage());
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('openDocument', () => {
  it('names unnamed sheets "Página n" and fills the stores', async () => {
    const bridge = backEnd({ '/d/casa.dwfx': info() });
    const w = await freshWindow(bridge);
    expect(await w.openDocument('/d/casa.dwfx')).toBe(true);
    expect(get(w.stores.sheets)).toEqual([
      { index: 0, name: 'Página 1' },
      { index: 1, name: 'Página 2' },
      { index: 2, name: 'Página 3' },
    ]);
    expect(get(w.stores.currentDocId)).toBe('doc-1');
    expect(get(w.stores.documentLoaded)).toBe(true);
    await vi.waitFor(() => expect(get(w.stores.layers)).toEqual([{ name: 'L-doc-1', visible: true, color: null }]));
    expect(bridge.commands()).toEqual(['open_file', 'get_page_names', 'get_signatures', 'get_layers']);
    expect(get(w.notes.notifications).map((n) => [n.type, n.title, n.message])).toEqual([
      ['success', 'Ficheiro aberto', 'casa.dwfx'],
    ]);
  });

  it('keeps the names the back-end gives and falls back only for empty ones', () => {
    return freshWindow(new FakeBridge()).then((w) => {
      expect(w.sheetEntries(3, ['Planta', '', 'Corte'])).toEqual([
        { index: 0, name: 'Planta' },
        { index: 1, name: 'Página 2' },
        { index: 2, name: 'Corte' },
      ]);
      expect(w.sheetEntries(2, null).map((s) => s.name)).toEqual(['Página 1', 'Página 2']);
    });
  });

  it('verifies the opened document once, by its id, and keys the reports by signature part', async () => {
    const bridge = backEnd(
      { '/d/assinado.dwfx': info({ title: 'Projecto' }) },
      {
        get_signatures: () => [signature('Ana', 1), signature('Rui', 2)],
        verify_signatures: () => [report(2, true), report(1, true)],
      },
    );
    const w = await freshWindow(bridge);
    await w.openDocument('/d/assinado.dwfx');
    expect(bridge.calls.filter((c) => c.command === 'verify_signatures')).toEqual([
      { command: 'verify_signatures', args: { docId: 'doc-1' } },
    ]);
    const reports = get(w.stores.verificationReports);
    expect([...reports.keys()]).toEqual([part(2), part(1)]);
    expect(get(w.stores.verificationFailure)).toBeNull();
    expect(get(w.notes.notifications).map((n) => [n.type, n.message])).toEqual([['success', 'Projecto']]);
  });

  it.each([
    ['an invalid signature among valid ones', [report(1, true), report(2, false)], ['error', 'Projecto: assinatura inválida']],
    ['an indeterminate signature', [report(1, true), report(2, null)], ['warning', 'Projecto: assinatura não verificada']],
    ['a signature the verifier did not report', [report(1, true)], ['warning', 'Projecto: não foi possível verificar as assinaturas']],
  ])('the open notice follows the worst verdict: %s', async (_, answer, notice) => {
    const bridge = backEnd(
      { '/d/assinado.dwfx': info({ title: 'Projecto' }) },
      { get_signatures: () => [signature('Ana', 1), signature('Rui', 2)], verify_signatures: () => answer },
    );
    const w = await freshWindow(bridge);
    await w.openDocument('/d/assinado.dwfx');
    expect(get(w.notes.notifications).map((n) => [n.type, n.message])).toEqual([notice]);
  });

  it('never verifies a document without signatures', async () => {
    const bridge = backEnd({ '/d/casa.dwfx': info() }, { verify_signatures: () => [] });
    const w = await freshWindow(bridge);
    await w.openDocument('/d/casa.dwfx');
    expect(bridge.commands()).not.toContain('verify_signatures');
    expect(get(w.stores.verificationReports).size).toBe(0);
  });

  it('opened from the dialog still verifies and records the file through its source path', async () => {
    const bridge = backEnd(
      { '/d/escolhido.dwfx': info({ source_path: '/d/escolhido.dwfx' }) },
      { get_signatures: () => [signature('Ana')], verify_signatures: () => [report(1, true)] },
    );
    bridge.openChoice = '/d/escolhido.dwfx';
    const w = await freshWindow(bridge);
    expect(await w.openDocument()).toBe(true);
    expect(bridge.calls.find((c) => c.command === 'verify_signatures')!.args).toEqual({ docId: 'doc-1' });
    expect(w.recent.listRecentFiles().map((e) => e.path)).toEqual(['/d/escolhido.dwfx']);
    expect(get(w.notes.notifications)[0].message).toBe('escolhido.dwfx');
  });

  it('keeps the error when verification fails and says so in the open notice', async () => {
    const bridge = backEnd(
      { '/d/a.dwfx': info() },
      {
        get_signatures: () => [signature('Ana')],
        verify_signatures: () => {
          throw 'Erro na thread: x';
        },
      },
    );
    const w = await freshWindow(bridge);
    expect(await w.openDocument('/d/a.dwfx')).toBe(true);
    expect(get(w.stores.verificationReports).size).toBe(0);
    expect(get(w.stores.verificationFailure)).toBe('Erro na thread: x');
    expect(get(w.notes.notifications).map((n) => [n.type, n.title])).toEqual([['warning', 'Ficheiro aberto']]);
  });

  it('shows a limited-format warning for 12 seconds instead of the opened notice', async () => {
    const warning = 'Leitura de PDF vectorial: …';
    const w = await freshWindow(backEnd({ '/d/p.pdf': info({ warning }) }));
    await w.openDocument('/d/p.pdf');
    expect(get(w.notes.notifications).map((n) => [n.type, n.title, n.message, n.duration])).toEqual([
      ['warning', 'Formato com suporte limitado', warning, 12000],
    ]);
  });

  it('loads the annotations the file carries, unselected, after clearing the old ones', async () => {
    const carried = { id: 'ann_pdf_1', mode: 'line', pageIndex: 0, points: [], measurement: 0, label: '' };
    const w = await freshWindow(backEnd({ '/d/a.dwfx': info({ annotations: [carried] }) }));
    w.marks.annotations.set([{ ...carried, id: 'old', selected: true }]);
    w.marks.selectedAnnotationIds.set(new Set(['old']));
    w.marks.markAnnotationsSaved();
    await w.openDocument('/d/a.dwfx');
    expect(get(w.marks.annotations)).toEqual([{ ...carried, selected: false }]);
    expect(get(w.marks.selectedAnnotationIds).size).toBe(0);
  });

  it('resets the tool and the mode but keeps the search text and the open tab', async () => {
    const w = await freshWindow(backEnd({ '/d/a.dwfx': info() }));
    w.stores.activeTool.set('measure-line');
    w.stores.annotateModeActive.set(true);
    w.stores.searchQuery.set('corte');
    w.stores.sidebarTab.set('layers');
    await w.openDocument('/d/a.dwfx');
    expect(get(w.stores.activeTool)).toBe('select');
    expect(get(w.stores.annotateModeActive)).toBe(false);
    expect(get(w.stores.searchQuery)).toBe('corte');
    expect(get(w.stores.sidebarTab)).toBe('layers');
  });

  it('leaves the previous document untouched when an open fails, with one error notice', async () => {
    const w = await freshWindow(backEnd({ '/d/a.dwfx': info() }));
    await w.openDocument('/d/a.dwfx');
    w.marks.annotations.set([{ id: 'keep', mode: 'line', pageIndex: 0, points: [], measurement: 0, label: '', selected: false }]);
    w.marks.markAnnotationsSaved();
    expect(await w.openDocument('/d/falta.dwfx')).toBe(false);
    expect(get(w.stores.currentDocId)).toBe('doc-1');
    expect(get(w.stores.sheets)).toHaveLength(3);
    expect(get(w.marks.annotations).map((a) => a.id)).toEqual(['keep']);
    expect(get(w.notes.notifications).slice(1).map((n) => [n.type, n.title, n.message])).toEqual([
      ['error', 'Erro', 'Ficheiro não encontrado: /d/falta.dwfx'],
    ]);
  });

  it('asks before unsaved annotations are discarded, and opens nothing when the user declines', async () => {
    const w = await freshWindow(backEnd({ '/d/a.dwfx': info(), '/d/b.dwfx': info() }));
    const { pendingConfirmation } = await import('../../src/services/confirmation');
    await w.openDocument('/d/a.dwfx');
    w.marks.addAnnotation({ id: 'novo', mode: 'line', pageIndex: 0, points: [], measurement: 0, label: '', selected: false });
    const declined = w.openDocument('/d/b.dwfx');
    await vi.waitFor(() => expect(get(pendingConfirmation)?.title).toBe('Anotações por guardar'));
    get(pendingConfirmation)!.answer(false);
    expect(await declined).toBe(false);
    expect(get(w.stores.currentDocId)).toBe('doc-1');
    expect(get(w.marks.annotations).map((a) => a.id)).toEqual(['novo']);

    // A selection alone is nothing to save; confirming opens the other document.
    w.marks.selectAnnotation('novo');
    const confirmed = w.openDocument('/d/b.dwfx');
    await vi.waitFor(() => expect(get(pendingConfirmation)).not.toBeNull());
    get(pendingConfirmation)!.answer(true);
    expect(await confirmed).toBe(true);
    expect(get(w.marks.annotations)).toEqual([]);
    expect(w.marks.hasUnsavedAnnotations()).toBe(false);
  });

  it('shows nothing for a dialog closed without a choice', async () => {
    const bridge = backEnd({});
    bridge.openChoice = null;
    const w = await freshWindow(bridge);
    expect(await w.openDocument()).toBe(false);
    expect(get(w.notes.notifications)).toEqual([]);
  });

  it('shows the fallback message for a failure without text', async () => {
    const bridge = backEnd({}, {
      open_file: () => {
        throw '';
      },
    });
    const w = await freshWindow(bridge);
    await w.openDocument('/d/x.dwf');
    expect(get(w.notes.notifications)[0].message).toBe('Não foi possível abrir o ficheiro');
  });

  it("empties layers and signatures when their queries fail instead of keeping the last document's", async () => {
    const docs = { '/d/a.dwfx': info({ id: 'a' }), '/d/b.dwfx': info({ id: 'b' }) };
    const bridge = backEnd(docs, { get_signatures: () => [signature('Ana')], verify_signatures: () => [] });
    const w = await freshWindow(bridge);
    await w.openDocument('/d/a.dwfx');
    expect(get(w.stores.signatures)).toHaveLength(1);
    bridge.on('get_layers', () => {
      throw 'Página 0 não existe';
    });
    bridge.on('get_signatures', () => {
      throw 'Documento não encontrado';
    });
    await w.openDocument('/d/b.dwfx');
    expect(get(w.stores.currentDocId)).toBe('b');
    await vi.waitFor(() => expect(bridge.calls.filter((c) => c.command === 'get_layers').at(-1)?.args.docId).toBe('b'));
    expect(get(w.stores.layers)).toEqual([]);
    expect(get(w.stores.signatures)).toEqual([]);
  });

  it('lets a newer open supersede an older one that is still running', async () => {
    let releaseSlowNames: () => void = () => {};
    const docs = { '/d/lento.dwfx': info({ id: 'slow', page_count: 5 }), '/d/rapido.dwfx': info({ id: 'fast', page_count: 2 }) };
    const bridge = backEnd(docs);
    bridge.on('get_page_names', ({ docId }) =>
      docId === 'slow'
        ? new Promise((resolve) => (releaseSlowNames = () => resolve(['L1', 'L2', 'L3', 'L4', 'L5'])))
        : ['R1', 'R2'],
    );
    const w = await freshWindow(bridge);
    const slow = w.openDocument('/d/lento.dwfx');
    await vi.waitFor(() => expect(bridge.commands()).toContain('get_page_names'));
    expect(await w.openDocument('/d/rapido.dwfx')).toBe(true);
    releaseSlowNames();
    expect(await slow).toBe(true);
    expect(get(w.stores.currentDocId)).toBe('fast');
    expect(get(w.stores.sheets).map((s) => s.name)).toEqual(['R1', 'R2']);
    await vi.waitFor(() => expect(get(w.stores.layers)).toEqual([{ name: 'L-fast', visible: true, color: null }]));
    expect(get(w.notes.notifications)).toHaveLength(1);
    expect(w.recent.listRecentFiles().map((e) => e.path)).toEqual(['/d/rapido.dwfx']);
  });

  it('asks once for the first sheet’s layers and scale, also when it replaces a document shown at another sheet', async () => {
    const docs = { '/d/a.dwfx': info({ id: 'a' }), '/d/b.dwfx': info({ id: 'b' }) };
    const scale = { xaml_to_mm: 1, paper_unit_label: 'mm', paper_scale: 0.01, width_mm: 1, height_mm: 1 };
    const bridge = backEnd(docs, { get_page_scale_factor: () => scale });
    const w = await freshWindow(bridge);
    (await import('../../src/measure/sheetScale')).startSheetScaleFetching();
    const sheetRequests = () =>
      bridge.calls.filter((c) => c.command === 'get_layers' || c.command === 'get_page_scale_factor').map((c) => `${c.command} ${c.args.docId} ${c.args.pageIndex}`);
    const settle = () => new Promise((done) => setTimeout(done, 0));

    await w.openDocument('/d/a.dwfx');
    await settle();
    expect(sheetRequests().sort()).toEqual(['get_layers a 0', 'get_page_scale_factor a 0']);
    w.stores.currentPage.set(2);
    await settle();
    bridge.calls = [];
    await w.openDocument('/d/b.dwfx');
    await settle();
    expect(sheetRequests().sort()).toEqual(['get_layers b 0', 'get_page_scale_factor b 0']);
  });

  it('resets the measurement settings of the previous document', async () => {
    const w = await freshWindow(backEnd({ '/d/a.dwfx': info() }));
    w.calibration.calibration.set({ globalDisplayUnit: 'mm', globalDecimals: 4, perPage: new Map() });
    await w.openDocument('/d/a.dwfx');
    expect(get(w.calibration.calibration).globalDisplayUnit).toBe('m');
    expect(get(w.calibration.calibration).globalDecimals).toBe(2);
  });
});
