// White paint in the forms the page geometry carries ("#FFFFFF", "rgba(255,255,255,0.5)").

/** True for white, whatever its opacity. */
export function isWhite(color: string): boolean {
  const c = color.trim().toLowerCase();
  if (c === 'white' || c === '#fff' || c === '#ffffff') return true;
  return /^rgba?\(\s*255\s*,\s*255\s*,\s*255\s*(,[^)]*)?\)$/.test(c);
}
