// Page text is drawn glyph by glyph as the drawing placed it: the canvas must not shape it again, or
// ligatures that an embedded subset font lacks make letters vanish ("buttons" drawn as "buons").

const ZWNJ = '\u200C';
/** A place between two characters where a ligature could form: not before a combining mark or at a space. */
const LIGATURE_JOIN = /(?<=[^\s])(?=[^\p{M}\s])/gu;

/** The text with a zero-width non-joiner between its characters, which stops every ligature. */
export function withoutLigatures(text: string): string {
  return text.replace(LIGATURE_JOIN, ZWNJ);
}

/**
 * Switches the context to unshaped text where it can (`textRendering`); elsewhere each text is split
 * by non-joiners. Answers how a text must be handed to `fillText`.
 */
export function unshapedTextFor(ctx: CanvasRenderingContext2D): (text: string) => string {
  if ('textRendering' in ctx) {
    ctx.textRendering = 'optimizeSpeed';
    return (text) => text;
  }
  return withoutLigatures;
}
