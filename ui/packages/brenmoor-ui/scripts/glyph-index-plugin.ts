// Serves the published icon sets in a light form for registration: the set's fields and its
// names as a small JSON text, the glyph bodies as one plain string literal. Evaluating the module
// builds no glyph objects; the kit decodes a glyph when it is first asked for.
// `virtual:glyph-index/fetched/<prefix>` is the same set for loading later: in a production build
// its names and bodies are a separate text file that the page fetches, which costs the page a
// text decode instead of a script parse of the same size.
// `virtual:glyph-index/subset/<prefix>` holds only the glyphs that the interface's sources name
// (`prefix:name` literals), so the first screen draws without the whole set in its script.
// `virtual:glyph-index/first-paint` holds every set the first screen draws from (the own sets, then
// those subsets) in that order; in a production build the sets, their fields with their glyphs, are one
// text file the page fetches as it starts, so the first-paint script carries none of them.
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';
import type { Plugin } from 'vite';
import { PUBLISHED_GLYPH_STAND_INS } from '../src/icons/brenmoor-sources.js';

/** The published sets that the first screen draws from. */
export const SUBSET_PREFIXES = ['mdi', 'carbon', 'iconoir', 'svg-spinners', 'line-md'] as const;

interface IconSetJson {
	prefix: string;
	icons: Record<string, { body: string } & Record<string, unknown>>;
	[field: string]: unknown;
}

const PREFIX = 'virtual:glyph-index/';
const FETCHED = 'fetched/';
const SUBSET = 'subset/';
const FIRST_PAINT = 'first-paint';
/** The own sets of the first screen, from the kit's icon data, before the published subsets. */
export const OWN_FIRST_PAINT_SETS = ['brenmoor-mono', 'brenmoor-colored'] as const;
const RESOLVED = '\0glyph-index:';
// Separates the bodies in the string; no SVG text holds it.
export const BODY_SEPARATOR = '\u0001';
// Separates the names from the bodies in a fetched glyph text.
export const NAMES_END = '\u0002';
// Separates the sets' glyph texts in the first-paint text.
export const SET_END = '\u0003';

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

const firstPaintForms = (sets: IconSetJson[]) => {
	const forms = sets.map(lightForm);
	for (const form of forms) if (form.names.includes(SET_END) || form.bodies.includes(SET_END)) throw new Error(`icon set ${form.fields.prefix} cannot be joined`);
	return forms;
};

const headsOf = (forms: LightForm[]) => forms.map((form) => ({ fields: form.fields, extras: form.extras }));

/**
 * The module text of the first-paint sets: each set's fields and extras with its glyph texts (`sets`,
 * `glyphs`, one a set), or only `url`, an expression for the file that holds them (`firstPaintText`).
 */
export function firstPaintModule(sets: IconSetJson[], url?: string): string {
	const forms = firstPaintForms(sets);
	if (url !== undefined) return `export const sets = undefined;\nexport const glyphs = undefined;\nexport const glyphsUrl = ${url};\n`;
	return (
		`export const sets = JSON.parse(${literal(JSON.stringify(headsOf(forms)))});\n` +
		`export const glyphs = JSON.parse(${literal(JSON.stringify(forms.map((f) => f.names + NAMES_END + f.bodies)))});\n`
	);
}

/** The text file of the first-paint sets: their fields and extras as JSON, then their glyph texts, each after SET_END. */
export function firstPaintText(sets: IconSetJson[]): string {
	const forms = firstPaintForms(sets);
	return [JSON.stringify(headsOf(forms)), ...forms.map((f) => f.names + NAMES_END + f.bodies)].join(SET_END);
}

/** The glyph names of each set that `sources` name as `prefix:name`. */
export function namedGlyphs(sources: string[], prefixes: readonly string[]): Map<string, Set<string>> {
	const named = new Map(prefixes.map((p) => [p, new Set<string>()]));
	const pattern = new RegExp(`(?<![\\w-])(${prefixes.join('|')}):([a-z0-9]+(?:-[a-z0-9]+)*)`, 'g');
	for (const text of sources) for (const m of text.matchAll(pattern)) named.get(m[1])!.add(m[2]);
	return named;
}

/**
 * The part of a set that draws `names`: their glyphs and aliases, the parents those aliases lead
 * to, and the glyphs that `standIns` (name → parent) put in place of missing names.
 */
