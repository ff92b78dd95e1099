// Interface texts in Portuguese and English, looked up by dotted key in the current language.
import { get, writable } from 'svelte/store';
import pt from './texts/pt.json';
import en from './texts/en.json';

export interface TextTree {
  [key: string]: string | TextTree;
}

export const textTables: Record<'pt' | 'en', TextTree> = { pt, en };

export type LanguageCode = keyof typeof textTables;

/** The current language; every window starts in Portuguese. */
export const locale = writable<LanguageCode>('pt');

function isLanguage(code: string): code is LanguageCode {
  return Object.prototype.hasOwnProperty.call(textTables, code);
}

/** Looks `key` up in one table; a missing key or a group answers the key itself. */
export function lookupText(table: TextTree, key: string): string {
  let node: string | TextTree = table;
  for (const part of key.split('.')) {
    if (typeof node !== 'object' || !Object.prototype.hasOwnProperty.call(node, part)) return key;
    node = node[part];
  }
  return typeof node === 'string' ? node : key;
}

/** Fills the first "{name}" of each named value; the value is copied as it is. */
export function fillPlaceholders(text: string, params: Record<string, unknown>): string {
  let result = text;
  for (const [name, value] of Object.entries(params)) {
    // A replacer function keeps "$&", "$1" and the like in names literal.
    result = result.replace(`{${name}}`, () => String(value));
  }
  return result;
}

export function translate(key: string): string {
  return lookupText(textTables[get(locale)], key);
}

export function translateWith(key: string, params: Record<string, unknown>): string {
  return fillPlaceholders(translate(key), params);
}

/** Switches the language; a code without a table is ignored. */
export function setLocale(code: string): void {
  if (isLanguage(code)) locale.set(code);
}
