import { describe, expect, it } from 'vitest';
import { dropSlot, edgeScrollMaxStep, edgeScrollStep, moveTarget, SheetDragGesture, type DropHit } from '../../src/panels/sheetDrag';

const row = (position: number): DropHit => ({ position, rect: { left: 0, top: position * 40, width: 200, height: 40 } });

describe('drop slot', () => {
  it.each([
    ['list', 2, 100, 85, 2],
    ['list', 2, 100, 105, 3],
    ['grid', 2, 90, 200, 2],
    ['grid', 2, 110, 10, 3],
  ] as const)('%s view over entry %i at (%i, %i) gives slot %i', (view, position, x, y, slot) => {
    expect(dropSlot(view, row(position), x, y)).toBe(slot);
  });
});

describe('slot to target', () => {
  it.each([
    [0, 0, null],
    [0, 1, null],
    [0, 3, 2],
    [0, 2, 1],
    [2, 0, 0],
    [2, 1, 1],
    [2, 3, null],
    [1, 3, 2],
  ])('from %i dropped at slot %i moves to %s', (start, slot, target) => {
    expect(moveTarget(start, slot)).toBe(target);
  });
});

describe('drag gesture', () => {
  it('dragging the first of three below the third asks to move 0 to 2', () => {
    const gesture = new SheetDragGesture();
    gesture.press(0, 20);
    gesture.move('list', 50, 60, row(1));
    gesture.move('list', 50, 115, row(2));
    expect(gesture.release()).toEqual({ from: 0, to: 2 });
  });

  it('a press that moves 5 px or less is a click, not a drag', () => {
    const gesture = new SheetDragGesture();
    gesture.press(0, 20);
    gesture.move('list', 50, 25, row(0));
    expect(gesture.dragging).toBe(false);
    expect(gesture.release()).toBeNull();
  });

  it('a release just beside its own row moves nothing, and over nothing keeps the last slot', () => {
    const gesture = new SheetDragGesture();
    gesture.press(1, 60);
    gesture.move('list', 50, 45, row(1));
    expect(gesture.release()).toBeNull();
    gesture.press(1, 60);
    gesture.move('list', 50, 10, row(0));
    gesture.move('list', 500, 500, null);
    expect(gesture.release()).toEqual({ from: 1, to: 0 });
  });
});

describe('scrolling at the panel edges while dragging', () => {
  const panel = { left: 0, right: 200, top: 100, bottom: 700 };
  it.each([
    ['in the middle', 100, 400, 0],
    ['just inside the top zone', 100, 139, -1],
    ['half way into the top zone', 100, 120, -edgeScrollMaxStep / 2],
    ['at the top edge', 100, 100, -edgeScrollMaxStep],
    ['above the panel', 100, 20, -edgeScrollMaxStep],
    ['half way into the bottom zone', 100, 680, edgeScrollMaxStep / 2],
    ['below the panel', 100, 900, edgeScrollMaxStep],
    ['beside the panel', 300, 690, 0],
  ])('%s', (_, x, y, step) => {
    expect(edgeScrollStep(x, y, panel)).toBe(step);
  });

  it('narrows the zones of a low panel so that its middle never scrolls', () => {
    const low = { left: 0, right: 200, top: 0, bottom: 80 };
    expect(edgeScrollStep(100, 40, low)).toBe(0);
    expect(edgeScrollStep(100, 0, low)).toBe(-edgeScrollMaxStep);
  });
});
