// Which published sets are registered under which prefix, and when.
/// <reference path="./glyph-index-modules.d.ts" />
import type { IconSetData } from './registry.svelte';
import { iconRegistry } from './registry.svelte';
import { brenmoorColoredCollection, brenmoorMonoCollection, registerBrenmoorIcons } from './collections';
import { PropertyIcons, SystemIcons } from './system-icons';
import { fetchGlyphIndex, fetchGlyphText, lazyIconSet, type DecodeGate, type FetchedGlyphIndexModule } from './glyph-index';
import { WHOLE_FIRST_PAINT_SETS, firstPaintIconSetLoaders, firstPaintIconSetsRegistered } from './first-paint-sets';

type Json = { default: unknown } | unknown;
const unwrap = (m: Json) => ((m as { default?: unknown }).default ?? m) as Record<string, unknown>;

// The large sets come in their light form, their glyphs fetched as text: loading one parses no
// script of its size, and registering it parses no glyph.
const glyphs = (module: Promise<FetchedGlyphIndexModule>, beforeDecode?: DecodeGate) =>
	module.then((m) => fetchGlyphIndex(m, (url) => fetchGlyphText(url, beforeDecode))).then(lazyIconSet);

/** Set data joined from the package's icons, info and (when present) category files. */
async function joinSet(icons: Promise<Json>, info: Promise<Json>, meta?: Promise<Json>): Promise<IconSetData> {
	const [i, n, m] = await Promise.all([icons, info, meta ?? Promise.resolve({})]);
	const data = { ...unwrap(i), info: unwrap(n) } as unknown as IconSetData;
	const categories = unwrap(m).categories as Record<string, string[]> | undefined;
	if (categories) data.categories = categories;
	return data;
}

export const DEFERRED_ICON_SETS = [
	'tabler',
	'material-symbols',
	'solar',
	'fa',
	'fluent',
	'fluent-color',
	'material-icon-theme',
	'catppuccin',
	'vscode-icons',
	'twemoji',
	'circle-flags'
] as const;

export type DeferredIconSet = (typeof DEFERRED_ICON_SETS)[number];
/** Loads a set; its fetched glyphs wait for `beforeDecode` before they are decoded. */
export type IconSetLoader = (beforeDecode?: DecodeGate) => Promise<IconSetData>;

export const deferredIconSetLoaders: Record<DeferredIconSet, IconSetLoader> = {
	tabler: (beforeDecode) => joinSet(glyphs(import('virtual:glyph-index/fetched/tabler'), beforeDecode), import('@iconify-json/tabler/info.json')),
	'material-symbols': (beforeDecode) =>
		joinSet(
			glyphs(import('virtual:glyph-index/fetched/material-symbols'), beforeDecode),
			import('@iconify-json/material-symbols/info.json'),
			import('@iconify-json/material-symbols/metadata.json')
		),
	solar: (beforeDecode) =>
		joinSet(
			glyphs(import('virtual:glyph-index/fetched/solar'), beforeDecode),
			import('@iconify-json/solar/info.json'),
			import('@iconify-json/solar/metadata.json')
		),
	fa: (beforeDecode) => joinSet(glyphs(import('virtual:glyph-index/fetched/fa'), beforeDecode), import('@iconify-json/fa/info.json')),
	fluent: (beforeDecode) => joinSet(glyphs(import('virtual:glyph-index/fetched/fluent'), beforeDecode), import('@iconify-json/fluent/info.json')),
	'fluent-color': (beforeDecode) =>
		joinSet(glyphs(import('virtual:glyph-index/fetched/fluent-color'), beforeDecode), import('@iconify-json/fluent-color/info.json')),
	'material-icon-theme': (beforeDecode) =>
		joinSet(
			glyphs(import('virtual:glyph-index/fetched/material-icon-theme'), beforeDecode),
			import('@iconify-json/material-icon-theme/info.json')
		),
	catppuccin: (beforeDecode) =>
		joinSet(glyphs(import('virtual:glyph-index/fetched/catppuccin'), beforeDecode), import('@iconify-json/catppuccin/info.json')),
	'vscode-icons': (beforeDecode) =>
		joinSet(glyphs(import('virtual:glyph-index/fetched/vscode-icons'), beforeDecode), import('@iconify-json/vscode-icons/info.json')),
	twemoji: (beforeDecode) =>
		joinSet(
			glyphs(import('virtual:glyph-index/fetched/twemoji'), beforeDecode),
			import('@iconify-json/twemoji/info.json'),
			import('@iconify-json/twemoji/metadata.json')
		),
	'circle-flags': (beforeDecode) =>
		joinSet(glyphs(import('virtual:glyph-index/fetched/circle-flags'), beforeDecode), import('@iconify-json/circle-flags/info.json'))
};

export const PICKER_ICON_SETS = [
	'brenmoor-mono',
	'brenmoor-colored',
	'twemoji',
	'material-symbols',
	'circle-flags',
	'carbon',
	'tabler',
	'solar',
	'material-icon-theme',
	'catppuccin'
] as const;

/** Prepares glyphs for drawing; the offline registry resolves them ahead of time. */
export type IconPreparer = (ids: string[]) => void;
const resolveAll: IconPreparer = (ids) => {
	for (const id of ids) iconRegistry.resolve(id);
};

