// Reordering sheets by dragging: when a press becomes a drag, where it would drop, what moves.

/** A press becomes a drag once the pointer has moved this far vertically (CSS px). */
export const dragThresholdPx = 5;

export type SheetView = 'list' | 'grid';

/** The entry under the pointer: its position and its box on screen. */
export interface DropHit {
  position: number;
  rect: { left: number; top: number; width: number; height: number };
}

/** The slot before which the dragged sheet would go: past the middle of an entry means after it. */
export function dropSlot(view: SheetView, hit: DropHit, x: number, y: number): number {
  const past = view === 'list' ? y > hit.rect.top + hit.rect.height / 2 : x > hit.rect.left + hit.rect.width / 2;
  return past ? hit.position + 1 : hit.position;
}

/** The position the sheet at `start` moves to when dropped at `slot`; null when nothing moves. */
export function moveTarget(start: number, slot: number): number | null {
  if (slot === start || slot === start + 1) return null;
  return slot > start ? slot - 1 : slot;
}

export class SheetDragGesture {
  start: number | null = null;
  slot: number | null = null;
  dragging = false;
  private pressY = 0;

  press(position: number, y: number): void {
    this.start = position;
    this.slot = null;
    this.dragging = false;
    this.pressY = y;
  }

  /** A pointer move; `hit` is the entry under the pointer, null over anything else. */
  move(view: SheetView, x: number, y: number, hit: DropHit | null): void {
    if (this.start === null) return;
    if (!this.dragging && Math.abs(y - this.pressY) > dragThresholdPx) this.dragging = true;
    if (this.dragging && hit !== null) this.slot = dropSlot(view, hit, x, y);
  }

  /** Ends the gesture; answers the move it asks for, if any. */
  release(): { from: number; to: number } | null {
    const { start, slot, dragging } = this;
    this.start = null;
    this.slot = null;
    this.dragging = false;
    if (!dragging || start === null || slot === null) return null;
    const to = moveTarget(start, slot);
    return to === null ? null : { from: start, to };
  }
}

/** A drag this close to the top or bottom edge of the panel (CSS px) scrolls it. */
export const edgeScrollZonePx = 40;
/** The scroll of one frame at the edge itself (CSS px); it grows from nothing across the zone. */
export const edgeScrollMaxStep = 24;

/**
 * How far a drag at (x, y) scrolls the panel this frame: up (negative) near or above its top edge, down
 * near or below its bottom edge, nothing elsewhere or beside the panel.
 */
export function edgeScrollStep(x: number, y: number, panel: { left: number; right: number; top: number; bottom: number }): number {
  if (x < panel.left || x > panel.right) return 0;
  const zone = Math.min(edgeScrollZonePx, (panel.bottom - panel.top) / 4);
  if (!(zone > 0)) return 0;
  const depth = (into: number) => Math.ceil(edgeScrollMaxStep * Math.min(1, into / zone));
  if (y < panel.top + zone) return -depth(panel.top + zone - y);
  if (y > panel.bottom - zone) return depth(y - (panel.bottom - zone));
  return 0;
}
