import { createRequire } from 'node:module';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { getIconData } from '@iconify/utils';
import type { IconifyJSON } from '@iconify/types';
import { describe, expect, it } from 'vitest';
import { firstPaintText, namedGlyphs, SET_END, subsetOf, SUBSET_PREFIXES } from '../../scripts/glyph-index-plugin';
import { firstPaintSets } from './first-paint-sets';
import * as firstPaintModule from 'virtual:glyph-index/first-paint';
import './first-paint';
import { extensionIcons, specialFileIcons } from './file-icons';
import { IconSetLoading } from './icon-sets';
import { iconRegistry } from './registry.svelte';
import { PropertyIcons, QrxIcons, SystemIcons } from './system-icons';
import { PUBLISHED_GLYPH_STAND_INS } from './brenmoor-sources.js';

const require = createRequire(import.meta.url);
const sets = new Map<string, IconifyJSON>();
const readJson = (prefix: string): IconifyJSON => {
	if (!sets.has(prefix)) sets.set(prefix, JSON.parse(readFileSync(require.resolve(`@iconify-json/${prefix}/icons.json`), 'utf8')));
	return sets.get(prefix)!;
};
const drawn = (set: IconifyJSON | undefined, name: string) => JSON.stringify(set && getIconData(set, name));
const standIns: Record<string, Record<string, string>> = PUBLISHED_GLYPH_STAND_INS;
// What the published set draws for a name, through the stand-in the registry puts in its place.
const published = (prefix: string, name: string) => {
	const json = readJson(prefix);
	return drawn(json, json.icons[name] || json.aliases?.[name] ? name : (standIns[prefix]?.[name] ?? name));
};

const FIRST_PAINT = ['brenmoor-mono', 'brenmoor-colored', 'mdi', 'carbon', 'iconoir', 'svg-spinners', 'line-md'];
const tableIds = [QrxIcons, SystemIcons, PropertyIcons, extensionIcons, specialFileIcons].flatMap((t) => Object.values(t as Record<string, string>));

