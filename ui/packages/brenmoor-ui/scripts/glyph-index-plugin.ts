// Serves the published icon sets in a light form for registration: the set's fields and its
// names as a small JSON text, the glyph bodies as one plain string literal. Evaluating the module
// builds no glyph objects; the kit decodes a glyph when it is first asked for.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type { Plugin } from 'vite';

interface IconSetJson {
	prefix: string;
	icons: Record<string, { body: string } & Record<string, unknown>>;
	[field: string]: unknown;
}

const PREFIX = 'virtual:glyph-index/';
const RESOLVED = '\0glyph-index:';
// Separates the bodies in the string; no SVG text holds it.
export const BODY_SEPARATOR = '\u0001';

// A single-quoted literal needs no escape for the quotes SVG uses, which keeps it on the
// script scanner's fast path.
const literal = (text: string) =>
	"'" +
	text
		.replace(/\\/g, '\\\\')
		.replace(/'/g, "\\'")
		.replace(/\n/g, '\\n')
		.replace(/\r/g, '\\r')
		.replace(/\u2028/g, '\\u2028')
		.replace(/\u2029/g, '\\u2029') +
	"'";

/** The module text of an icon set's JSON in the light form. */
export function glyphIndexModule(set: IconSetJson): string {
	const { icons, ...fields } = set;
	const names = Object.keys(icons);
	const extras: Record<string, Record<string, unknown>> = {};
	const bodies: string[] = [];
	for (const name of names) {
		const { body, ...rest } = icons[name];
		if (body.includes(BODY_SEPARATOR) || name.includes('\n')) throw new Error(`icon ${set.prefix}:${name} cannot be indexed`);
		bodies.push(body);
		if (Object.keys(rest).length > 0) extras[name] = rest;
	}
	return (
		`export const fields = JSON.parse(${literal(JSON.stringify(fields))});\n` +
		`export const extras = JSON.parse(${literal(JSON.stringify(extras))});\n` +
		`export const names = ${literal(names.join('\n'))};\n` +
		`export const bodies = ${literal(bodies.join(BODY_SEPARATOR))};\n`
	);
}

/** Vite plugin: `virtual:glyph-index/<prefix>` is `@iconify-json/<prefix>/icons.json` in the light form. */
export function glyphIndexPlugin(root = process.cwd()): Plugin {
	const require = createRequire(root + '/');
	return {
		name: 'brenmoor-glyph-index',
		enforce: 'pre',
		resolveId(id: string) {
			return id.startsWith(PREFIX) ? RESOLVED + id.slice(PREFIX.length) : null;
		},
		async load(id: string) {
			if (!id.startsWith(RESOLVED)) return null;
			const prefix = id.slice(RESOLVED.length);
			if (!/^[a-z0-9-]+$/.test(prefix)) throw new Error(`bad icon set name: ${prefix}`);
			const file = require.resolve(`@iconify-json/${prefix}/icons.json`);
			this.addWatchFile(file);
			return { code: glyphIndexModule(JSON.parse(await readFile(file, 'utf8'))), map: null };
		}
	};
}
