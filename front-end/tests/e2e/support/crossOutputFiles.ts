// The pages every output must draw alike, written as DWFx files, and the PDF files every output must
// draw alike once read, by the back-end's fixture tool (the same ones its cross-output test compares
// the page SVG, PDF and DWFx outputs on).
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { buildDir } from './loopbackHost';

export const crossOutputTool = resolve(buildDir, 'bin/tavro-cross-output-files');

export interface CrossOutputPage {
  name: string;
  file: string;
  /** Pixels apart that inks of the two renders may lie, at `width` pixels across the page. */
  tolerance: number;
  /** The layers hidden for the second comparison. */
  hidden: string[];
}

export interface CrossOutputFiles {
  /** The render width the tolerances are given at. */
  width: number;
  /** How much of each render's ink must lie near the other's. */
  leastOverlap: number;
  pages: CrossOutputPage[];
}

export function crossOutputToolBuilt(): boolean {
  return existsSync(crossOutputTool);
}

/** Writes the pages into `folder`. */
export function writeCrossOutputFiles(folder: string): CrossOutputFiles {
  return JSON.parse(execFileSync(crossOutputTool, [folder], { encoding: 'utf8' })) as CrossOutputFiles;
}
