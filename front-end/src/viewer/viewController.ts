// The canvas's view and the gestures that move it: fit, wheel zoom about the cursor, middle-button
// pan and double-press reset, limits, pixel ratio and sizing, and the settling of an interaction.

import {
  backingSize,
  fitView,
  limitPan,
  wheelFactor,
  zoomAt,
  type SheetSize,
  type View,
} from './viewMath';

export interface ViewControllerHost {
  /** Asks for one paint on the next animation frame (the host coalesces). */
  requestPaint(): void;
  /** After every wheel zoom: the level-of-detail check. */
  zoomed(): void;
  setCursor(cursor: string): void;
  now(): number;
}

/** An interaction is over this long after its last wheel or pan event: then the full paint follows. */
const SETTLE_MS = 260;
/** The zoom cursor goes back to the default this long after the last wheel event. */
const WHEEL_CURSOR_MS = 300;
/** A second middle press within this time resets the view instead of panning. */
const DOUBLE_PRESS_MS = 350;

export const LEFT_BUTTON = 0;
export const MIDDLE_BUTTON = 1;

export class ViewController {
  view: View = { s: 1, tx: 0, ty: 0 };
  dpr = 1;
  W = 1;
  H = 1;
  /** The shown sheet's size, or null without a sheet. */
  sheet: SheetSize | null = null;
  interacting = false;
  panning = false;

  private settleTimer: ReturnType<typeof setTimeout> | null = null;
  private cursorTimer: ReturnType<typeof setTimeout> | null = null;
  private lastX = 0;
  private lastY = 0;
  private lastPanPress: number | null = null;

  constructor(private readonly host: ViewControllerHost) {}

  /** The container's size changed (or the canvas was mounted): the view is kept, not fitted again. */
  resize(cssW: number, cssH: number, dpr: number): void {
    this.dpr = dpr;
    const { W, H } = backingSize(cssW, cssH, dpr);
    this.W = W;
    this.H = H;
    this.applyLimits();
    this.host.requestPaint();
  }

  fit(): void {
    if (this.sheet === null) return;
    this.view = fitView(this.sheet, this);
  }

  resetView(): void {
    this.fit();
    this.host.requestPaint();
  }

  /** Zooms about a point given in CSS pixels from the canvas's top-left corner. */
  zoomAtCss(x: number, y: number, deltaY: number): void {
    this.view = zoomAt(this.view, x * this.dpr, y * this.dpr, wheelFactor(deltaY));
    this.applyLimits();
    this.markInteraction();
    this.host.requestPaint();
    this.host.zoomed();
  }

  /** A wheel event over the canvas, its position in CSS pixels from the canvas's corner. */
  wheel(x: number, y: number, deltaY: number): void {
    this.zoomAtCss(x, y, deltaY);
    if (this.panning) return;
    this.host.setCursor(deltaY < 0 ? 'zoom-in' : 'zoom-out');
    if (this.cursorTimer !== null) clearTimeout(this.cursorTimer);
    this.cursorTimer = setTimeout(() => {
      this.cursorTimer = null;
      if (!this.panning) this.host.setCursor('');
    }, WHEEL_CURSOR_MS);
  }

  panByCss(dx: number, dy: number): void {
    this.view = { s: this.view.s, tx: this.view.tx + dx * this.dpr, ty: this.view.ty + dy * this.dpr };
    this.applyLimits();
    this.markInteraction();
    this.host.requestPaint();
  }

  /** A middle-button press at client (x, y): true when it starts a pan (the caller captures the pointer). */
  middlePress(x: number, y: number): boolean {
    const t = this.host.now();
    if (this.lastPanPress !== null && t - this.lastPanPress < DOUBLE_PRESS_MS) {
      this.lastPanPress = null;
      this.resetView();
      return false;
    }
    this.lastPanPress = t;
    this.panning = true;
    this.lastX = x;
    this.lastY = y;
    this.host.setCursor('grabbing');
    return true;
  }

  pointerMove(x: number, y: number): void {
    if (!this.panning) return;
    const dx = x - this.lastX;
    const dy = y - this.lastY;
    this.lastX = x;
    this.lastY = y;
    this.panByCss(dx, dy);
  }

  /** Pointer released or gone: a pan ends, and with it the interaction. */
  pointerUp(): void {
    const wasPanning = this.panning;
    this.panning = false;
    this.host.setCursor('');
    if (wasPanning) this.endInteraction();
  }

  dispose(): void {
    if (this.settleTimer !== null) clearTimeout(this.settleTimer);
    if (this.cursorTimer !== null) clearTimeout(this.cursorTimer);
    this.settleTimer = null;
    this.cursorTimer = null;
  }

  applyLimits(): void {
    if (this.sheet === null) return;
    this.view = limitPan(this.view, this.sheet, this);
  }

  private markInteraction(): void {
    this.interacting = true;
    if (this.settleTimer !== null) clearTimeout(this.settleTimer);
    this.settleTimer = setTimeout(() => {
      this.settleTimer = null;
      this.interacting = false;
      this.host.requestPaint();
    }, SETTLE_MS);
  }

  private endInteraction(): void {
    if (!this.interacting) return;
    if (this.settleTimer !== null) clearTimeout(this.settleTimer);
    this.settleTimer = null;
    this.interacting = false;
    this.host.requestPaint();
  }
}
