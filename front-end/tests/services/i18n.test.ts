import { afterEach, describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import {
  fillPlaceholders,
  locale,
  setLocale,
  textTables,
  translate,
  translateWith,
  type TextTree,
} from '../../src/services/i18n';

function leafKeys(tree: TextTree, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([name, node]) =>
    typeof node === 'string' ? [prefix + name] : leafKeys(node, `${prefix}${name}.`),
  );
}

function leaves(tree: TextTree): Map<string, string> {
  const out = new Map<string, string>();
  for (const key of leafKeys(tree)) {
    let node: string | TextTree = tree;
    for (const part of key.split('.')) node = (node as TextTree)[part];
    out.set(key, node as string);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

afterEach(() => setLocale('pt'));

describe('text tables', () => {
  it('hold the same 502 keys in the same order, in 27 sections, at most three levels below a section', () => {
    const pt = leafKeys(textTables.pt);
    expect(pt).toHaveLength(502);
    expect(leafKeys(textTables.en)).toEqual(pt);
    expect(Object.keys(textTables.pt)).toHaveLength(27);
    expect(Math.max(...pt.map((key) => key.split('.').length))).toBeLessThanOrEqual(4);
  });

  it('give every key a text in both languages with the same placeholders', () => {
    const pt = leaves(textTables.pt);
    const en = leaves(textTables.en);
    for (const [key, text] of pt) {
      expect(text, key).not.toBe('');
      expect(placeholders(en.get(key)!), key).toEqual(placeholders(text));
    }
  });

  it.each([
    ['viewer.dropHere', 'Arraste um ficheiro DWF, DWFx ou PDF para aqui', 'Drag a DWF, DWFx or PDF file here'],
    ['search.tip', 'Pesquisar (⌘F)', 'Search (Ctrl+F)'],
    ['sidebar.layers', 'Layers', 'Layers'],
    ['measure.snapEndpoint', 'Endpoint', 'Endpoint'],
    ['measure.props.strokeStyles.solid', 'Sólido', 'Solid'],
    ['languages.en', 'English', 'English'],
  ])('%s reads %j in Portuguese and %j in English', (key, pt, en) => {
    expect(translate(key)).toBe(pt);
    setLocale('en');
    expect(translate(key)).toBe(en);
  });
});

describe('translate', () => {
  it.each(['viewer', 'viewer.nothing', 'nosection.key', 'viewer.dropHere.deeper', 'constructor', 'viewer.__proto__'])(
    'answers the key itself for %s, which names no text',
    (key) => {
      expect(translate(key)).toBe(key);
    },
  );
});

describe('translateWith', () => {
  it('fills the named placeholders', () => {
    expect(translateWith('viewer.pageOf', { current: 2, total: 5 })).toBe('Página 2 de 5');
  });

  it.each(['$&', '$1', "$'", '$`', '$$'])('copies %s in a value as it is', (special) => {
    const name = `planta ${special} final.dwfx`;
    expect(translateWith('sign.signedBy', { name })).toBe(`Assinado por: ${name}`);
  });

  it('fills only the first occurrence and leaves placeholders without a value', () => {
    expect(fillPlaceholders('{a} e {a} e {b}', { a: 'x', c: 'unused' })).toBe('x e {a} e {b}');
  });
});

describe('setLocale', () => {
  it('ignores a language without a table', () => {
    setLocale('fr');
    expect(get(locale)).toBe('pt');
    setLocale('en');
    expect(get(locale)).toBe('en');
  });
});
