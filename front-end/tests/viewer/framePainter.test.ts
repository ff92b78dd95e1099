import { describe, expect, it } from 'vitest';
import { FramePainter, type FramePainterHost, type Surface } from '../../src/viewer/framePainter';
import type { View } from '../../src/viewer/viewMath';

/** A surface whose context logs what is drawn on it. */
function surface(name: string, log: string[], W = 100, H = 80): Surface {
  const ctx = {
    setTransform: (...m: number[]) => log.push(`${name} transform ${m.map((v) => +v.toFixed(3)).join(',')}`),
    clearRect: () => log.push(`${name} clear`),
    drawImage: (src: { name?: string }) => log.push(`${name} draw ${src.name}`),
    imageSmoothingEnabled: false,
  };
  return { name, width: W, height: H, getContext: () => ctx as unknown as CanvasRenderingContext2D } as Surface & { name: string };
}

function setUp() {
  const log: string[] = [];
  const frames: (() => void)[] = [];
  let view: View = { s: 1, tx: 0, ty: 0 };
  let interacting = false;
  const canvas = surface('canvas', log);
  const host: FramePainterHost = {
    canvas: () => canvas,
    view: () => view,
    interacting: () => interacting,
    ready: () => true,
    frameStarting: () => {},
    paintFull: () => log.push('full paint'),
    makeSurface: () => surface('snapshot', log),
    requestFrame: (cb) => frames.push(cb),
    cancelFrame: () => {},
    now: () => 0,
    painted: () => log.push('painted'),
  };
  const painter = new FramePainter(host);
  return {
    painter,
    log,
    runFrames: () => frames.splice(0).forEach((f) => f()),
    frameCount: () => frames.length,
    setView: (v: View) => (view = v),
    setInteracting: (b: boolean) => (interacting = b),
  };
}

describe('frame painter', () => {
  it('asks for one frame however many paints are requested', () => {
    const t = setUp();
    t.painter.requestPaint();
    t.painter.requestPaint();
    expect(t.frameCount()).toBe(1);
    t.runFrames();
    expect(t.log.filter((l) => l === 'full paint')).toHaveLength(1);
  });

  it('shows the snapshot moved and scaled during a gesture, and paints in full at rest', () => {
    const t = setUp();
    t.painter.paintFrame();
    t.setInteracting(true);
    t.setView({ s: 2, tx: 10, ty: 5 });
    t.log.length = 0;
    t.painter.paintFrame();
    expect(t.log).toEqual(['canvas transform 1,0,0,1,0,0', 'canvas clear', 'canvas transform 2,0,0,2,10,5', 'canvas draw snapshot']);
    t.painter.invalidate();
    t.log.length = 0;
    t.painter.paintFrame();
    expect(t.log[0]).toBe('full paint');
    t.setInteracting(false);
    t.log.length = 0;
    t.painter.paintFrame();
    expect(t.log).toContain('full paint');
    expect(t.log.at(-1)).toBe('painted');
  });
});
