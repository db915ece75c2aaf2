import { ADS_URL } from '../config';

// Advertisements come from the maker's public API: remote content. Texts are only ever drawn as text, colours only
// as style property values and only when they read as a colour, the icon only as path data; a link leaves the
// interface only through the shell's open facility (http and https addresses) or stays inside it as a route path.

export const DEFAULT_SLIDE_MS = 6000;
export const REFETCH_MIN_MS = 300_000;
export const REFETCH_SPAN_MS = 300_000;

export const ACCENTS = ['blue', 'amber', 'green', 'purple', 'teal'] as const;
export type Accent = (typeof ACCENTS)[number];

export type AdLink = { kind: 'external'; url: string } | { kind: 'route'; path: string };

export interface Ad {
  title?: string;
  description?: string;
  /** Path data of a 24 x 24 outline icon. */
  icon?: string;
  imageUrl?: string;
  accent?: Accent;
  backgroundColor: string;
  textColor?: string;
  link?: AdLink;
  buttonText?: string;
  buttonColor: string;
  buttonTextColor: string;
  durationMs: number;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

const HEX_COLOUR = /^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const FUNCTION_COLOUR = /^(?:rgba?|hsla?)\(\s*[0-9.+\-%\s,/deg]+\)$/i;
const NAMED_COLOUR = /^[a-z]{3,32}$/i;

/** A colour in one of the notations a style property accepts, or undefined; nothing else gets into a style. */
export function safeColour(value: unknown): string | undefined {
  const colour = text(value)?.trim();
  if (!colour || colour.length > 64) return undefined;
  return HEX_COLOUR.test(colour) || FUNCTION_COLOUR.test(colour) || NAMED_COLOUR.test(colour) ? colour : undefined;
}

const PATH_DATA = /^[MmLlHhVvCcSsQqTtAaZz0-9eE.,+\-\s]+$/;

function safeIcon(value: unknown): string | undefined {
  const path = text(value);
  return path && path.length <= 4096 && PATH_DATA.test(path) ? path : undefined;
}

function webAddress(value: string): string | undefined {
  try {
    const url = new URL(value);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : undefined;
  } catch {
    return undefined;
  }
}

function safeLink(value: unknown): AdLink | undefined {
  const link = text(value);
  if (!link) return undefined;
  if (link.startsWith('http')) {
    const url = webAddress(link);
    return url ? { kind: 'external', url } : undefined;
  }
  // A route of this interface: one absolute path, never an address of another origin ("//host", "/\host").
  if (!link.startsWith('/') || link.startsWith('//') || link.includes('\\')) return undefined;
  return { kind: 'route', path: link };
}

function durationMs(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value * 1000 : DEFAULT_SLIDE_MS;
}

function toAd(raw: Record<string, unknown>): Ad {
  const imageUrl = text(raw.imageUrl);
  const accent = text(raw.accentColor);
  return {
    title: text(raw.title),
    description: text(raw.description),
    icon: safeIcon(raw.icon),
    imageUrl: imageUrl?.startsWith('http') ? webAddress(imageUrl) : undefined,
    accent: (ACCENTS as readonly string[]).includes(accent ?? '') ? (accent as Accent) : undefined,
    backgroundColor: safeColour(raw.backgroundColor) ?? '#f8fafc',
    textColor: safeColour(raw.textColor),
    link: safeLink(raw.linkUrl),
    buttonText: text(raw.buttonText),
    buttonColor: safeColour(raw.buttonColor) ?? '#e2e8f0',
    buttonTextColor: safeColour(raw.buttonTextColor) ?? '#334155',
    durationMs: durationMs(raw.duration),
  };
}

/** The slides of an answer, or null when the answer is no usable list (the carousel then keeps what it has). */
export function parseAds(value: unknown): Ad[] | null {
  if (!Array.isArray(value)) return null;
  const ads = value
    .filter(
      (item): item is Record<string, unknown> => item !== null && typeof item === 'object' && !Array.isArray(item),
    )
    .map(toAd);
  return ads.length > 0 ? ads : null;
}

/** One fetch of the list; null for every kind of failure, which the carousel does not report. */
export async function fetchAds(): Promise<Ad[] | null> {
  try {
    const response = await fetch(ADS_URL, { credentials: 'omit' });
    if (!response.ok) return null;
    return parseAds(await response.json());
  } catch {
    return null;
  }
}

export function nextRefetchDelay(random: () => number = Math.random): number {
  return REFETCH_MIN_MS + random() * REFETCH_SPAN_MS;
}
