import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setShellBridge } from '../../src/services/ipc/bridge';
import * as ipc from '../../src/services/ipc/commands';
import { FakeBridge } from '../support/fakeBridge';

let bridge: FakeBridge;

beforeEach(() => {
  bridge = new FakeBridge();
  setShellBridge(bridge);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  setShellBridge(null);
  vi.restoreAllMocks();
});

const annotation = (id: string) => ({
  id,
  mode: 'line',
  pageIndex: 0,
  points: [{ x: 1, y: 2 }],
  measurement: 3,
  label: '3 m',
  selected: true,
});

describe('command wrappers', () => {
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ['openFile', () => ipc.openFile('/d/a.dwfx'), 'open_file', { path: '/d/a.dwfx' }],
    ['getPageNames', () => ipc.getPageNames('doc'), 'get_page_names', { docId: 'doc' }],
    ['getPageTexts', () => ipc.getPageTexts('doc'), 'get_page_texts', { docId: 'doc' }],
    ['getPageSvg', () => ipc.getPageSvg('doc', 2), 'get_page_svg', { docId: 'doc', pageIndex: 2 }],
    ['getPageGeometryBin', () => ipc.getPageGeometryBin('doc', 1), 'get_page_geometry_bin', { docId: 'doc', pageIndex: 1, tolerance: 0.5 }],
    ['getPageGeometryBin with tolerance', () => ipc.getPageGeometryBin('doc', 1, 2), 'get_page_geometry_bin', { docId: 'doc', pageIndex: 1, tolerance: 2 }],
    ['getThumbnailGeometryBin', () => ipc.getThumbnailGeometryBin('doc', 1, 4), 'get_page_geometry_bin', { docId: 'doc', pageIndex: 1, tolerance: 4, cache: false }],
    ['getFont', () => ipc.getFont('doc', 1, 'vfont-0a1b2c3d'), 'get_font', { docId: 'doc', pageIndex: 1, family: 'vfont-0a1b2c3d' }],
    ['getLayers', () => ipc.getLayers('doc', 3), 'get_layers', { docId: 'doc', pageIndex: 3 }],
    ['setLayerVisibility', () => ipc.setLayerVisibility('doc', 0, 'A-WALL', false), 'set_layer_visibility', { docId: 'doc', pageIndex: 0, layerName: 'A-WALL', visible: false }],
    ['getPageScaleFactor', () => ipc.getPageScaleFactor('doc', 4), 'get_page_scale_factor', { docId: 'doc', pageIndex: 4 }],
    ['appendPages', () => ipc.appendPages('doc', '/d/b.dwf'), 'append_pages_from_file', { docId: 'doc', path: '/d/b.dwf' }],
    ['reorderPages', () => ipc.reorderPages('doc', 2, 0), 'reorder_pages', { docId: 'doc', from: 2, to: 0 }],
    ['renamePage', () => ipc.renamePage('doc', 1, 'Planta'), 'rename_page', { docId: 'doc', pageIndex: 1, newName: 'Planta' }],
    ['removePage', () => ipc.removePage('doc', 1), 'remove_page', { docId: 'doc', index: 1 }],
    ['printDocument', () => ipc.printDocument('doc'), 'print_document', { docId: 'doc' }],
    ['getSignatures', () => ipc.getSignatures('doc'), 'get_signatures', { docId: 'doc' }],
    ['verifySignatures', () => ipc.verifySignatures('doc'), 'verify_signatures', { docId: 'doc' }],
    ['listSmartCardReaders', () => ipc.listSmartCardReaders(), 'list_smart_card_readers', {}],
    ['listCertificates', () => ipc.listCertificates(), 'list_certificates', {}],
    ['signDocument', () => ipc.signDocument('doc', '/o.dwfx', '1234', 'Aprovação', '4097'), 'sign_document', { docId: 'doc', outputPath: '/o.dwfx', pin: '1234', reason: 'Aprovação', certificateSerial: '4097' }],
    ['signDocument without reason', () => ipc.signDocument('doc', '/o.dwfx', '1234'), 'sign_document', { docId: 'doc', outputPath: '/o.dwfx', pin: '1234', reason: null, certificateSerial: null }],
    ['cmdSignInit', () => ipc.cmdSignInit('doc', '/o.dwfx', '+351910000000', '4321', null, 'app', true), 'cmd_sign_init', { docId: 'doc', outputPath: '/o.dwfx', phone: '+351910000000', pin: '4321', reason: null, appId: 'app', staging: true }],
    ['cmdSignComplete', () => ipc.cmdSignComplete('p1', '123456', 'app', false), 'cmd_sign_complete', { processId: 'p1', otp: '123456', appId: 'app', staging: false }],
    ['compareGetPagesSvg', () => ipc.compareGetPagesSvg('/a', 0, '/b', 1), 'cmd_compare_get_pages_svg', { docAPath: '/a', sheetAIdx: 0, docBPath: '/b', sheetBIdx: 1 }],
    ['compareGetPagesGeometry', () => ipc.compareGetPagesGeometry('/a', 0, '/b', 1), 'cmd_compare_get_pages_geometry', { docAPath: '/a', sheetAIdx: 0, docBPath: '/b', sheetBIdx: 1, tolerance: 0.5 }],
    ['compareGetDocumentPairs', () => ipc.compareGetDocumentPairs('/a', '/b'), 'cmd_compare_get_document_pairs', { docAPath: '/a', docBPath: '/b' }],
    ['openNewWindow', () => ipc.openNewWindow(), 'open_new_window', {}],
  ];

  it.each(cases)('%s sends its command with exactly its keys', async (_name, call, command, args) => {
    bridge.on(command, () => 'answer');
    const result = (await call()) as { success: boolean };
    expect(bridge.calls).toEqual([{ command, args }]);
    expect(result.success).toBe(true);
  });

  it('answers the decoded data and a timestamp on success', async () => {
    bridge.on('get_page_names', () => ['A', 'B']);
    const result = await ipc.getPageNames('doc');
    expect(result).toMatchObject({ success: true, data: ['A', 'B'] });
    expect(result.timestamp).toBeInstanceOf(Date);
  });

  it.each([
    ['reorderPages', () => ipc.reorderPages('doc', 0, 1), 'reorder_pages'],
    ['setLayerVisibility', () => ipc.setLayerVisibility('doc', 0, 'L', true), 'set_layer_visibility'],
    ['openNewWindow', () => ipc.openNewWindow(), 'open_new_window'],
  ])('%s has no data member even when the back-end answers null', async (_name, call, command) => {
    bridge.on(command, () => null);
    const result = await call();
    expect(result.success).toBe(true);
    expect('data' in result).toBe(false);
  });

  it.each([
    ['a text rejection', 'Documento não encontrado', 'Documento não encontrado'],
    ['an error with a message', new Error('Página 9 não existe'), 'Página 9 não existe'],
    ['an object with a message', { message: 'falhou' }, 'falhou'],
    ['an error without a message', new Error(''), 'Error'],
    ['a number', 42, '42'],
  ])('turns %s into the error text without throwing', async (_name, thrown, text) => {
    bridge.on('get_layers', () => {
      throw thrown;
    });
    const result = await ipc.getLayers('doc', 0);
    expect(result).toMatchObject({ success: false, error: text });
    expect(result.timestamp).toBeInstanceOf(Date);
    expect(console.error).toHaveBeenCalledTimes(1);
  });
});

