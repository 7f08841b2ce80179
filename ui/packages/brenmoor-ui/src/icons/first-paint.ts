// Importing this module registers the sets needed for the first paint, in this order. They come
// in their light form: a glyph is decoded when it is first drawn.
/// <reference path="./glyph-index-modules.d.ts" />
import * as carbon from 'virtual:glyph-index/carbon';
import carbonInfo from '@iconify-json/carbon/info.json';
import carbonMeta from '@iconify-json/carbon/metadata.json';
import * as iconoir from 'virtual:glyph-index/iconoir';
import * as lineMd from 'virtual:glyph-index/line-md';
import * as mdi from 'virtual:glyph-index/mdi';
import * as svgSpinners from 'virtual:glyph-index/svg-spinners';
import { registerBrenmoorColored, registerBrenmoorMono } from './collections';
import { iconRegistry, type IconSetData } from './registry.svelte';
import { lazyIconSet } from './glyph-index';

let registered = false;

export function registerFirstPaintIconSets(): void {
	if (registered) return;
	registered = true;
	registerBrenmoorMono();
	registerBrenmoorColored();
	iconRegistry.add(lazyIconSet(mdi));
	iconRegistry.add({ ...lazyIconSet(carbon), info: carbonInfo as IconSetData['info'], categories: carbonMeta.categories });
	iconRegistry.add(lazyIconSet(iconoir));
	iconRegistry.add(lazyIconSet(svgSpinners));
	iconRegistry.add(lazyIconSet(lineMd));
}

registerFirstPaintIconSets();
