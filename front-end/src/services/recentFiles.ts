// The recently opened files, shared by every window through local storage.
import { pathFileName } from './pathNames';

export interface RecentFile {
  path: string;
  name: string;
  openedAt: string;
}

export const recentFilesKey = 'pemra-recent-files';
/** Enough for a working set of drawings without a long list to scan. */
export const MAX_RECENT_FILES = 8;

function storage(): Storage | null {
  try {
    return typeof localStorage !== 'undefined' ? localStorage : null;
  } catch {
    return null;
  }
}

function isRecentFile(value: unknown): value is RecentFile {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.path === 'string' && typeof entry.name === 'string' && typeof entry.openedAt === 'string';
}

/** The stored list; empty when missing, unreadable or storage is unavailable. */
export function listRecentFiles(): RecentFile[] {
  try {
    const text = storage()?.getItem(recentFilesKey);
    if (!text) return [];
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter(isRecentFile) : [];
  } catch {
    return [];
  }
}

function writeRecentFiles(list: RecentFile[]): void {
  try {
    storage()?.setItem(recentFilesKey, JSON.stringify(list));
  } catch {
    // Storage refused the write: the list just stays as it was.
  }
}

/** The file name of a path without its last extension; a name that is only ".ext" stays whole. */
export function recentFileName(path: string): string {
  const name = pathFileName(path);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

export function addRecentFile(path: string, now: Date = new Date()): void {
  const rest = listRecentFiles().filter((entry) => entry.path !== path);
  const entry: RecentFile = { path, name: recentFileName(path), openedAt: now.toISOString() };
  writeRecentFiles([entry, ...rest].slice(0, MAX_RECENT_FILES));
}

export function removeRecentFile(path: string): void {
  writeRecentFiles(listRecentFiles().filter((entry) => entry.path !== path));
}