describe('wrappers with a dialog', () => {
  it.each([
    ['openFile without a path', () => ipc.openFile()],
    ['openFile with an empty path', () => ipc.openFile('')],
    ['appendPages without a path', () => ipc.appendPages('doc')],
  ])('%s opens the dialog and a cancel sends nothing', async (_name, call) => {
    bridge.openChoice = null;
    const result = await call();
    expect(result).toMatchObject({ success: false, error: 'Operação cancelada' });
    expect(bridge.openDialogs).toEqual([
      { multiple: false, filters: [{ name: 'Documentos suportados (DWF, DWFx, PDF)', extensions: ['dwf', 'dwfx', 'pdf'] }] },
    ]);
    expect(Object.isFrozen(bridge.openDialogs[0])).toBe(true);
    expect(bridge.calls).toEqual([]);
    expect(console.error).not.toHaveBeenCalled();
  });

  it('treats a list of paths from the open dialog as a cancel', async () => {
    bridge.openChoice = ['/a.dwf', '/b.dwf'];
    expect(await ipc.openFile()).toMatchObject({ success: false, error: 'Operação cancelada' });
    expect(bridge.calls).toEqual([]);
  });

  it('sends the path chosen in the open dialog', async () => {
    bridge.openChoice = 'C:\\Desenhos\\casa.dwfx';
    bridge.on('open_file', () => ({ id: 'x' }));
    await ipc.openFile();
    expect(bridge.calls).toEqual([{ command: 'open_file', args: { path: 'C:\\Desenhos\\casa.dwfx' } }]);
  });

  it('saveAsDwfx cancelled in the save dialog sends nothing', async () => {
    bridge.saveChoice = null;
    expect(await ipc.saveAsDwfx('doc', [annotation('a')])).toMatchObject({ success: false, error: 'Operação cancelada' });
    expect(bridge.saveDialogs).toEqual([{ filters: [{ name: 'DWFx', extensions: ['dwfx'] }], defaultPath: 'documento.dwfx' }]);
    expect(bridge.calls).toEqual([]);
  });

  it('saveAsDwfx with an empty list sends an empty annotation list', async () => {
    bridge.saveChoice = '/out.dwfx';
    bridge.on('save_as_dwfx', () => null);
    await ipc.saveAsDwfx('doc', []);
    expect(bridge.calls).toEqual([{ command: 'save_as_dwfx', args: { docId: 'doc', outputPath: '/out.dwfx', annotations: [] } }]);
  });

  it('saveAsDwfx sends every annotation in order without its selection flag', async () => {
    bridge.saveChoice = '/out.dwfx';
    bridge.on('save_as_dwfx', () => null);
    const list = [annotation('a'), { ...annotation('b'), selected: false, note: 'n' }];
    await ipc.saveAsDwfx('doc', list);
    const sent = bridge.calls[0].args.annotations as Record<string, unknown>[];
    expect(sent.map((a) => a.id)).toEqual(['a', 'b']);
    expect(sent.every((a) => !('selected' in a))).toBe(true);
    expect(sent[1].note).toBe('n');
    expect(list[0].selected).toBe(true);
  });
});

describe('the list handed to save and export', () => {
  it('is the whole list without the selection flag, nulls and missing keys as they are', () => {
    const [a, b] = [{ x: 10, y: 20 }, { x: 70, y: 55 }];
    const list = [
      { id: 'x', mode: 'line', pageIndex: 0, points: [a, b], measurement: 5, label: '5', note: null, selected: true },
      { id: 'y', mode: 'weird', pageIndex: 2, points: [], measurement: 0, label: '', selected: false },
    ];
    expect(ipc.annotationsForBackEnd(list)).toEqual([
      { id: 'x', mode: 'line', pageIndex: 0, points: [a, b], measurement: 5, label: '5', note: null },
      { id: 'y', mode: 'weird', pageIndex: 2, points: [], measurement: 0, label: '' },
    ]);
    expect('selected' in ipc.annotationsForBackEnd(list)[0]).toBe(false);
    expect(list[0].selected).toBe(true);
  });

  it('is an empty list when every annotation was removed', () => {
    expect(ipc.annotationsForBackEnd([])).toEqual([]);
  });
});
