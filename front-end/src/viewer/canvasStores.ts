// The drawing canvas's view and controls, for the overlay and other components that follow it.
import { writable } from 'svelte/store';

/** A page point (x, y) lies at CSS pixel ((s x + tx) / dpr, (s y + ty) / dpr) of the canvas. */
export interface CanvasViewState {
  s: number;
  tx: number;
  ty: number;
  dpr: number;
  /** The shown sheet's size in page units. */
  pageW: number;
  pageH: number;
}

export interface CanvasController {
  /** Zooms about a client point by exp(-deltaY x 0.0015), as the wheel does. */
  zoomAtClient(clientX: number, clientY: number, deltaY: number): void;
  panByCss(dx: number, dy: number): void;
  resetView(): void;
}

export const canvasView = writable<CanvasViewState>({ s: 1, tx: 0, ty: 0, dpr: 1, pageW: 0, pageH: 0 });
export const canvasController = writable<CanvasController | null>(null);
