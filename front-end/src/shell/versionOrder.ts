// Orders dotted version texts ("1.10.2" after "1.9"); a pre-release suffix sorts before its release.

function parts(version: string): { numbers: number[]; pre: string } {
  const [main, pre = ''] = version.trim().replace(/^v/i, '').split('-', 2);
  return { numbers: main.split('.').map((p) => (/^\d+$/.test(p) ? Number(p) : NaN)), pre };
}

/** True when `offered` is a readable version above `running`. */
export function isNewerVersion(offered: string, running: string): boolean {
  const a = parts(offered);
  const b = parts(running);
  if (a.numbers.some(Number.isNaN) || b.numbers.some(Number.isNaN)) return false;
  for (let i = 0; i < Math.max(a.numbers.length, b.numbers.length); i++) {
    const x = a.numbers[i] ?? 0;
    const y = b.numbers[i] ?? 0;
    if (x !== y) return x > y;
  }
  if (a.pre === b.pre) return false;
  if (a.pre === '') return true;
  if (b.pre === '') return false;
  return a.pre > b.pre;
}
