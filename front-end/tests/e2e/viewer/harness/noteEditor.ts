// Where the harness shows the text-note editor, as the overlay would after a press of the text tool.
import { writable } from 'svelte/store';

export interface NoteEditorAt {
  page: { x: number; y: number };
  screen: { x: number; y: number };
}

export const noteEditorAt = writable<NoteEditorAt | null>(null);