/**
 * Builds the name index of each set the interface draws from, one set per idle callback, so the
 * first glyph of a set drawn later (a new tab's icon) finds its index made.
 */
function indexWhenIdle(prefixes: readonly string[]): void {
	if (typeof requestIdleCallback !== 'function') return;
	const next = (at: number) => {
		if (at >= prefixes.length) return;
		requestIdleCallback((deadline) => {
			// Only a long idle spell takes a set's index (a few milliseconds for the largest).
			if (deadline && deadline.timeRemaining() < INDEX_IDLE_MS) return next(at);
			const set = iconRegistry.get(prefixes[at]);
			if (set) void ('' in set.icons);
			next(at + 1);
		});
	};
	next(0);
}
const INDEX_IDLE_MS = 20;

/** Resolves when the page may fetch the next large set; the application holds them back meanwhile. */
export type IconLoadGate = () => Promise<void>;
const open: IconLoadGate = () => Promise.resolve();

export class IconSetLoading {
	#loaders: Record<string, IconSetLoader>;
	#firstPaintLoaders: Record<string, IconSetLoader>;
	#prepare: IconPreparer;
	#gate: IconLoadGate = open;
	#firstPaint: Promise<void> | null = null;
	#deferredStarted = false;
	#deferred: Promise<void> | null = null;
	#prepared = new Set<string>();

	constructor(
		loaders: Record<string, IconSetLoader> = deferredIconSetLoaders,
		prepare: IconPreparer = resolveAll,
		firstPaintLoaders: Record<string, IconSetLoader> = firstPaintIconSetLoaders
	) {
		this.#loaders = loaders;
		this.#prepare = prepare;
		this.#firstPaintLoaders = firstPaintLoaders;
	}

	/**
	 * Each large set waits for `gate` before it is fetched and again before it is decoded, so they
	 * never compete with work the page is showing.
	 */
	setLoadGate(gate: IconLoadGate): void {
		this.#gate = gate;
	}

	/**
	 * Replaces the first-paint subsets with the whole sets, once: fetched as data, each after the
	 * gate, and registered in their order, so a glyph the sources never name draws too.
	 */
	loadFirstPaintIconCollections(): Promise<void> {
		// The whole sets are registered after the first-paint ones, never overtaken by them.
		this.#firstPaint ??= firstPaintIconSetsRegistered()
			.then(() => this.#loadInOrder(WHOLE_FIRST_PAINT_SETS, this.#firstPaintLoaders))
			.then(() => indexWhenIdle(WHOLE_FIRST_PAINT_SETS));
		return this.#firstPaint;
	}

	async #loadInOrder(prefixes: readonly string[], loaders: Record<string, IconSetLoader>): Promise<void> {
		const loaded: IconSetData[] = [];
		for (const prefix of prefixes.filter((p) => loaders[p])) {
			try {
				await this.#gate();
				// A set fetched meanwhile waits for the gate again before it is decoded.
				loaded.push(await loaders[prefix](this.#gate));
			} catch {
				// A set that fails to load stays as it was; the others are still registered.
			}
		}
		for (const set of loaded) iconRegistry.add(set);
	}

	/**
	 * Loads the large sets once, after the whole first-paint sets, as one batch, then registers them in table order. They are
	 * fetched one after another: all at once they would take every connection the page has to
	 * the core, and a folder's listing asked for meanwhile would wait behind tens of megabytes.
	 */
	loadDeferredIconCollections(): Promise<void> {
		if (this.#deferredStarted) return this.#deferred ?? Promise.resolve();
		this.#deferredStarted = true;
		this.#deferred = (async () => {
			await this.loadFirstPaintIconCollections();
			await this.#loadInOrder(DEFERRED_ICON_SETS, this.#loaders);
		})();
		return this.#deferred;
	}

	async getIconCollections(): Promise<IconSetData[]> {
		await this.loadDeferredIconCollections();
		return PICKER_ICON_SETS.map((prefix) => iconRegistry.get(prefix)).filter((s): s is IconSetData => !!s);
	}

	preloadAllIcons(): void {
		const ids = [...new Set([...Object.values(SystemIcons), ...Object.values(PropertyIcons)])];
		for (const id of ids) this.#prepared.add(id);
		this.#prepare(ids);
	}

	preloadPluginIcons(ids: readonly string[]): void {
		const fresh = [...new Set(ids)].filter((id) => !this.#prepared.has(id));
		if (fresh.length === 0) return;
		for (const id of fresh) this.#prepared.add(id);
		this.#prepare(fresh);
	}
}

const shared = new IconSetLoading();
export const loadFirstPaintIconCollections = () => shared.loadFirstPaintIconCollections();
export const loadDeferredIconCollections = () => shared.loadDeferredIconCollections();
export const setDeferredIconLoadGate = (gate: IconLoadGate) => shared.setLoadGate(gate);
export const getIconCollections = () => shared.getIconCollections();
export const preloadAllIcons = () => shared.preloadAllIcons();
export const preloadPluginIcons = (ids: readonly string[]) => shared.preloadPluginIcons(ids);

export { brenmoorColoredCollection, brenmoorMonoCollection, registerBrenmoorIcons };
