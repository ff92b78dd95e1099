import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PageGeometry } from '../../src/viewer/pageGeometry';
import { SnapIndexPublisher } from '../../src/viewer/snapIndexPublisher';

const sheet = (width: number): PageGeometry => ({ width, height: 1, prims: [], fonts: [] });

describe('SnapIndexPublisher', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('clears at once, builds after the current work, and publishes only the newest sheet', () => {
    const published: unknown[] = [];
    const built: number[] = [];
    let n = 0;
    const pub = new SnapIndexPublisher(
      () => {
        built.push(n);
        return `index ${n}`;
      },
      (i) => published.push(i),
    );
    n = 1;
    pub.sheetShown(sheet(1));
    expect(published).toEqual([]);
    n = 2;
    pub.sheetShown(sheet(2));
    vi.runAllTimers();
    expect(built).toEqual([2]);
    pub.sheetShown(sheet(3));
    pub.sheetShown(null);
    vi.runAllTimers();
    expect(published).toEqual(['index 2', null]);
  });

  it('publishes a build that finishes later only while its sheet is still the newest', async () => {
    const published: unknown[] = [];
    const finish: ((index: string) => void)[] = [];
    const seen: (() => boolean)[] = [];
    const pub = new SnapIndexPublisher<string>(
      (_, cancelled) => {
        seen.push(cancelled);
        return new Promise((done) => finish.push(done));
      },
      (i) => published.push(i),
    );
    pub.sheetShown(sheet(1));
    vi.runAllTimers();
    pub.sheetShown(sheet(2));
    vi.runAllTimers();
    expect(seen.map((cancelled) => cancelled())).toEqual([true, false]);
    finish[0]('old');
    finish[1]('new');
    await vi.waitFor(() => expect(published).toEqual(['new']));
  });
});
