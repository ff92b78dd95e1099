// Delete and Backspace remove the selected annotations of the shown sheet.
import { get } from 'svelte/store';
import { activeTool, annotateModeActive, currentPage } from '../services/viewerStores';
import { isFigureTool } from './annotationRecord';
import { removeSelectedOnSheet, selectedAnnotationIds } from './annotationStore';

/** Key presses typed into a field belong to the field. */
function typedIntoField(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || typeof element.tagName !== 'string') return false;
  return ['INPUT', 'SELECT', 'TEXTAREA'].includes(element.tagName) || element.isContentEditable === true;
}

/** A tool that places points, whose Backspace takes back its last point instead. */
const placesPoints = (tool: string) => tool.startsWith('measure-') || isFigureTool(tool);

export function onAnnotationKey(event: KeyboardEvent): void {
  if (event.key !== 'Delete' && event.key !== 'Backspace') return;
  if (typedIntoField(event.target) || !get(annotateModeActive) || placesPoints(get(activeTool))) return;
  if (get(selectedAnnotationIds).size === 0) return;
  event.preventDefault();
  removeSelectedOnSheet(get(currentPage));
}
