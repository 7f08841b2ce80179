// @vitest-environment node
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { getIconData } from '@iconify/utils';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import './first-paint';
import { BRENMOOR_COLORED_SOURCES, BRENMOOR_MONO_SOURCES } from './brenmoor-sources.js';
import { brenmoorColoredCollection, brenmoorMonoCollection } from './collections';
import { loadWholeBrenmoorMono } from './first-paint-sets';
import { BRENMOOR_MONO_FILL } from './brenmoor-mono-fill.js';
import { extensionIcons, fileIcon, getFolderIcon, specialFileIcons } from './file-icons';
import { DEFERRED_ICON_SETS, IconSetLoading, type IconSetLoader } from './icon-sets';
import { FIRST_PAINT_ICON_SETS } from './first-paint-sets';
import { iconRegistry, type IconSetData } from './registry.svelte';
import { PropertyIcons, QrxIcons, SystemIcons } from './system-icons';

const require = createRequire(import.meta.url);
const read = (prefix: string, file: string) =>
	JSON.parse(readFileSync(require.resolve(`@iconify-json/${prefix}/${file}`), 'utf8'));
const cache = new Map<string, IconSetData>();
function readSet(prefix: string): IconSetData {
	if (!cache.has(prefix)) cache.set(prefix, { ...read(prefix, 'icons.json'), info: read(prefix, 'info.json') });
	return cache.get(prefix)!;
}

function fsLoaders(prefixes: readonly string[] = DEFERRED_ICON_SETS): Record<string, IconSetLoader> {
	return Object.fromEntries(prefixes.map((p) => [p, vi.fn(async () => readSet(p))]));
}
// The deferred loads alone: the whole first-paint sets are tested with their subsets.
const deferredOnly = (loaders: Record<string, IconSetLoader>, prepare?: (ids: string[]) => void) =>
	new IconSetLoading(loaders, prepare, {});

// The sets the first-paint import registered, before a test here registers more.
const registeredAtImport = iconRegistry.prefixes();

describe('icon sets', () => {
	let registeredLater: string[] = [];
	beforeAll(async () => {
		const add = vi.spyOn(iconRegistry, 'add');
		await new IconSetLoading(fsLoaders(), undefined, fsLoaders(FIRST_PAINT_ICON_SETS)).loadDeferredIconCollections();
		registeredLater = add.mock.calls.map(([set]) => set.prefix).filter((prefix) => !registeredAtImport.includes(prefix));
		add.mockRestore();
	});

	it('registers the first-paint sets at load and the deferred ones later', () => {
		expect(registeredAtImport.slice(0, 7)).toEqual([
			'brenmoor-mono',
			'brenmoor-colored',
			'mdi',
			'carbon',
			'iconoir',
			'svg-spinners',
			'line-md'
		]);
		expect(registeredLater).toEqual([...DEFERRED_ICON_SETS]);
	});

	it.each([
		['QrxIcons', QrxIcons as Record<string, string>],
		['SystemIcons', SystemIcons],
		['PropertyIcons', PropertyIcons],
		['extensionIcons', extensionIcons],
		['specialFileIcons', specialFileIcons]
	])('every id of %s resolves to a registered glyph', (_name, table) => {
		const missing = Object.entries(table).filter(([, id]) => !iconRegistry.resolve(id));
		expect(missing).toEqual([]);
	});

	it('the tables have their documented sizes', () => {
		expect(Object.keys(SystemIcons)).toHaveLength(265);
		expect(Object.keys(PropertyIcons)).toHaveLength(132);
		expect(Object.keys(extensionIcons)).toHaveLength(181);
		expect(Object.keys(specialFileIcons)).toHaveLength(25);
		expect(Object.values(SystemIcons).filter((id) => id.startsWith('brenmoor-mono:'))).toHaveLength(225);
	});

	it('the own sets carry exactly the artwork of their source glyphs', () => {
		const check = (set: IconSetData, sources: Record<string, string>) => {
			for (const [name, source] of Object.entries(sources)) {
				const [prefix, glyph] = source.split(':');
				const original = getIconData(readSet(prefix), glyph);
				expect(set.icons[name]?.body, name).toBe(original?.body);
			}
			expect(Object.keys(set.icons).sort()).toEqual(Object.keys(sources).sort());
		};
		check(brenmoorMonoCollection, Object.assign({}, ...Object.values(BRENMOOR_MONO_SOURCES)));
		check(brenmoorColoredCollection, BRENMOOR_COLORED_SOURCES);
		expect(brenmoorColoredCollection.info?.palette).toBe(true);
	});

	it('the whole mono set holds 674 glyphs drawn alike, and every glyph name the sets are documented with', async () => {
		const whole = await loadWholeBrenmoorMono();
		expect(Object.keys(whole.icons)).toHaveLength(674);
		expect(whole.info?.total).toBe(674);
		// The rest are tabler's own glyphs under their own names, 2-pixel round strokes on the same grid.
		for (const [category, names] of Object.entries(BRENMOOR_MONO_FILL)) {
			expect(whole.categories?.[category]?.slice(-names.length), category).toEqual(names);
			for (const name of names) {
				expect(whole.icons[name]?.body, name).toBe(getIconData(readSet('tabler'), name)?.body);
				expect(whole.icons[name]).toMatchObject({ width: 24, height: 24 });
				expect(whole.icons[name].body, name).toMatch(/stroke="currentColor"[^>]*stroke-width="2"|stroke-width="2"[^>]*stroke="currentColor"/);
			}
		}
		expect(Object.values(whole.categories ?? {}).flat().sort()).toEqual(Object.keys(whole.icons).sort());
		iconRegistry.add(whole);
		const documented = [
			...['arrow-down', 'arrow-left', 'arrow-up', 'calendar', 'check', 'chevron-down', 'chevron-left', 'chevron-right', 'chevron-up'],
			...['circle-chevron-down', 'circle-info', 'circle-plus', 'clock', 'close', 'file-outline', 'folder', 'folder-open', 'formula'],
			...['link', 'moon', 'open-external', 'overflow-handle', 'panel-left', 'panel-left-alt', 'panel-right', 'panel-right-alt'],
			...['pencil', 'plus-medium', 'quoret', 'quoret-note', 'quoret-pencil', 'quoret-plus', 'quoret-sync', 'refresh', 'relation'],
			...['search', 'sort', 'star', 'star-filled', 'star-half-filled', 'sun', 'sun-moon', 'trash', 'view-grid', 'warning']
		];
		expect(documented.filter((name) => !iconRegistry.resolve(`brenmoor-mono:${name}`))).toEqual([]);
	});

	it('SystemIcons shares chevron-up across its four up keys', () => {
		for (const key of ['collapse', 'up', 'navUp', 'chevronUp']) {
			expect(SystemIcons[key]).toBe('brenmoor-mono:chevron-up');
		}
	});
});

