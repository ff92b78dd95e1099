// The front-end's settings: the shell's name and version and the page's config.json.
import { writable } from 'svelte/store';
import { invokeCommand } from './ipc/invoke';

export interface AppConfig {
  name: string;
  version: string;
  vendor: string;
}
export interface LinksConfig {
  website: string;
  contact: string;
}
export interface CreditsConfig {
  developer: string;
  company: string;
  companyFull: string;
  country: string;
  year: string;
}
export interface ApiConfig {
  baseUrl: string;
  apiKey: string;
  endpoints: { telemetry: string };
}

export interface Settings {
  app: AppConfig;
  links: LinksConfig;
  credits: CreditsConfig;
  api: ApiConfig;
}

export function defaultSettings(now: Date = new Date()): Settings {
  return {
    app: { name: '', version: '', vendor: '' },
    links: { website: '', contact: '' },
    credits: { developer: '', company: '', companyFull: '', country: '', year: String(now.getFullYear()) },
    api: { baseUrl: '', apiKey: '', endpoints: { telemetry: '/telemetry' } },
  };
}

export const appConfig = writable<AppConfig>(defaultSettings().app);
export const linksConfig = writable<LinksConfig>(defaultSettings().links);
export const creditsConfig = writable<CreditsConfig>(defaultSettings().credits);
export const apiConfig = writable<ApiConfig>(defaultSettings().api);

type Section = Record<string, unknown>;

function section(value: unknown): Section {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Section) : {};
}

/** The file's section over the defaults, key by key. */
function overlay<T extends object>(defaults: T, file: unknown): T {
  return { ...defaults, ...section(file) };
}

/** Merges a parsed settings file over the defaults; the shell's name and version always win. */
export function mergeSettings(file: unknown, shell: { name: string; version: string }, now: Date = new Date()): Settings {
  const root = section(file);
  const defaults = defaultSettings(now);
  const api = overlay(defaults.api, root.api);
  api.endpoints = overlay(defaults.api.endpoints, section(root.api).endpoints);
  const app = overlay(defaults.app, root.app);
  app.version = shell.version;
  app.name = shell.name;
  return { app, links: overlay(defaults.links, root.links), credits: overlay(defaults.credits, root.credits), api };
}

async function shellText(operation: string): Promise<string> {
  try {
    const answer = await invokeCommand(operation);
    return typeof answer === 'string' ? answer : '';
  } catch {
    return '';
  }
}

async function readSettingsFile(): Promise<unknown> {
  try {
    const response = await fetch('/config.json', { cache: 'no-store' });
    if (!response.ok) {
      console.warn(`config.json não está disponível (HTTP ${response.status}), a usar defaults.`);
      return {};
    }
    return await response.json();
  } catch (error) {
    console.warn('Não foi possível carregar config.json, a usar defaults:', error);
    return {};
  }
}

export async function loadAppConfig(): Promise<void> {
  if (typeof window === 'undefined') return;
  const [version, name] = await Promise.all([shellText('app|version'), shellText('app|name')]);
  const merged = mergeSettings(await readSettingsFile(), { name, version });
  appConfig.set(merged.app);
  linksConfig.set(merged.links);
  creditsConfig.set(merged.credits);
  apiConfig.set(merged.api);
}
