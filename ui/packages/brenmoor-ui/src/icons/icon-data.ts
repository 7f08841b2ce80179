// Picker data: offered sets, glyph lists, categories and search.
import { getIconCollections, PICKER_ICON_SETS } from './icon-sets';
import type { IconSetData } from './registry.svelte';

export interface CollectionMeta {
	prefix: string;
	name: string;
	total: number;
	colored: boolean;
	categories: CategoryMeta[];
}

export interface CategoryMeta {
	name: string;
	total: number;
}

export interface IconMeta {
	name: string;
	fullName: string;
	keywords: string[];
}

const DISPLAY_NAMES: Record<string, string> = { 'material-icon-theme': 'Material Dev Icons', twemoji: 'Emoji' };
const compare = new Intl.Collator(undefined).compare;

function visibleNames(set: IconSetData): string[] {
	return Object.entries(set.icons)
		.filter(([, icon]) => !icon.hidden)
		.map(([name]) => name);
}

export function collectionIsColored(set: IconSetData): boolean {
	return set.prefix === 'brenmoor-colored' || set.info?.palette === true;
}

export function getCollectionCategories(set: IconSetData): CategoryMeta[] {
	if (!set.categories) return [];
	return Object.entries(set.categories)
		.map(([name, names]) => ({ name, total: names.filter((n) => set.icons[n] && !set.icons[n].hidden).length }))
		.filter((c) => c.total > 0)
		.sort((a, b) => compare(a.name, b.name));
}

export function filterIconsByCategory(icons: IconMeta[], set: IconSetData, category?: string | null): IconMeta[] {
	if (!category) return icons;
	const names = new Set(set.categories?.[category] ?? []);
	return icons.filter((icon) => names.has(icon.name));
}

export class IconData {
	#sets: Map<string, IconSetData> | null = null;
	#loading: Promise<Map<string, IconSetData>> | null = null;
	#lists = new Map<string, IconMeta[]>();
	#load: () => Promise<IconSetData[]>;

	constructor(load: () => Promise<IconSetData[]> = getIconCollections) {
		this.#load = load;
	}

	/** Fetches the offered sets once for the life of the page. */
	load(): Promise<Map<string, IconSetData>> {
		this.#loading ??= this.#load().then((sets) => {
			const offered = new Set<string>(PICKER_ICON_SETS);
			this.#sets = new Map(sets.filter((s) => offered.has(s.prefix)).map((s) => [s.prefix, s]));
			return this.#sets;
		});
		return this.#loading;
	}

	get loaded(): boolean {
		return this.#sets !== null;
	}

	set(prefix: string): IconSetData | undefined {
		return this.#sets?.get(prefix);
	}

	getCollections(): CollectionMeta[] {
		if (!this.#sets) return [];
		return [...this.#sets.values()].map((set) => ({
			prefix: set.prefix,
			name: DISPLAY_NAMES[set.prefix] ?? set.info?.name ?? set.prefix,
			total: visibleNames(set).length,
			colored: collectionIsColored(set),
			categories: getCollectionCategories(set)
		}));
	}

	getIconsForCollection(prefix: string): IconMeta[] {
		const cached = this.#lists.get(prefix);
		if (cached) return cached;
		const set = this.#sets?.get(prefix);
		if (!set) return [];
		const list = visibleNames(set)
			.sort(compare)
			.map((name) => ({ name, fullName: `${prefix}:${name}`, keywords: name.split(/[-_]/).filter(Boolean) }));
		this.#lists.set(prefix, list);
		return list;
	}

	searchIcons(query: string, prefix: string, category?: string | null): IconMeta[] {
		const set = this.#sets?.get(prefix);
		if (!set) return [];
		const icons = filterIconsByCategory(this.getIconsForCollection(prefix), set, category);
		const terms = query.trim().toLowerCase().split(/\s+/).filter(Boolean);
		if (terms.length === 0) return icons;
		return icons.filter((icon) =>
			terms.every((t) => icon.name.includes(t) || icon.keywords.some((k) => k.includes(t)))
		);
	}

	getIconByName(id: string): IconMeta | undefined {
		const colon = id.indexOf(':');
		if (colon <= 0 || colon === id.length - 1) return undefined;
		return this.getIconsForCollection(id.slice(0, colon)).find((icon) => icon.fullName === id);
	}
}

export const iconData = new IconData();

export function initialIconPickerState(query: string, currentIcon?: string | null): { prefix: string; query: string } {
	const colon = query.indexOf(':');
	const queryPrefixed = colon > 0;
	let prefix = 'brenmoor-mono';
	if (currentIcon && currentIcon.includes(':')) prefix = currentIcon.slice(0, currentIcon.indexOf(':'));
	else if (queryPrefixed) prefix = query.slice(0, colon);
	return { prefix, query: queryPrefixed ? query.slice(colon + 1) : query };
}
