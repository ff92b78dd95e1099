// The running comparison of two sheets or documents; null while none runs.
import { writable } from 'svelte/store';

export interface CompareState {
  active: boolean;
}

export const compareState = writable<CompareState | null>(null);
