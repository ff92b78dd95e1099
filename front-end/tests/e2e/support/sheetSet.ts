// Writes small DWFx sheet sets for the panel tests: named sheets, each with an outline, optional
// words of text and optional layers holding one coloured square each; optionally signature parts
// (unsigned placeholders carrying a method and a signing time).

import { writeFileSync } from 'node:fs';
import { storedZip } from './storedZip';

export const SHEET_SIZE = { width: 1000, height: 700 };

export interface LayerSpec {
  name: string;
  /** #RRGGBB */
  color: string;
  square: { x: number; y: number; size: number };
}

export interface SheetSpec {
  name: string;
  /** Text written on the sheet, found by the search through the page texts. */
  words?: string;
  layers?: LayerSpec[];
}

function xmlEscape(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&apos;');
}

function squarePath({ x, y, size }: LayerSpec['square'], color: string): string {
  const fill = `#FF${color.slice(1).toUpperCase()}`;
  return `<Path Data="M ${x},${y} L ${x + size},${y} L ${x + size},${y + size} L ${x},${y + size} Z" Fill="${fill}"/>`;
}

function fixedPage(sheet: SheetSpec): string {
  const { width, height } = SHEET_SIZE;
  const body = [
    `<Path Data="M 20,20 L ${width - 20},20 L ${width - 20},${height - 20} L 20,${height - 20} Z" Stroke="#FF000000" StrokeThickness="2"/>`,
  ];
  if (sheet.words) {
    body.push(`<Glyphs OriginX="60" OriginY="90" FontRenderingEmSize="36" UnicodeString="${xmlEscape(sheet.words)}" Fill="#FF000000"/>`);
  }
  for (const layer of sheet.layers ?? []) {
    body.push(`<Canvas Name="layer_${xmlEscape(layer.name)}">${squarePath(layer.square, layer.color)}</Canvas>`);
  }
  return `<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="${width}" Height="${height}">\n${body.join('\n')}\n</FixedPage>`;
}

export interface SignaturePartSpec {
  algorithm: string;
  signingTime: string;
}

function signaturePart(spec: SignaturePartSpec): string {
  return (
    '<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>' +
    `<SignatureMethod Algorithm="${xmlEscape(spec.algorithm)}"/></SignedInfo>` +
    `<Object><SigningTime>${xmlEscape(spec.signingTime)}</SigningTime></Object></Signature>`
  );
}

/** A DWFx of the sheets in the order given, each titled with its name in the manifest; optionally with annotation records. */
export function writeSheetSetDwfx(path: string, sheets: SheetSpec[], signatures: SignaturePartSpec[] = [], annotations?: unknown[]): string {
  const enc = new TextEncoder();
  const sections = sheets.map((sheet, i) => `<Section name="page-${i + 1}" title="${xmlEscape(sheet.name)}"/>`).join('');
  const pageRefs = sheets.map((_, i) => `<PageContent Source="Pages/${i + 1}.fpage"/>`).join('');
  writeFileSync(
    path,
    storedZip([
      { name: 'manifest.xml', data: enc.encode(`<Manifest>${sections}</Manifest>`) },
      {
        name: 'Documents/1/FixedDocument.fdoc',
        data: enc.encode(`<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06">${pageRefs}</FixedDocument>`),
      },
      ...sheets.map((sheet, i) => ({ name: `Documents/1/Pages/${i + 1}.fpage`, data: enc.encode(fixedPage(sheet)) })),
      ...(annotations ? [{ name: 'Documents/1/annotations.json', data: enc.encode(JSON.stringify(annotations)) }] : []),
      ...signatures.map((spec, i) => ({
        name: `package/services/digital-signature/xml-signature/sig${i + 1}.psdsxs`,
        data: enc.encode(signaturePart(spec)),
      })),
    ]),
  );
  return path;
}
