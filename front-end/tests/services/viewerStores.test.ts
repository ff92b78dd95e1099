import { describe, expect, it } from 'vitest';
import { get, type Writable } from 'svelte/store';
import * as stores from '../../src/services/viewerStores';

function notificationsOf<T>(store: Writable<T>, write: () => void): number {
  let calls = 0;
  const stop = store.subscribe(() => calls++);
  write();
  stop();
  return calls - 1;
}

describe('viewer stores', () => {
  it('start at their defaults', () => {
    expect(get(stores.currentDocId)).toBe('');
    expect(get(stores.documentInfo)).toBeNull();
    expect(get(stores.documentLoaded)).toBe(false);
    expect(get(stores.sheets)).toEqual([]);
    expect(get(stores.currentPage)).toBe(0);
    expect(get(stores.verificationReports).size).toBe(0);
    expect(get(stores.sidebarTab)).toBe('sheets');
    expect(get(stores.activeTool)).toBe('select');
    expect(get(stores.annotationsVisible)).toBe(true);
    expect(get(stores.selectionCursor)).toBeNull();
    expect(get(stores.zoomLevel)).toBe(100);
  });

  it('notify nobody when a number, text, boolean or null is set to the same value', () => {
    expect(notificationsOf(stores.currentPage, () => stores.currentPage.set(0))).toBe(0);
    expect(notificationsOf(stores.searchQuery, () => stores.searchQuery.set(''))).toBe(0);
    expect(notificationsOf(stores.documentLoaded, () => stores.documentLoaded.set(false))).toBe(0);
    expect(notificationsOf(stores.documentInfo, () => stores.documentInfo.set(null))).toBe(0);
    expect(notificationsOf(stores.zoomLevel, () => stores.zoomLevel.set(150))).toBe(1);
  });

  it('always notify when a list, record or map is set, even to the same one', () => {
    const same = get(stores.sheets);
    expect(notificationsOf(stores.sheets, () => stores.sheets.set(same))).toBe(1);
    const reports = get(stores.verificationReports);
    expect(notificationsOf(stores.verificationReports, () => stores.verificationReports.set(reports))).toBe(1);
  });
});
