// Serves the published icon sets in a light form for registration: the set's fields and its
// names as a small JSON text, the glyph bodies as one plain string literal. Evaluating the module
// builds no glyph objects; the kit decodes a glyph when it is first asked for.
// `virtual:glyph-index/fetched/<prefix>` is the same set for loading later: in a production build
// its names and bodies are a separate text file that the page fetches, which costs the page a
// text decode instead of a script parse of the same size.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type { Plugin } from 'vite';

interface IconSetJson {
	prefix: string;
	icons: Record<string, { body: string } & Record<string, unknown>>;
	[field: string]: unknown;
}

const PREFIX = 'virtual:glyph-index/';
const FETCHED = 'fetched/';
const RESOLVED = '\0glyph-index:';
// Separates the bodies in the string; no SVG text holds it.
export const BODY_SEPARATOR = '\u0001';
// Separates the names from the bodies in a fetched glyph text.
export const NAMES_END = '\u0002';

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

interface LightForm {
	fields: Omit<IconSetJson, 'icons'>;
	extras: Record<string, Record<string, unknown>>;
	names: string;
	bodies: string;
}

function lightForm(set: IconSetJson): LightForm {
	const { icons, ...fields } = set;
	const names = Object.keys(icons);
	const extras: Record<string, Record<string, unknown>> = {};
	const bodies: string[] = [];
	for (const name of names) {
		const { body, ...rest } = icons[name];
		if (body.includes(BODY_SEPARATOR) || body.includes(NAMES_END) || name.includes('\n') || name.includes(NAMES_END)) {
			throw new Error(`icon ${set.prefix}:${name} cannot be indexed`);
		}
		bodies.push(body);
		if (Object.keys(rest).length > 0) extras[name] = rest;
	}
	return { fields, extras, names: names.join('\n'), bodies: bodies.join(BODY_SEPARATOR) };
}

const fieldsText = (form: LightForm) =>
	`export const fields = JSON.parse(${literal(JSON.stringify(form.fields))});\n` +
	`export const extras = JSON.parse(${literal(JSON.stringify(form.extras))});\n`;

/** The module text of an icon set's JSON in the light form. */
export function glyphIndexModule(set: IconSetJson): string {
	const form = lightForm(set);
	return fieldsText(form) + `export const names = ${literal(form.names)};\n` + `export const bodies = ${literal(form.bodies)};\n`;
}

/** The glyph text of a fetched set: its names, one a line, then the bodies. */
export function glyphText(set: IconSetJson): string {
	const form = lightForm(set);
	return form.names + NAMES_END + form.bodies;
}

/** The module text of a fetched set whose glyph text is at `url` (an expression). */
export function fetchedGlyphIndexModule(set: IconSetJson, url: string): string {
	return fieldsText(lightForm(set)) + `export const glyphsUrl = ${url};\n`;
}

/** Vite plugin: `virtual:glyph-index/<prefix>` is `@iconify-json/<prefix>/icons.json` in the light form. */
export function glyphIndexPlugin(root = process.cwd()): Plugin {
	const require = createRequire(root + '/');
	let emitsFiles = false;
	return {
		name: 'brenmoor-glyph-index',
		enforce: 'pre',
		configResolved(config) {
			emitsFiles = config.command === 'build' && config.mode !== 'test';
		},
		resolveId(id: string) {
			return id.startsWith(PREFIX) ? RESOLVED + id.slice(PREFIX.length) : null;
		},
		async load(id: string) {
			if (!id.startsWith(RESOLVED)) return null;
			const rest = id.slice(RESOLVED.length);
			const fetched = rest.startsWith(FETCHED);
			const prefix = fetched ? rest.slice(FETCHED.length) : rest;
			if (!/^[a-z0-9-]+$/.test(prefix)) throw new Error(`bad icon set name: ${prefix}`);
			const file = require.resolve(`@iconify-json/${prefix}/icons.json`);
			this.addWatchFile(file);
			const set: IconSetJson = JSON.parse(await readFile(file, 'utf8'));
			// The development server and the tests keep the glyphs in the module.
			if (!fetched || !emitsFiles) return { code: glyphIndexModule(set), map: null };
			const ref = this.emitFile({ type: 'asset', name: `${prefix}-glyphs.txt`, source: glyphText(set) });
			return { code: fetchedGlyphIndexModule(set, `import.meta.ROLLUP_FILE_URL_${ref}`), map: null };
		}
	};
}
