import { describe, expect, it, vi } from 'vitest';
import { createDropHandler, firstDrawingPath } from '../../src/shell/fileDrop';

function handler(open: (path: string) => Promise<boolean> = async () => true) {
  const deps = { open: vi.fn(open), showOverlay: vi.fn(), rejectFormat: vi.fn() };
  return { deps, drop: createDropHandler(deps) };
}

describe('file drop', () => {
  it('opens only the first drawing, whatever the letter case of its extension', async () => {
    const { deps, drop } = handler();
    await drop.drop({ paths: ['/d/a.txt', '/d/B.DWFX', '/d/c.pdf'] });
    expect(deps.open).toHaveBeenCalledTimes(1);
    expect(deps.open).toHaveBeenCalledWith('/d/B.DWFX');
    expect(deps.rejectFormat).not.toHaveBeenCalled();
  });

  it('refuses a drop of files that are not drawings', async () => {
    const { deps, drop } = handler();
    await drop.drop({ paths: ['/d/a.txt', '/d/notas.dwg'] });
    expect(deps.open).not.toHaveBeenCalled();
    expect(deps.rejectFormat).toHaveBeenCalledTimes(1);
  });

  it.each([[{ paths: [] }], [{}], [null], [{ paths: 'x.dwf' }]])('does nothing for a drop carrying no paths: %j', async (payload) => {
    const { deps, drop } = handler();
    await drop.drop(payload);
    expect(deps.open).not.toHaveBeenCalled();
    expect(deps.rejectFormat).not.toHaveBeenCalled();
    expect(deps.showOverlay).toHaveBeenLastCalledWith(false);
  });

  it('ignores a second drop while the first file is still opening', async () => {
    let finish: (opened: boolean) => void = () => {};
    const { deps, drop } = handler(() => new Promise((resolve) => (finish = resolve)));
    const first = drop.drop({ paths: ['/d/a.dwf'] });
    await drop.drop({ paths: ['/d/b.dwf'] });
    finish(true);
    await first;
    deps.open.mockImplementation(async () => true);
    await drop.drop({ paths: ['/d/c.dwf'] });
    expect(deps.open.mock.calls.map((c) => c[0])).toEqual(['/d/a.dwf', '/d/c.dwf']);
  });

  it('shows the overlay while dragging and hides it on leave or drop', async () => {
    const { deps, drop } = handler();
    drop.dragOver();
    drop.dragLeave();
    drop.dragOver();
    await drop.drop({ paths: ['/d/a.pdf'] });
    expect(deps.showOverlay.mock.calls.map((c) => c[0])).toEqual([true, false, true, false]);
  });

  it('skips paths that are not texts', () => {
    expect(firstDrawingPath([42, null, '/d/x.dwf'])).toBe('/d/x.dwf');
    expect(firstDrawingPath(['/d/dwf', '/d/x.dwf.txt'])).toBeNull();
  });
});