export function subsetOf(set: IconSetJson, names: Iterable<string>, standIns: Record<string, string> = {}): IconSetJson {
	const aliases = (set.aliases ?? {}) as Record<string, { parent: string } & Record<string, unknown>>;
	const icons: IconSetJson['icons'] = {};
	const keptAliases: typeof aliases = {};
	const keep = (name: string, depth = 0): void => {
		if (depth > 8) return;
		if (set.icons[name]) icons[name] = set.icons[name];
		else if (aliases[name]) {
			keptAliases[name] = aliases[name];
			keep(aliases[name].parent, depth + 1);
		} else if (standIns[name]) keep(standIns[name], depth + 1);
	};
	for (const name of names) keep(name);
	const subset: IconSetJson = { ...set, icons };
	if (set.aliases) subset.aliases = keptAliases;
	return subset;
}

const SOURCE_FILE = /\.(ts|js|svelte)$/;

async function interfaceSources(root: string): Promise<string[]> {
	const folders = [path.join(root, 'src')];
	for (const pkg of await readdir(path.join(root, 'packages')).catch(() => [])) folders.push(path.join(root, 'packages', pkg, 'src'));
	const texts: string[] = [];
	for (const folder of folders) {
		const files = await readdir(folder, { recursive: true }).catch(() => [] as string[]);
		for (const file of files) {
			if (!SOURCE_FILE.test(file) || /\.test\.ts$/.test(file)) continue;
			texts.push(await readFile(path.join(folder, file), 'utf8'));
		}
	}
	return texts;
}

/** Vite plugin: `virtual:glyph-index/<prefix>` is `@iconify-json/<prefix>/icons.json` in the light form. */
export function glyphIndexPlugin(root = process.cwd(), subsetPrefixes: readonly string[] = SUBSET_PREFIXES): Plugin {
	const require = createRequire(root + '/');
	let emitsFiles = false;
	let named: Promise<Map<string, Set<string>>> | null = null;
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
			if (rest === FIRST_PAINT) {
				const own = OWN_FIRST_PAINT_SETS.map((prefix) => path.join(root, 'packages/brenmoor-ui/src/icons/data', `${prefix}.json`));
				for (const file of own) this.addWatchFile(file);
				const sets: IconSetJson[] = await Promise.all(own.map(async (file) => JSON.parse(await readFile(file, 'utf8'))));
				named ??= interfaceSources(root).then((texts) => namedGlyphs(texts, subsetPrefixes));
				for (const prefix of subsetPrefixes) {
					const file = require.resolve(`@iconify-json/${prefix}/icons.json`);
					this.addWatchFile(file);
					const standIns = (PUBLISHED_GLYPH_STAND_INS as Record<string, Record<string, string>>)[prefix];
					sets.push(subsetOf(JSON.parse(await readFile(file, 'utf8')), (await named).get(prefix)!, standIns));
				}
				if (!emitsFiles) return { code: firstPaintModule(sets), map: null };
				const ref = this.emitFile({ type: 'asset', name: 'first-paint-glyphs.txt', source: firstPaintText(sets) });
				return { code: firstPaintModule(sets, `import.meta.ROLLUP_FILE_URL_${ref}`), map: null };
			}
			const fetched = rest.startsWith(FETCHED);
			const subset = rest.startsWith(SUBSET);
			const prefix = fetched ? rest.slice(FETCHED.length) : subset ? rest.slice(SUBSET.length) : rest;
			if (!/^[a-z0-9-]+$/.test(prefix)) throw new Error(`bad icon set name: ${prefix}`);
			const file = require.resolve(`@iconify-json/${prefix}/icons.json`);
			this.addWatchFile(file);
			const set: IconSetJson = JSON.parse(await readFile(file, 'utf8'));
			if (subset) {
				if (!subsetPrefixes.includes(prefix)) throw new Error(`no subset is built of ${prefix}`);
				named ??= interfaceSources(root).then((texts) => namedGlyphs(texts, subsetPrefixes));
				const standIns = (PUBLISHED_GLYPH_STAND_INS as Record<string, Record<string, string>>)[prefix];
				return { code: glyphIndexModule(subsetOf(set, (await named).get(prefix)!, standIns)), map: null };
			}
			// The development server and the tests keep the glyphs in the module.
			if (!fetched || !emitsFiles) return { code: glyphIndexModule(set), map: null };
			const ref = this.emitFile({ type: 'asset', name: `${prefix}-glyphs.txt`, source: glyphText(set) });
			return { code: fetchedGlyphIndexModule(set, `import.meta.ROLLUP_FILE_URL_${ref}`), map: null };
		}
	};
}
