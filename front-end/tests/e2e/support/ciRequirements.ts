// Under .ci/run (TAVRO_CI set) the end-to-end and benchmark runs need Chromium, the loopback host, the
// cross-output files tool and the real drawings: a missing one fails the run instead of letting its
// tests skip green.
import { existsSync } from 'node:fs';
import { crossOutputTool } from './crossOutputFiles';
import { chromiumBinary, hostBinary } from './loopbackHost';
import { realFilesDir } from './realFiles';

export default function setup(): void {
  const ci = process.env.TAVRO_CI;
  if (!ci || ci === '0') return;
  const required: [string, string][] = [
    ['Chromium', chromiumBinary],
    ['the loopback host', hostBinary],
    ['the cross-output files tool', crossOutputTool],
    ['the real drawings', realFilesDir],
  ];
  const missing = required.filter(([, path]) => !existsSync(path)).map(([what, path]) => `${what} (${path})`);
  if (missing.length > 0) throw new Error(`required under .ci/run, but missing: ${missing.join(', ')}`);
}
