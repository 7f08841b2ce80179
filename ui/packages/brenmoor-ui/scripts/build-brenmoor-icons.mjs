// Writes the data of the kit's own icon sets from the source table (src/icons/brenmoor-sources.js).
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { getIconData } from '@iconify/utils';
import { BRENMOOR_COLORED_SOURCES, BRENMOOR_MONO_SOURCES } from '../src/icons/brenmoor-sources.js';
import { BRENMOOR_MONO_FILL } from '../src/icons/brenmoor-mono-fill.js';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const sets = new Map();

function loadSet(prefix) {
	if (!sets.has(prefix)) {
		sets.set(prefix, JSON.parse(readFileSync(require.resolve(`@iconify-json/${prefix}/icons.json`), 'utf8')));
	}
	return sets.get(prefix);
}

const missing = [];

function glyph(id) {
	const [prefix, name] = id.split(':');
	const data = getIconData(loadSet(prefix), name);
	if (!data) {
		missing.push(id);
		return null;
	}
	const out = { body: data.body, width: data.width, height: data.height };
	for (const key of ['left', 'top', 'rotate', 'hFlip', 'vFlip']) if (data[key]) out[key] = data[key];
	return out;
}

function build(prefix, name, entries, palette, categories) {
	const icons = {};
	for (const [glyphName, source] of entries) {
		const g = glyph(source);
		if (g) icons[glyphName] = g;
	}
	const out = {
		prefix,
		info: { name, total: Object.keys(icons).length, author: { name: 'Quorex' }, license: { title: 'See sources' }, palette },
		icons
	};
	if (categories) out.categories = categories;
	return out;
}

const monoEntries = Object.values(BRENMOOR_MONO_SOURCES).flatMap((group) => Object.entries(group));
const monoCategories = Object.fromEntries(
	Object.entries(BRENMOOR_MONO_SOURCES).map(([category, group]) => [category, Object.keys(group)])
);
const mono = build('brenmoor-mono', 'Brenmoor Mono', monoEntries, false, monoCategories);
const colored = build('brenmoor-colored', 'Brenmoor Colored', Object.entries(BRENMOOR_COLORED_SOURCES), true);
// The rest of the set, taken in after the first screen: tabler glyphs under their own names.
const fillEntries = Object.values(BRENMOOR_MONO_FILL).flatMap((names) => names.map((name) => [name, `tabler:${name}`]));
const clashes = fillEntries.filter(([name]) => name in mono.icons).map(([name]) => name);
if (clashes.length > 0) {
	console.error('Glyph names already in brenmoor-mono:\n' + clashes.join('\n'));
	process.exit(1);
}
const more = build('brenmoor-mono', 'Brenmoor Mono', fillEntries, false, BRENMOOR_MONO_FILL);

if (missing.length > 0) {
	console.error('Missing source glyphs:\n' + missing.join('\n'));
	process.exit(1);
}
writeFileSync(join(here, '../src/icons/data/brenmoor-mono.json'), JSON.stringify(mono) + '\n');
writeFileSync(join(here, '../src/icons/data/brenmoor-mono-more.json'), JSON.stringify(more) + '\n');
writeFileSync(join(here, '../src/icons/data/brenmoor-colored.json'), JSON.stringify(colored) + '\n');
console.log(
	`brenmoor-mono: ${mono.info.total} glyphs at load and ${more.info.total} more, brenmoor-colored: ${colored.info.total} glyphs`
);
