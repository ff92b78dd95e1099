// The sheet pairs the sidebar lists during a comparison.
import type { CompareState } from './compareState';

export interface PairItem {
  idx: number;
  /** null when that side has no sheet in this pair. */
  nameA: string | null;
  nameB: string | null;
}

function nameOrNull(name: unknown): string | null {
  return typeof name === 'string' ? name : null;
}

export function pairItems(state: CompareState): PairItem[] {
  if (state.mode === 'sheet') {
    return [{ idx: 0, nameA: nameOrNull(state.result?.page_a_name), nameB: nameOrNull(state.result?.page_b_name) }];
  }
  return state.pages.map((pair, idx) => ({ idx, nameA: nameOrNull(pair.page_a_name), nameB: nameOrNull(pair.page_b_name) }));
}

/** Pairs cannot be chosen outside "document" mode when there is at most one. */
export function pairsDisabled(state: CompareState, count: number): boolean {
  return state.mode !== 'document' && count <= 1;
}
