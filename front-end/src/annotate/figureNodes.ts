// The SVG nodes of one layer figure, made directly rather than through templates: a sheet may carry
// thousands of figures, and each is rebuilt whole only when its own figure changes. Texts go in as
// text nodes only.
import { layerSizes, type LayerFigure } from './layerFigures';

const svgNs = 'http://www.w3.org/2000/svg';

type Attributes = Record<string, string | number | null | undefined>;

function add(parent: ParentNode, tag: string, className: string, attributes: Attributes): SVGElement {
  const element = document.createElementNS(svgNs, tag);
  if (className !== '') element.setAttribute('class', className);
  for (const [name, value] of Object.entries(attributes)) {
    if (value !== null && value !== undefined && value !== '') element.setAttribute(name, String(value));
  }
  parent.appendChild(element);
  return element;
}

/**
 * Replaces what `group` draws by `figure`, at mark scale g, in the layer's order: highlight, hit
 * area, strokes, heads, note, handles, labels. The tooltip the layer puts in the group is kept, with
 * the figure's text of now (a vertex drag changes it under the pointer).
 */
export function drawFigureNodes(group: SVGGElement, figure: LayerFigure, g: number): void {
  for (const child of Array.from(group.children)) {
    if (child.localName !== 'title') child.remove();
    else if (child.textContent !== figure.tooltip) child.textContent = figure.tooltip;
  }
  const parts = document.createDocumentFragment();
  if (figure.highlight) add(parts, 'path', 'highlight', { d: figure.highlight, 'stroke-width': layerSizes.highlightWidth / g });
  if (figure.hit) add(parts, 'path', 'hit', { d: figure.hit.d, fill: figure.hit.fill, 'stroke-width': layerSizes.hitWidth / g, 'data-press': 'figure' });
  for (const stroke of figure.strokes) {
    add(parts, 'path', 'stroke', { d: stroke.d, stroke: figure.color, 'stroke-width': stroke.width, 'stroke-dasharray': stroke.dashes, opacity: stroke.opacity });
  }
  for (const head of figure.heads) add(parts, 'path', 'head', { d: head, fill: figure.color });
  const note = figure.note;
  if (note) {
    const text = add(parts, 'text', 'note', { x: note.x, y: note.y, 'font-size': note.size, fill: note.fill, 'stroke-width': note.halo, 'data-press': 'figure' });
    note.lines.forEach((line, i) => {
      add(text, 'tspan', '', { x: note.x, dy: i === 0 ? 0 : note.size * 1.25 }).textContent = line;
    });
  }
  const handleStroke = layerSizes.handleStroke / g;
  if (figure.handleDots) add(parts, 'path', 'handle', { d: figure.handleDots, fill: '#ffffff', 'stroke-width': handleStroke });
  else {
    for (const h of figure.handles) add(parts, 'circle', 'handle', { cx: h.x, cy: h.y, r: h.r, fill: h.fill, 'stroke-width': handleStroke, 'data-vertex': h.index });
  }
  for (const label of figure.labels) {
    add(parts, 'text', 'label', {
      x: label.x,
      y: label.y,
      'font-size': label.size,
      'font-weight': label.weight,
      fill: label.fill,
      'stroke-width': label.halo,
      'dominant-baseline': label.centred ? 'middle' : null,
    }).textContent = label.text;
  }
  group.appendChild(parts);
}
