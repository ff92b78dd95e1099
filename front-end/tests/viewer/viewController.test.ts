import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ViewController, type ViewControllerHost } from '../../src/viewer/viewController';

class Host implements ViewControllerHost {
  paints = 0;
  zooms = 0;
  cursor = '';
  time = 0;
  requestPaint() {
    this.paints++;
  }
  zoomed() {
    this.zooms++;
  }
  setCursor(c: string) {
    this.cursor = c;
  }
  now() {
    return this.time;
  }
}

describe('ViewController', () => {
  let host: Host;
  let vc: ViewController;
  beforeEach(() => {
    vi.useFakeTimers();
    host = new Host();
    vc = new ViewController(host);
    vc.resize(600, 400, 2);
    vc.sheet = { width: 1000, height: 500 };
    vc.fit();
  });
  afterEach(() => {
    vc.dispose();
    vi.useRealTimers();
  });

  it('sizes the backing store in device pixels and keeps the view when the window grows', () => {
    expect([vc.W, vc.H]).toEqual([1200, 800]);
    const before = { ...vc.view };
    vc.resize(900, 700, 2);
    expect(vc.view).toEqual(before);
  });

  it.each([
    [349, false],
    [351, true],
  ])('a second middle press %s ms after the first starts a pan: %s', (gap, pans) => {
    vc.middlePress(10, 10);
    vc.pointerUp();
    vc.panByCss(300, 0);
    const moved = vc.view.tx;
    host.time += gap;
    expect(vc.middlePress(10, 10)).toBe(pans);
    expect(vc.view.tx === moved).toBe(pans);
  });

  it('fits on the second of three quick presses and pans on the third', () => {
    expect(vc.middlePress(0, 0)).toBe(true);
    vc.pointerUp();
    host.time += 100;
    expect(vc.middlePress(0, 0)).toBe(false);
    host.time += 100;
    expect(vc.middlePress(0, 0)).toBe(true);
  });

  it('moves the view by the pointer movement in device pixels while panning', () => {
    const tx = vc.view.tx;
    const ty = vc.view.ty;
    vc.middlePress(100, 100);
    vc.pointerMove(110, 95);
    expect([vc.view.tx - tx, vc.view.ty - ty]).toEqual([20, -10]);
    expect(vc.interacting).toBe(true);
    vc.pointerUp();
    vc.pointerMove(200, 200);
    expect(vc.view.tx - tx).toBe(20);
  });

  it('ends the interaction 260 ms after the last wheel event, or at once at the end of a pan', () => {
    vc.wheel(300, 200, -100);
    const paints = host.paints;
    vi.advanceTimersByTime(259);
    expect(vc.interacting).toBe(true);
    vi.advanceTimersByTime(1);
    expect(vc.interacting).toBe(false);
    expect(host.paints).toBe(paints + 1);

    vc.middlePress(0, 0);
    vc.pointerMove(5, 5);
    vc.pointerUp();
    expect(vc.interacting).toBe(false);
  });

  it('zooms about the cursor in device pixels and runs the level-of-detail check', () => {
    const before = { ...vc.view };
    vc.wheel(300, 200, 100);
    const px = 600;
    expect((px - vc.view.tx) / vc.view.s).toBeCloseTo((px - before.tx) / before.s, 9);
    expect(vc.view.s / before.s).toBeCloseTo(0.8607, 4);
    expect(host.zooms).toBe(1);
  });

  it('shows the zoom cursor for 300 ms, but never while panning', () => {
    vc.wheel(0, 0, -1);
    expect(host.cursor).toBe('zoom-in');
    vc.wheel(0, 0, 1);
    expect(host.cursor).toBe('zoom-out');
    vi.advanceTimersByTime(300);
    expect(host.cursor).toBe('');
    vc.middlePress(0, 0);
    vc.wheel(0, 0, -1);
    vi.advanceTimersByTime(300);
    expect(host.cursor).toBe('grabbing');
  });

  it('keeps part of the page in the canvas whatever the pan', () => {
    vc.panByCss(-1e6, 1e6);
    expect(vc.view.tx).toBe(120 - 1000 * vc.view.s);
    expect(vc.view.ty).toBe(800 - 120);
  });
});
