// The measuring and annotation tools, their menus, and the rules of choosing them.
import type { MenuItem } from '../services/controls/MenuDropdown.svelte';
import { translate } from '../services/i18n';

export type ToolGroupId = 'dimensions' | 'areas' | 'notes';

export interface ToolEntry {
  id: string;
  /** The menu that offers it; none for the select button and for `measure-area`. */
  group: ToolGroupId | null;
  icon: string;
  labelKey: string;
}

export interface ToolGroup {
  id: ToolGroupId;
  icon: string;
  labelKey: string;
}

export const selectTool = 'select';
/** What the measure switch chooses when no other tool was chosen. */
export const defaultMeasureTool = 'measure-distance';

/** Every known tool, menu items in menu order. */
export const tools: readonly ToolEntry[] = [
  { id: 'select', group: null, icon: 'mouse-pointer', labelKey: 'measure.modes.select' },
  { id: 'measure-distance', group: 'dimensions', icon: 'ruler', labelKey: 'measure.modeLine' },
  { id: 'measure-rect', group: 'dimensions', icon: 'measure-rect', labelKey: 'measure.modeRect' },
  { id: 'measure-polyline', group: 'dimensions', icon: 'polyline', labelKey: 'measure.modePolyline' },
  { id: 'measure-angle', group: 'dimensions', icon: 'angle', labelKey: 'measure.modeAngle' },
  { id: 'measure-radius', group: 'dimensions', icon: 'radius', labelKey: 'measure.modeRadius' },
  { id: 'measure-arc', group: 'dimensions', icon: 'arc', labelKey: 'measure.modeArc' },
  { id: 'measure-area-rect', group: 'areas', icon: 'measure-area-rect', labelKey: 'measure.modeAreaRect' },
  { id: 'measure-polygon', group: 'areas', icon: 'polygon', labelKey: 'measure.modePolygon' },
  { id: 'measure-circle', group: 'areas', icon: 'circle-area', labelKey: 'measure.modeCircle' },
  { id: 'annotate-arrow', group: 'notes', icon: 'arrow', labelKey: 'measure.modeArrow' },
  { id: 'annotate-ellipse', group: 'notes', icon: 'ellipse', labelKey: 'measure.modeEllipse' },
  { id: 'annotate-cloud-rect', group: 'notes', icon: 'cloud-rect', labelKey: 'measure.modeCloudRect' },
  { id: 'annotate-cloud-poly', group: 'notes', icon: 'cloud', labelKey: 'measure.modeCloudPoly' },
  { id: 'annotate-text', group: 'notes', icon: 'type', labelKey: 'measure.modes.text' },
  { id: 'measure-area', group: null, icon: '', labelKey: '' },
];

export const toolGroups: readonly ToolGroup[] = [
  { id: 'dimensions', icon: 'ruler', labelKey: 'measure.groups.dimensions' },
  { id: 'areas', icon: 'measure-area-rect', labelKey: 'measure.groups.areas' },
  { id: 'notes', icon: 'pencil', labelKey: 'measure.groups.notes' },
];

export function isKnownTool(id: string): boolean {
  return tools.some((tool) => tool.id === id);
}

/** A group's menu items, labelled in the current language. */
export function menuItems(group: ToolGroupId): MenuItem[] {
  return tools
    .filter((tool) => tool.group === group)
    .map((tool) => ({ id: tool.id, icon: tool.icon, label: translate(tool.labelKey) }));
}

export interface ToolState {
  annotateModeActive: boolean;
  activeTool: string;
  annotationsVisible: boolean;
}

/** The measure/annotate switch: off resets the tool; on shows annotations and keeps a chosen tool. */
export function toggledMeasureMode(state: ToolState): ToolState {
  if (state.annotateModeActive) return { ...state, annotateModeActive: false, activeTool: selectTool };
  const keep = state.activeTool !== selectTool && isKnownTool(state.activeTool);
  return { annotateModeActive: true, annotationsVisible: true, activeTool: keep ? state.activeTool : defaultMeasureTool };
}
