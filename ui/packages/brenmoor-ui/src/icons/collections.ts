import monoData from './data/brenmoor-mono.json';
import coloredData from './data/brenmoor-colored.json';
import { iconRegistry, type IconSetData } from './registry.svelte';

export const brenmoorMonoCollection = monoData as unknown as IconSetData;
export const brenmoorColoredCollection = coloredData as unknown as IconSetData;

let monoRegistered = false;
let coloredRegistered = false;

export function registerBrenmoorMono(): void {
	if (monoRegistered) return;
	monoRegistered = true;
	iconRegistry.add(brenmoorMonoCollection);
}

export function registerBrenmoorColored(): void {
	if (coloredRegistered) return;
	coloredRegistered = true;
	iconRegistry.add(brenmoorColoredCollection);
}

export function registerBrenmoorIcons(): void {
	registerBrenmoorMono();
	registerBrenmoorColored();
}

/**
 * The whole of brenmoor-mono: the glyphs above, which the first screen draws, and the rest of the
 * set, whose data loads only when this is called.
 */
export async function loadWholeBrenmoorMono(): Promise<IconSetData> {
	const loaded = await import('./data/brenmoor-mono-more.json');
	const more = (loaded.default ?? loaded) as unknown as IconSetData;
	const first = brenmoorMonoCollection;
	const categories: Record<string, string[]> = { ...first.categories };
	for (const [name, glyphs] of Object.entries(more.categories ?? {})) categories[name] = [...(categories[name] ?? []), ...glyphs];
	const icons = { ...first.icons, ...more.icons };
	return { ...first, icons, categories, info: { ...first.info!, total: Object.keys(icons).length } };
}
