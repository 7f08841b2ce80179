// The sets of the first paint: at load, the glyphs the interface names in its sources (built into
// a small subset at build time); the whole sets, fetched as data, replace them in the same order.
/// <reference path="./glyph-index-modules.d.ts" />
import * as carbon from 'virtual:glyph-index/subset/carbon';
import carbonInfo from '@iconify-json/carbon/info.json';
import * as iconoir from 'virtual:glyph-index/subset/iconoir';
import * as lineMd from 'virtual:glyph-index/subset/line-md';
import * as mdi from 'virtual:glyph-index/subset/mdi';
import * as svgSpinners from 'virtual:glyph-index/subset/svg-spinners';
import { loadWholeBrenmoorMono, registerBrenmoorColored, registerBrenmoorMono } from './collections';
import { iconRegistry, type IconSetData } from './registry.svelte';
import { fetchGlyphIndex, lazyIconSet, type FetchedGlyphIndexModule } from './glyph-index';

/** The published first-paint sets, in their order of registration. */
export const FIRST_PAINT_ICON_SETS = ['mdi', 'carbon', 'iconoir', 'svg-spinners', 'line-md'] as const;
export type FirstPaintIconSet = (typeof FIRST_PAINT_ICON_SETS)[number];

let registered = false;

export function registerFirstPaintIconSets(): void {
	if (registered) return;
	registered = true;
	registerBrenmoorMono();
	registerBrenmoorColored();
	iconRegistry.add(lazyIconSet(mdi));
	iconRegistry.add({ ...lazyIconSet(carbon), info: carbonInfo as IconSetData['info'] });
	iconRegistry.add(lazyIconSet(iconoir));
	iconRegistry.add(lazyIconSet(svgSpinners));
	iconRegistry.add(lazyIconSet(lineMd));
}

const whole = (module: Promise<FetchedGlyphIndexModule>) => module.then((m) => fetchGlyphIndex(m)).then(lazyIconSet) as Promise<IconSetData>;

/** The sets whose whole data replaces what the first paint registered, in this order. */
export const WHOLE_FIRST_PAINT_SETS = ['brenmoor-mono', ...FIRST_PAINT_ICON_SETS] as const;

export const firstPaintIconSetLoaders: Record<(typeof WHOLE_FIRST_PAINT_SETS)[number], () => Promise<IconSetData>> = {
	'brenmoor-mono': loadWholeBrenmoorMono,
	mdi: () => whole(import('virtual:glyph-index/fetched/mdi')),
	carbon: async () => {
		const [set, meta] = await Promise.all([whole(import('virtual:glyph-index/fetched/carbon')), import('@iconify-json/carbon/metadata.json')]);
		return { ...set, info: carbonInfo as IconSetData['info'], categories: (meta.default ?? meta).categories };
	},
	iconoir: () => whole(import('virtual:glyph-index/fetched/iconoir')),
	'svg-spinners': () => whole(import('virtual:glyph-index/fetched/svg-spinners')),
	'line-md': () => whole(import('virtual:glyph-index/fetched/line-md'))
};
