// The raw call and the native file dialogs.
import { shellBridge, type OpenDialogOptions, type SaveDialogOptions } from './bridge';

/** Sends a command; rejects with the back-end's error value. */
export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return shellBridge().invoke(command, args) as Promise<T>;
}

export function openFileDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return shellBridge().openDialog(Object.freeze({ ...options }));
}

export function saveFileDialog(options: SaveDialogOptions): Promise<string | null> {
  return shellBridge().saveDialog(Object.freeze({ ...options }));
}
