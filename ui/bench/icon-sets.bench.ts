// Time to parse and register the icon sets: the seven of the first paint and the eleven deferred ones.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { bench, describe } from 'vitest';
import { brenmoorColoredCollection, brenmoorMonoCollection, iconRegistry, DEFERRED_ICON_SETS, type IconSetData } from 'brenmoor-ui';

const require = createRequire(import.meta.url);
const text = (prefix: string) => readFileSync(require.resolve(`@iconify-json/${prefix}/icons.json`), 'utf8');
const FIRST_PAINT = ['mdi', 'carbon', 'iconoir', 'svg-spinners', 'line-md'];
const firstPaintText = FIRST_PAINT.map(text);
const deferredText = DEFERRED_ICON_SETS.map(text);

describe('icon set registration', () => {
	bench(
		'first paint: brenmoor-mono, brenmoor-colored and five published sets',
		() => {
			iconRegistry.add(brenmoorMonoCollection);
			iconRegistry.add(brenmoorColoredCollection);
			for (const json of firstPaintText) iconRegistry.add(JSON.parse(json) as IconSetData);
		},
		{ iterations: 10 }
	);

	bench(
		'deferred: the eleven large sets',
		() => {
			for (const json of deferredText) iconRegistry.add(JSON.parse(json) as IconSetData);
		},
		{ iterations: 5 }
	);
});
