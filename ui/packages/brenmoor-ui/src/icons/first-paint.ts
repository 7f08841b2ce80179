// Importing this module registers the sets needed for the first paint, in this order.
import carbon from '@iconify-json/carbon/icons.json';
import carbonInfo from '@iconify-json/carbon/info.json';
import carbonMeta from '@iconify-json/carbon/metadata.json';
import iconoir from '@iconify-json/iconoir/icons.json';
import lineMd from '@iconify-json/line-md/icons.json';
import mdi from '@iconify-json/mdi/icons.json';
import svgSpinners from '@iconify-json/svg-spinners/icons.json';
import { registerBrenmoorColored, registerBrenmoorMono } from './collections';
import { iconRegistry, type IconSetData } from './registry.svelte';

let registered = false;

export function registerFirstPaintIconSets(): void {
	if (registered) return;
	registered = true;
	registerBrenmoorMono();
	registerBrenmoorColored();
	iconRegistry.add(mdi as IconSetData);
	iconRegistry.add({ ...(carbon as IconSetData), info: carbonInfo as IconSetData['info'], categories: carbonMeta.categories });
	iconRegistry.add(iconoir as IconSetData);
	iconRegistry.add(svgSpinners as IconSetData);
	iconRegistry.add(lineMd as IconSetData);
}

registerFirstPaintIconSets();
