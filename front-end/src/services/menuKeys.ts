// Keyboard rules of the drop-down menus (the menu-button pattern): arrows move between items and wrap,
// Home and End go to the ends.

/** The item to focus after `key` with `current` focused among `count` items; null for other keys. */
export function menuFocusAfter(key: string, current: number, count: number): number | null {
  if (count <= 0) return null;
  switch (key) {
    case 'ArrowDown':
      return current < 0 ? 0 : (current + 1) % count;
    case 'ArrowUp':
      return current < 0 ? count - 1 : (current - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

/** Keys on a closed menu's trigger that open it, and the item each focuses first. */
export function openingFocus(key: string, activeIndex: number, count: number): number | null {
  if (count <= 0) return null;
  if (key === 'ArrowDown') return activeIndex >= 0 ? activeIndex : 0;
  if (key === 'ArrowUp') return activeIndex >= 0 ? activeIndex : count - 1;
  return null;
}
