// Writes the two-sheet DWFx of the measuring tests: the first sheet plotted at 1:100 (a W2X sidecar
// beside its page) with a line and an open outline, the second without a scale.

import { writeFileSync } from 'node:fs';
import { storedZip } from '../support/storedZip';

export const SHEET = { width: 1000, height: 700 };
/** The line of the first sheet: 500 page units long. */
export const LINE = { from: { x: 0, y: 0 }, to: { x: 300, y: 400 } };
/** Three corners of a right triangle, drawn as an open path on the first sheet. */
export const OUTLINE = [
  { x: 500, y: 100 },
  { x: 800, y: 100 },
  { x: 800, y: 400 },
];

const path = (points: { x: number; y: number }[]) =>
  `<Path Data="M ${points.map((p) => `${p.x},${p.y}`).join(' L ')}" Stroke="#FF000000" StrokeThickness="2"/>`;

function fixedPage(body: string): string {
  return `<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="${SHEET.width}" Height="${SHEET.height}">${body}</FixedPage>`;
}

export function writeMeasureDwfx(file: string): string {
  const enc = new TextEncoder();
  writeFileSync(
    file,
    storedZip([
      { name: 'manifest.xml', data: enc.encode('<Manifest><Section name="p1" title="Planta"/><Section name="p2" title="Esquema"/></Manifest>') },
      {
        name: 'Documents/1/FixedDocument.fdoc',
        data: enc.encode(
          '<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06"><PageContent Source="Pages/1/page.fpage"/><PageContent Source="Pages/2/page.fpage"/></FixedDocument>',
        ),
      },
      { name: 'Documents/1/Pages/1/page.fpage', data: enc.encode(fixedPage(path([LINE.from, LINE.to]) + path(OUTLINE))) },
      { name: 'Documents/1/Pages/1/sheet.xml', data: enc.encode('<?xml version="1.0"?><W2X Units="mm" PlotScale="0.01"></W2X>') },
      { name: 'Documents/1/Pages/2/page.fpage', data: enc.encode(fixedPage(path([{ x: 100, y: 100 }, { x: 900, y: 600 }]))) },
    ]),
  );
  return file;
}
