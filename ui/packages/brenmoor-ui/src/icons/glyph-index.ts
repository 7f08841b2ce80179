// Icon sets registered from their light form: the names are known at once, a glyph's object is
// made when it is first read. The set's `icons` behaves as the plain record it stands for.
import type { ExtendedIconifyIcon, IconifyJSON } from '@iconify/types';

export interface GlyphIndexModule {
	fields: Omit<IconifyJSON, 'icons'>;
	extras: Record<string, Omit<ExtendedIconifyIcon, 'body'>>;
	/** The names, one a line. */
	names: string;
	/** The bodies in the names' order, joined by U+0001. */
	bodies: string;
}

/** A set whose names and bodies may still be in a text file to fetch. */
export type FetchedGlyphIndexModule = Pick<GlyphIndexModule, 'fields' | 'extras'> & {
	names?: string;
	bodies?: string;
	glyphsUrl?: string;
};

const BODY_SEPARATOR = '\u0001';
const NAMES_END = '\u0002';

/** The names and bodies of a glyph text: the names, one a line, then U+0002, then the bodies. */
export function splitGlyphText(text: string): Pick<GlyphIndexModule, 'names' | 'bodies'> {
	const end = text.indexOf(NAMES_END);
	if (end < 0) throw new Error('icon glyph text has no end of names');
	return { names: text.slice(0, end), bodies: text.slice(end + 1) };
}

/** Resolves when a fetched set may be decoded. */
export type DecodeGate = () => Promise<void>;

/** The light form of a set, fetching its glyph text when the module names one. */
export async function fetchGlyphIndex(
	module: FetchedGlyphIndexModule,
	fetchText: (url: string) => Promise<string> = fetchGlyphText
): Promise<GlyphIndexModule> {
	const { fields, extras } = module;
	if (typeof module.glyphsUrl !== 'string') return { fields, extras, names: module.names ?? '', bodies: module.bodies ?? '' };
	return { fields, extras, ...splitGlyphText(await fetchText(module.glyphsUrl)) };
}

/** The bytes of a glyph text, read by the page. */
export const fetchBytes = async (url: string): Promise<ArrayBuffer> => {
	const res = await fetch(url, { credentials: 'same-origin' });
	if (!res.ok) throw new Error(`icon glyphs ${url}: ${res.status}`);
	return res.arrayBuffer();
};

// The bytes are decoded in one go: `Response.text()` decodes each chunk as it arrives, in tasks
// on the page's thread that together cost several times as much. A set fetched while the page
// began to show something else waits for `beforeDecode` before its decoding takes the thread; such
// a set is a background one, its bytes read off the page's thread (the reader's code loads with the
// first of them, not in the first paint's script).
const readInBackground = (url: string) => import('./glyph-byte-reader').then((m) => m.backgroundGlyphReader.read(url));

export async function fetchGlyphText(url: string, beforeDecode?: DecodeGate, readBackground: (url: string) => Promise<ArrayBuffer> = readInBackground): Promise<string> {
	const bytes = await (beforeDecode ? readBackground(url) : fetchBytes(url));
	await beforeDecode?.();
	return new TextDecoder().decode(bytes);
}

/** A record of glyphs read from `names` and `bodies` on demand. */
export function lazyGlyphs(module: Pick<GlyphIndexModule, 'extras' | 'names' | 'bodies'>): IconifyJSON['icons'] {
	let order: Map<string, number> | null = null;
	let names: string[] = [];
	let bodies: string[] = [];
	const made = new Map<string, ExtendedIconifyIcon>();
	const index = () => {
		if (order) return order;
		names = module.names === '' ? [] : module.names.split('\n');
		bodies = names.length === 0 ? [] : module.bodies.split(BODY_SEPARATOR);
		if (bodies.length !== names.length) throw new Error(`icon set has ${names.length} names and ${bodies.length} bodies`);
		order = new Map(names.map((name, i) => [name, i]));
		return order;
	};
	const glyph = (name: string): ExtendedIconifyIcon | undefined => {
		const known = made.get(name);
		if (known) return known;
		const i = index().get(name);
		if (i === undefined) return undefined;
		const icon = { body: bodies[i], ...module.extras[name] };
		made.set(name, icon);
		return icon;
	};
	return new Proxy(Object.create(null) as IconifyJSON['icons'], {
		get: (_, key) => (typeof key === 'string' ? glyph(key) : undefined),
		has: (_, key) => typeof key === 'string' && index().has(key),
		ownKeys: () => (index(), [...names]),
		getOwnPropertyDescriptor: (_, key) => {
			const value = typeof key === 'string' ? glyph(key) : undefined;
			return value && { value, writable: false, enumerable: true, configurable: true };
		},
		set: () => false,
		defineProperty: () => false,
		deleteProperty: () => false
	});
}

/** The set a light-form module stands for. */
export const lazyIconSet = (module: GlyphIndexModule): IconifyJSON => ({ ...module.fields, icons: lazyGlyphs(module) }) as IconifyJSON;