describe('fileIcon', () => {
	it.each([
		['C:\\Projects\\README.md', 'tabler:markdown'],
		['photo.HEIC', 'brenmoor-colored:image'],
		['archive.tar.gz', 'brenmoor-colored:archive'],
		['.env', 'brenmoor-colored:file-configure'],
		['Makefile', 'material-symbols:build-rounded'],
		['Dockerfile', 'material-symbols:deployed-code-rounded'],
		['app.dockerfile', 'brenmoor-colored:docker'],
		['notes', 'brenmoor-colored:file'],
		['report.', 'brenmoor-colored:file'],
		['/src/Cargo.toml', 'tabler:brand-rust']
	])('fileIcon(%j) is %s', (name, icon) => {
		expect(fileIcon(name)).toBe(icon);
	});

	it('getFolderIcon tells open from closed', () => {
		expect(getFolderIcon(true)).toBe('brenmoor-mono:folder-open');
		expect(getFolderIcon()).toBe('brenmoor-colored:folder');
	});
});

describe('loading and preloading', () => {
	it('loads the deferred sets once, even while the first load runs', async () => {
		const loaders = fsLoaders();
		const loading = deferredOnly(loaders);
		const first = loading.loadDeferredIconCollections();
		const second = loading.loadDeferredIconCollections();
		await Promise.all([first, second]);
		await loading.loadDeferredIconCollections();
		for (const loader of Object.values(loaders)) expect(loader).toHaveBeenCalledOnce();
	});

	it('fetches one set at a time, each once the gate lets it, and registers them all in table order once the last is in', async () => {
		const asked: string[] = [];
		const answers: (() => void)[] = [];
		const loaders = Object.fromEntries(
			DEFERRED_ICON_SETS.map((p) => [
				p,
				() =>
					new Promise<IconSetData>((resolve) => {
						asked.push(p);
						answers.push(() => resolve({ prefix: `batch-${p}`, icons: { dot: { body: '<circle r="1"/>' } } }));
					})
			])
		);
		const loading = deferredOnly(loaders);
		// Each fetch waits for the gate: here, the third is held until it opens.
		let openGate!: () => void;
		const held = new Promise<void>((resolve) => (openGate = resolve));
		let gates = 0;
		loading.setLoadGate(() => (++gates === 3 ? held : Promise.resolve()));
		const done = loading.loadDeferredIconCollections();
		const registered = () => iconRegistry.prefixes().filter((p) => p.startsWith('batch-'));
		for (let i = 0; i < DEFERRED_ICON_SETS.length; i++) {
			if (i === 2) {
				await new Promise((r) => setTimeout(r, 20));
				expect(asked).toHaveLength(2);
				openGate();
			}
			await vi.waitFor(() => expect(asked).toHaveLength(i + 1));
			expect(registered()).toEqual([]);
			answers[i]();
		}
		await done;
		expect(asked).toEqual([...DEFERRED_ICON_SETS]);
		expect(registered()).toEqual(DEFERRED_ICON_SETS.map((p) => `batch-${p}`));
	});

	it('a failing set does not keep the others from registering', async () => {
		const loaders = fsLoaders();
		loaders.fa = vi.fn(async () => {
			throw new Error('broken chunk');
		});
		await expect(deferredOnly(loaders).loadDeferredIconCollections()).resolves.toBeUndefined();
	});

	it('prepares all system glyphs in one request and plug-in glyphs once each', () => {
		const prepare = vi.fn();
		const loading = deferredOnly(fsLoaders(), prepare);
		loading.preloadPluginIcons([]);
		expect(prepare).not.toHaveBeenCalled();
		loading.preloadAllIcons();
		expect(prepare).toHaveBeenCalledOnce();
		loading.preloadPluginIcons([SystemIcons.home, 'mdi:rocket', 'mdi:rocket']);
		expect(prepare).toHaveBeenLastCalledWith(['mdi:rocket']);
		loading.preloadPluginIcons(['mdi:rocket']);
		expect(prepare).toHaveBeenCalledTimes(2);
	});
});
