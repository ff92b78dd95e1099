// The file-name part of a path as the interface shows it.

/** The text after the last "/" or "\" of the path (the whole path when it has neither). */
export function pathFileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}
