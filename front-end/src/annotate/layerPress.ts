// What a press on an annotation does, by its modifier keys and the active tool.

export type PressAction = 'remove' | 'toggle' | 'add' | 'unselect' | 'select' | null;

export interface PressKeys {
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** Ctrl/Cmd removes whatever the tool; the select tool selects; a drawing tool takes the press as a point. */
export function pressAction(keys: PressKeys, activeTool: string): PressAction {
  if (keys.ctrlKey || keys.metaKey) return 'remove';
  if (activeTool !== 'select') return null;
  if (keys.altKey && keys.shiftKey) return 'toggle';
  if (keys.shiftKey) return 'add';
  if (keys.altKey) return 'unselect';
  return 'select';
}
