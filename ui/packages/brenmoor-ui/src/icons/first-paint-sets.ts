// The sets of the first paint: the own sets and the glyphs of the published ones that the interface
// names in its sources (built into small subsets at build time), registered in that order. In a
// production build they are a text file fetched as the page starts, not script: what is
// drawn before it arrives keeps its size and shows its glyph once it has. The whole sets, fetched
// as data, replace them in the same order.
/// <reference path="./glyph-index-modules.d.ts" />
import * as firstPaint from 'virtual:glyph-index/first-paint';
import carbonInfo from '@iconify-json/carbon/info.json';
import { iconRegistry, type IconSetData } from './registry.svelte';
import { fetchGlyphIndex, fetchGlyphText, lazyIconSet, splitGlyphText, type DecodeGate, type FetchedGlyphIndexModule, type GlyphIndexModule } from './glyph-index';

/** The published first-paint sets, in their order of registration. */
export const FIRST_PAINT_ICON_SETS = ['mdi', 'carbon', 'iconoir', 'svg-spinners', 'line-md'] as const;
export type FirstPaintIconSet = (typeof FIRST_PAINT_ICON_SETS)[number];

const SET_END = '\u0003';

type SetHead = Pick<GlyphIndexModule, 'fields' | 'extras'>;
type FirstPaintModule = { sets?: SetHead[]; glyphs?: string[]; glyphsUrl?: string };

const setsOf = (heads: SetHead[], texts: string[]): IconSetData[] => {
	if (texts.length !== heads.length) throw new Error(`the first-paint icons have ${heads.length} sets and ${texts.length} glyph texts`);
	return heads.map(({ fields, extras }, i) => {
		const set = lazyIconSet({ fields, extras, ...splitGlyphText(texts[i]) }) as IconSetData;
		return set.prefix === 'carbon' ? { ...set, info: carbonInfo as IconSetData['info'] } : set;
	});
};

/** The first-paint sets of `module`, read from it or fetched from its file: the sets' fields as JSON, then their glyph texts. */
export async function firstPaintSets(module: FirstPaintModule, fetchText: (url: string) => Promise<string> = fetchGlyphText): Promise<IconSetData[]> {
	if (module.sets && module.glyphs) return setsOf(module.sets, module.glyphs);
	if (typeof module.glyphsUrl !== 'string') throw new Error('the first-paint icons name neither their glyphs nor their file');
	const [heads, ...texts] = (await fetchText(module.glyphsUrl)).split(SET_END);
	return setsOf(JSON.parse(heads) as SetHead[], texts);
}

let registered: Promise<void> | null = null;

/** Registers the first-paint sets: at once when the module holds their glyphs, else once they are fetched. */
export function registerFirstPaintIconSets(): Promise<void> {
	if (registered) return registered;
	const add = (sets: IconSetData[]) => {
		for (const set of sets) iconRegistry.add(set);
	};
	// Held in the module, they are registered in this task: what is drawn next finds its glyphs.
	if (firstPaint.sets && firstPaint.glyphs) registered = Promise.resolve(add(setsOf(firstPaint.sets, firstPaint.glyphs)));
	else registered = firstPaintSets(firstPaint).then(add);
	return registered;
}

/** Settles once the first-paint sets are registered (a failed fetch leaves them out). */
export const firstPaintIconSetsRegistered = (): Promise<void> => (registered ?? registerFirstPaintIconSets()).catch(() => {});

const whole = (module: Promise<FetchedGlyphIndexModule>, beforeDecode?: DecodeGate) =>
	module.then((m) => fetchGlyphIndex(m, (url) => fetchGlyphText(url, beforeDecode))).then(lazyIconSet) as Promise<IconSetData>;

/** The whole of brenmoor-mono: the glyphs the first screen draws and the rest of the set, loaded as data. */
export async function loadWholeBrenmoorMono(): Promise<IconSetData> {
	const [firstModule, moreModule] = await Promise.all([import('./data/brenmoor-mono.json'), import('./data/brenmoor-mono-more.json')]);
	const first = (firstModule.default ?? firstModule) as unknown as IconSetData;
	const more = (moreModule.default ?? moreModule) as unknown as IconSetData;
	const categories: Record<string, string[]> = { ...first.categories };
	for (const [name, glyphs] of Object.entries(more.categories ?? {})) categories[name] = [...(categories[name] ?? []), ...glyphs];
	const icons = { ...first.icons, ...more.icons };
	return { ...first, icons, categories, info: { ...first.info!, total: Object.keys(icons).length } };
}

/** The sets whose whole data replaces what the first paint registered, in this order. */
export const WHOLE_FIRST_PAINT_SETS = ['brenmoor-mono', ...FIRST_PAINT_ICON_SETS] as const;

/** Each takes the gate its fetched glyphs wait for before they are decoded. */
export const firstPaintIconSetLoaders: Record<(typeof WHOLE_FIRST_PAINT_SETS)[number], (beforeDecode?: DecodeGate) => Promise<IconSetData>> = {
	'brenmoor-mono': loadWholeBrenmoorMono,
	mdi: (beforeDecode) => whole(import('virtual:glyph-index/fetched/mdi'), beforeDecode),
	carbon: async (beforeDecode) => {
		const [set, meta] = await Promise.all([whole(import('virtual:glyph-index/fetched/carbon'), beforeDecode), import('@iconify-json/carbon/metadata.json')]);
		return { ...set, info: carbonInfo as IconSetData['info'], categories: (meta.default ?? meta).categories };
	},
	iconoir: (beforeDecode) => whole(import('virtual:glyph-index/fetched/iconoir'), beforeDecode),
	'svg-spinners': (beforeDecode) => whole(import('virtual:glyph-index/fetched/svg-spinners'), beforeDecode),
	'line-md': (beforeDecode) => whole(import('virtual:glyph-index/fetched/line-md'), beforeDecode)
};
