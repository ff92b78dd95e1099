// The sidebar's width: kept in bounds while dragged or moved with the keyboard.

export const sidebarMinWidth = 180;
export const sidebarMaxWidth = 520;
export const sidebarStartWidth = 260;
const keyStep = 16;
const shiftKeyStep = 64;

export function clampSidebarWidth(width: number): number {
  return Math.min(sidebarMaxWidth, Math.max(sidebarMinWidth, width));
}

/** The width after a key on the focused handle, or null for a key the handle does not take. */
export function widthAfterKey(width: number, key: string, shift: boolean): number | null {
  const step = shift ? shiftKeyStep : keyStep;
  switch (key) {
    case 'ArrowLeft':
      return clampSidebarWidth(width - step);
    case 'ArrowRight':
      return clampSidebarWidth(width + step);
    case 'Home':
      return sidebarMinWidth;
    case 'End':
      return sidebarMaxWidth;
    default:
      return null;
  }
}
