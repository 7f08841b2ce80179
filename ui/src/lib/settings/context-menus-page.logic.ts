// Rules of the Context Menus page: filtering and grouping the catalogue, the hidden list and its writes.
import type { ContextMenuCatalogEntry } from '$lib/app/menus/context-menu-catalog';

export interface ProviderGroup {
	providerId: string;
	providerName: string;
	entries: ContextMenuCatalogEntry[];
}

/** Entries whose label, description, id or provider name holds the trimmed search, case aside. */
export function filterEntries(catalog: readonly ContextMenuCatalogEntry[], search: string): ContextMenuCatalogEntry[] {
	const needle = search.trim().toLowerCase();
	if (needle === '') return [...catalog];
	return catalog.filter((entry) =>
		[entry.label, entry.description ?? '', entry.id, entry.providerName].some((text) => text.toLowerCase().includes(needle))
	);
}

/** Groups by provider, the groups in the order their first entries stand. */
export function groupByProvider(entries: readonly ContextMenuCatalogEntry[]): ProviderGroup[] {
	const groups = new Map<string, ProviderGroup>();
	for (const entry of entries) {
		let group = groups.get(entry.providerId);
		if (!group) {
			group = { providerId: entry.providerId, providerName: entry.providerName, entries: [] };
			groups.set(entry.providerId, group);
		}
		group.entries.push(entry);
	}
	return [...groups.values()];
}

export const noMatchText = (search: string) => `No menu entries match \u201c${search}\u201d`;

export const entryIcon = (entry: ContextMenuCatalogEntry) =>
	entry.icon ?? (entry.type === 'submenu' ? 'brenmoor-mono:menu' : 'brenmoor-mono:command');

/** Hiding appends the key; showing removes every occurrence of it. */
export function withEntryVisible(hidden: readonly string[], key: string, visible: boolean): string[] {
	if (visible) return hidden.filter((k) => k !== key);
	return hidden.includes(key) ? [...hidden] : [...hidden, key];
}

/** Keeps only the keys of entries that are not registered now, so their choice survives. */
export const showAllEntries = (hidden: readonly string[], registered: ReadonlySet<string>) =>
	hidden.filter((key) => !registered.has(key));

export const anyRegisteredHidden = (hidden: readonly string[], registered: ReadonlySet<string>) =>
	hidden.some((key) => registered.has(key));

/** Runs writes one after another in the order they were asked for; a failed one does not stop the next. */
export class OrderedWrites<T> {
	#chain: Promise<void> = Promise.resolve();
	#write: (value: T) => Promise<void>;

	constructor(write: (value: T) => Promise<void>) {
		this.#write = write;
	}

	push(value: T): Promise<void> {
		const run = this.#chain.then(() => this.#write(value));
		this.#chain = run.catch(() => {});
		return run;
	}
}
