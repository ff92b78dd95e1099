import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  addRecentFile,
  listRecentFiles,
  MAX_RECENT_FILES,
  recentFileName,
  recentFilesKey,
  removeRecentFile,
} from '../../src/services/recentFiles';
import { MemoryStorage } from '../support/memoryStorage';

let storage: MemoryStorage;

beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
});

afterEach(() => vi.unstubAllGlobals());

const at = (minute: number) => new Date(Date.UTC(2025, 2, 1, 9, minute));

describe('recent files', () => {
  it('keeps the newest first, at most eight, the oldest dropped', () => {
    for (let i = 1; i <= 9; i++) addRecentFile(`/d/f${i}.dwfx`, at(i));
    const list = listRecentFiles();
    expect(list).toHaveLength(MAX_RECENT_FILES);
    expect(list.map((e) => e.path)).toEqual([9, 8, 7, 6, 5, 4, 3, 2].map((i) => `/d/f${i}.dwfx`));
    expect(list[0]).toEqual({ path: '/d/f9.dwfx', name: 'f9', openedAt: '2025-03-01T09:09:00.000Z' });
  });

  it('moves a file opened again to the top with its new time instead of listing it twice', () => {
    addRecentFile('/d/a.dwf', at(1));
    addRecentFile('/d/b.dwf', at(2));
    addRecentFile('/d/a.dwf', at(3));
    expect(listRecentFiles().map((e) => [e.path, e.openedAt])).toEqual([
      ['/d/a.dwf', '2025-03-01T09:03:00.000Z'],
      ['/d/b.dwf', '2025-03-01T09:02:00.000Z'],
    ]);
  });

  it('compares paths exactly, letter case included', () => {
    addRecentFile('/d/A.dwf', at(1));
    addRecentFile('/d/a.dwf', at(2));
    expect(listRecentFiles()).toHaveLength(2);
  });

  it('removes every entry of a path and leaves the rest', () => {
    storage.setItem(
      recentFilesKey,
      JSON.stringify([
        { path: '/x', name: 'x', openedAt: 't' },
        { path: '/y', name: 'y', openedAt: 't' },
        { path: '/x', name: 'x', openedAt: 't' },
      ]),
    );
    removeRecentFile('/x');
    expect(listRecentFiles().map((e) => e.path)).toEqual(['/y']);
  });

  it.each([
    ['not JSON', '{oops'],
    ['JSON that is not a list', '{"path":"/x"}'],
  ])('reads %s as an empty list and overwrites it on the next change', (_name, text) => {
    storage.setItem(recentFilesKey, text);
    expect(listRecentFiles()).toEqual([]);
    addRecentFile('/d/a.pdf', at(0));
    expect(listRecentFiles().map((e) => e.path)).toEqual(['/d/a.pdf']);
  });

  it('skips list entries that are not recent-file records', () => {
    storage.setItem(recentFilesKey, JSON.stringify([null, 7, { path: 3 }, { path: '/ok', name: 'ok', openedAt: 't' }]));
    expect(listRecentFiles().map((e) => e.path)).toEqual(['/ok']);
  });

  it('gives an empty list and writes nothing when storage is unavailable', () => {
    vi.stubGlobal('localStorage', {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    });
    expect(listRecentFiles()).toEqual([]);
    expect(() => addRecentFile('/d/a.dwf')).not.toThrow();
  });
});

describe('recentFileName', () => {
  it.each([
    ['/home/ana/Planta.dwfx', 'Planta'],
    ['/home/ana/planta.v2.final.dwf', 'planta.v2.final'],
    ['/home/ana/.dwf', '.dwf'],
    ['/home/ana/semextensao', 'semextensao'],
    ['solto.pdf', 'solto'],
    ['/pasta/', ''],
  ])('%s is shown as %j', (path, name) => {
    expect(recentFileName(path)).toBe(name);
  });
});
