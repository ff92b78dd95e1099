import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { annotations } from '../../src/annotate/annotationStore';
import { setShellBridge } from '../../src/services/ipc/bridge';
import { notifications, dismissNotification } from '../../src/services/notifications';
import { singleRun } from '../../src/services/singleRun';
import {
  allPositions,
  exportArguments,
  exportCancelledText,
  runPdfExport,
  toggledPosition,
  type ExportRun,
} from '../../src/panels/exportPdf';
import { FakeBridge } from '../support/fakeBridge';

let bridge: FakeBridge;

beforeEach(() => {
  bridge = new FakeBridge();
  setShellBridge(bridge);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  setShellBridge(null);
  annotations.set([]);
  for (const n of get(notifications)) dismissNotification(n.id);
  vi.restoreAllMocks();
});

const choices = { docId: 'doc', outputPath: '/d/out.pdf', mode: 'vectorial' as const, resolution: 150, sheetCount: 5, annotations: [] };

describe('export arguments', () => {
  it('send every sheet as null, a selection ascending, and dpi in both modes', () => {
    expect(exportArguments({ ...choices, selected: allPositions(5) })).toEqual({
      docId: 'doc',
      outputPath: '/d/out.pdf',
      dpi: 150,
      pageIndices: null,
      vectorial: true,
      annotations: [],
      exportId: undefined,
    });
    const picked = toggledPosition(toggledPosition(new Set(), 4), 1);
    const raster = exportArguments({ ...choices, mode: 'raster', resolution: 300, selected: picked });
    expect(raster.pageIndices).toEqual([1, 4]);
    expect(raster).toMatchObject({ vectorial: false, dpi: 300 });
  });

  it('leave the selection flag out of the annotations', () => {
    const held = [{ id: 'a', mode: 'line', pageIndex: 0, points: [{ x: 1, y: 2 }], measurement: 1, label: '', selected: true }];
    const args = exportArguments({ ...choices, selected: allPositions(5), annotations: held });
    expect(args.annotations).toEqual([{ id: 'a', mode: 'line', pageIndex: 0, points: [{ x: 1, y: 2 }], measurement: 1, label: '' }]);
  });

  it('tick and untick positions', () => {
    const all = allPositions(3);
    const without = toggledPosition(all, 1);
    expect([...without]).toEqual([0, 2]);
    expect(toggledPosition(without, 1).size).toBe(3);
  });
});

describe('running an export', () => {
  const run = (overrides: Partial<ExportRun> = {}): ExportRun => ({
    docId: 'doc',
    mode: 'raster',
    resolution: 75,
    selected: new Set([0, 2]),
    sheetCount: 3,
    onStart: () => {},
    onProgress: () => {},
    ...overrides,
  });

  it('asks for the file, reports the progress of its own run only and notifies success', async () => {
    bridge.saveChoice = '/d/planta.pdf';
    const seen: unknown[] = [];
    bridge.on('export_pdf', (args) => {
      bridge.emit('export-progress', { exportId: 'other', done: 1, total: 9 });
      bridge.emit('export-progress', { exportId: args.exportId, done: 1, total: 2 });
      return null;
    });
    expect(await runPdfExport(run({ onProgress: (p) => seen.push(p) }))).toBe(true);
    expect(bridge.saveDialogs[0]).toEqual({ filters: [{ name: 'PDF', extensions: ['pdf'] }], defaultPath: 'documento.pdf' });
    expect(bridge.calls[0].args).toMatchObject({ outputPath: '/d/planta.pdf', pageIndices: [0, 2], dpi: 75, vectorial: false });
    expect(bridge.calls[0].args).toHaveProperty('annotations', []);
    expect(seen).toEqual([{ done: 1, total: 2 }]);
    expect(get(notifications).map((n) => [n.type, n.message])).toEqual([['success', 'Exportação concluída']]);
  });

  it.each([
    ['a closed dialog', null, undefined, []],
    ['no sheet ticked', '/d/x.pdf', 'empty', [['warning', 'Seleccione pelo menos uma página']]],
    ['a stopped export', '/d/x.pdf', exportCancelledText, [['warning', 'Exportação cancelada']]],
    ['a failed export', '/d/x.pdf', 'Erro ao guardar ficheiro: Permission denied', [['error', 'Erro ao guardar ficheiro: Permission denied']]],
  ])('ends quietly or with a notice on %s', async (_what, choice, failure, notices) => {
    bridge.saveChoice = choice;
    bridge.on('export_pdf', () => {
      throw failure;
    });
    const written = await runPdfExport(run(failure === 'empty' ? { selected: new Set() } : {}));
    expect(written).toBe(false);
    expect(get(notifications).map((n) => [n.type, n.message])).toEqual(notices);
  });
});

describe('single runs', () => {
  it('ignore a second call while the first runs', async () => {
    let release: () => void = () => {};
    let runs = 0;
    const action = singleRun(async () => {
      runs++;
      await new Promise<void>((resolve) => (release = resolve));
    });
    const first = action.run();
    void action.run();
    expect(get(action.busy)).toBe(true);
    release();
    await first;
    expect(runs).toBe(1);
    expect(get(action.busy)).toBe(false);
  });
});