describe('the first-paint subsets', () => {
	it.each([
		['a glyph', ['close'], { icons: ['close'], aliases: [] }],
		['an alias and the parent it leads to', ['123-off'], { icons: ['numeric-off'], aliases: ['123-off'] }],
		['a stand-in for a missing name', ['git-branch'], { icons: ['source-branch'], aliases: [] }],
		['an unknown name', ['no-such-glyph'], { icons: [], aliases: [] }]
	])('keep %s', (_case, names, kept) => {
		const subset = subsetOf(readJson('mdi') as never, names, { 'git-branch': 'source-branch' });
		expect({ icons: Object.keys(subset.icons), aliases: Object.keys(subset.aliases ?? {}) }).toEqual(kept);
	});

	it('find the ids the sources name, not longer or shorter words', () => {
		const named = namedGlyphs(["icon: 'mdi:close'", '`carbon:arrow-up-right` (xmdi:no) mdi:window-close-', 'line-md:loading-alt-loop'], SUBSET_PREFIXES);
		expect(Object.fromEntries([...named].map(([p, n]) => [p, [...n]]))).toEqual({
			mdi: ['close', 'window-close'],
			carbon: ['arrow-up-right'],
			iconoir: [],
			'svg-spinners': [],
			'line-md': ['loading-alt-loop']
		});
	});

	it('are registered at load in the order of the sets, and draw every table id as the published glyph does', () => {
		expect(iconRegistry.prefixes()).toEqual(FIRST_PAINT);
		const ids = tableIds.filter((id) => SUBSET_PREFIXES.some((p) => id.startsWith(p + ':')));
		expect(ids.length).toBeGreaterThan(50);
		const wrong = ids.filter((id) => {
			const [prefix, name] = id.split(':');
			return !iconRegistry.resolve(id) || drawn(iconRegistry.get(prefix), name) !== published(prefix, name);
		});
		expect(wrong).toEqual([]);
		// The own sets are whole from the start.
		expect(tableIds.filter((id) => id.startsWith('brenmoor-') && !iconRegistry.resolve(id))).toEqual([]);
	});

	it('come from one fetched glyph file as they do from the module, and a file of the wrong sets is refused', async () => {
		const own = (prefix: string) => JSON.parse(readFileSync(path.join(import.meta.dirname, 'data', `${prefix}.json`), 'utf8'));
		const sources = [own('brenmoor-mono'), own('brenmoor-colored'), subsetOf(readJson('mdi') as never, ['close', '123-off'])];
		const extrasOf = (icons: Record<string, { body: string }>) =>
			Object.fromEntries(Object.entries(icons).map(([name, { body: _, ...rest }]) => [name, rest]).filter(([, rest]) => Object.keys(rest).length > 0));
		// The built module names only the file, which holds the sets' fields and extras too.
		const module = { sets: undefined, glyphs: undefined, glyphsUrl: '/first-paint-glyphs.txt' };
		const text = firstPaintText(sources as never);
		expect(JSON.parse(text.split(SET_END)[0])).toEqual(sources.map(({ icons, ...fields }) => ({ fields, extras: extrasOf(icons) })));
		const asked: string[] = [];
		const fetched = await firstPaintSets(module, async (url) => (asked.push(url), text));
		expect(asked).toEqual(['/first-paint-glyphs.txt']);
		expect(fetched.map((set) => set.prefix)).toEqual(['brenmoor-mono', 'brenmoor-colored', 'mdi']);
		for (const [i, set] of fetched.entries()) {
			expect(Object.keys(set.icons)).toEqual(Object.keys(sources[i].icons));
			for (const name of Object.keys(sources[i].icons)) expect(drawn(set, name)).toBe(drawn(sources[i], name));
		}
		expect(drawn(fetched[2], '123-off')).toBe(drawn(readJson('mdi'), '123-off'));
		const [heads, ...texts] = text.split(SET_END);
		const fewerSets = [JSON.stringify(JSON.parse(heads).slice(1)), ...texts].join(SET_END);
		await expect(firstPaintSets(module, async () => fewerSets)).rejects.toThrow(/2 sets and 3/);
		// The tests' module holds its glyphs: the same sets, in the order they are registered.
		expect(firstPaintModule.glyphs?.length).toBe(FIRST_PAINT.length);
		expect(firstPaintModule.sets?.map((set) => set.fields.prefix)).toEqual(FIRST_PAINT);
	});

	it('give way to the whole sets after the gate, in the same order, and a glyph no source names then draws', async () => {
		const sources = readdirSync(path.resolve(import.meta.dirname, '..'), { recursive: true, encoding: 'utf8' })
			.filter((f) => /\.(ts|svelte|js)$/.test(f))
			.map((f) => readFileSync(path.resolve(import.meta.dirname, '..', f), 'utf8'));
		const unnamed = Object.keys(readJson('carbon').icons).find((name) => !sources.some((text) => text.includes(`carbon:${name}`)))!;
		expect(iconRegistry.resolve(`carbon:${unnamed}`)).toBeNull();

		let open!: () => void;
		const gate = new Promise<void>((resolve) => (open = resolve));
		let asked = 0;
		const loading = new IconSetLoading();
		loading.setLoadGate(() => (asked++, gate));
		const done = loading.loadFirstPaintIconCollections();
		await new Promise((r) => setTimeout(r, 20));
		expect(asked).toBe(1);
		expect(iconRegistry.resolve(`carbon:${unnamed}`)).toBeNull();
		open();
		await done;
		// Each set waited for the gate: the whole own monochrome set and the five published ones.
		expect(asked).toBe(6);
		expect(iconRegistry.prefixes()).toEqual(FIRST_PAINT);
		expect(iconRegistry.get('brenmoor-mono')?.info?.total).toBe(674);
		expect(drawn(iconRegistry.get('carbon'), unnamed)).toBe(drawn(readJson('carbon'), unnamed));
		expect(Object.keys(iconRegistry.get('carbon')!.categories ?? {}).length).toBeGreaterThan(0);
	}, 120_000);
});
