// The icon drawings as SVG nodes, built once per name and cloned for every use.
import { iconShapes, type IconShape } from './icons';

const svgNamespace = 'http://www.w3.org/2000/svg';
const templates = new Map<string, DocumentFragment>();

function shapeNode(shape: IconShape): SVGElement {
  const node = document.createElementNS(svgNamespace, shape.kind);
  const set = (name: string, value: string | number | undefined) => {
    if (value !== undefined) node.setAttribute(name, String(value));
  };
  switch (shape.kind) {
    case 'path':
      set('d', shape.d);
      break;
    case 'circle':
      set('cx', shape.cx);
      set('cy', shape.cy);
      set('r', shape.r);
      break;
    case 'rect':
      set('x', shape.x);
      set('y', shape.y);
      set('width', shape.width);
      set('height', shape.height);
      set('rx', shape.rx);
      break;
    case 'ellipse':
      set('cx', shape.cx);
      set('cy', shape.cy);
      set('rx', shape.rx);
      set('ry', shape.ry);
      break;
  }
  if (shape.kind !== 'ellipse') set('fill', shape.fill ? 'currentColor' : 'none');
  if ((shape.kind === 'path' || shape.kind === 'rect') && shape.dash) set('stroke-dasharray', shape.dash);
  return node;
}

/** A fresh copy of the drawing of `name` (the fallback glyph for an unknown name). */
export function iconNodes(name: string): DocumentFragment {
  let template = templates.get(name);
  if (!template) {
    template = document.createDocumentFragment();
    for (const shape of iconShapes(name)) template.appendChild(shapeNode(shape));
    templates.set(name, template);
  }
  return template.cloneNode(true) as DocumentFragment;
}
