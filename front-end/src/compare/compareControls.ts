// What the compare control panel shows for the running comparison.
import { translate } from '../services/i18n';
import type { BlendMode, CompareState, SplitMode } from './compareState';

export type Side = 'A' | 'B';

export interface DocumentGroup {
  side: Side;
  color: string;
  original: boolean;
  opacity: number;
  fileName: string;
  titleKey: string;
  colorKey: string;
  opacityKey: string;
}

function group(state: CompareState, side: Side): DocumentGroup {
  const a = side === 'A';
  return {
    side,
    color: a ? state.colorA : state.colorB,
    original: a ? state.useOriginalColorsA : state.useOriginalColorsB,
    opacity: a ? state.opacityA : state.opacityB,
    fileName: a ? state.fileAName : state.fileBName,
    titleKey: a ? 'compare.docA' : 'compare.docB',
    colorKey: a ? 'compare.controls.colorA' : 'compare.controls.colorB',
    opacityKey: a ? 'compare.controls.opacityA' : 'compare.controls.opacityB',
  };
}

/** The two documents' groups, the one drawn on top first. */
export function documentGroups(state: CompareState): DocumentGroup[] {
  return state.orderAOnTop ? [group(state, 'A'), group(state, 'B')] : [group(state, 'B'), group(state, 'A')];
}

export interface ToggleButton {
  icon: string;
  tooltip: string;
  active: boolean;
}

export function blendButton(mode: BlendMode): ToggleButton {
  const multiply = mode === 'multiply';
  const name = translate(multiply ? 'compare.controls.blendMultiply' : 'compare.controls.blendNormal');
  const hint = translate(multiply ? 'compare.controls.blendMultiplyHint' : 'compare.controls.blendNormalHint');
  return { icon: multiply ? 'multiply' : 'overlay', tooltip: `${name} — ${hint}`, active: multiply };
}

const SPLIT_HINTS: Record<SplitMode, string> = {
  overlay: 'compare.controls.splitStartHint',
  'split-h': 'compare.controls.splitVerticalHint',
  'split-v': 'compare.controls.splitOffHint',
};

export function splitButton(mode: SplitMode): ToggleButton {
  return { icon: mode === 'split-v' ? 'split-v' : 'split-h', tooltip: translate(SPLIT_HINTS[mode]), active: mode !== 'overlay' };
}

export function nextSplitMode(mode: SplitMode): SplitMode {
  return mode === 'overlay' ? 'split-h' : mode === 'split-h' ? 'split-v' : 'overlay';
}
