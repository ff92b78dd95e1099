// The file-name part of a path as the interface shows it.

/** The text after the last "/" or "\" of the path (the whole path when it has neither). */
export function pathFileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** What a document is called: its title, else the name of its file, else `fallback`. */
export function documentName(title: string | null | undefined, sourcePath: string | null | undefined, fallback: string): string {
  if (title?.trim()) return title;
  return (sourcePath ? pathFileName(sourcePath) : '') || fallback;
}
