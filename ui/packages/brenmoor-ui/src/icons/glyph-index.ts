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

const BODY_SEPARATOR = '\u0001';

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
