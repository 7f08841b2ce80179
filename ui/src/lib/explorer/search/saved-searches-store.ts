// The window's saved searches as the session keeps them. The manager's code comes with the views that
// list, save or apply them; the Navigator's menu asks only whether there are any.
import type { SavedSearch } from './saved-searches-manager.svelte';

export interface SavedSearchesStore {
	read(): unknown[];
	write(list: SavedSearch[]): Promise<void>;
}

let windowStore: SavedSearchesStore | null = null;

/** The window's store, given once at start; its manager is made by the first view that asks for it. */
export function provideSavedSearches(store: SavedSearchesStore | null): void {
	windowStore = store;
}

export function savedSearchesStore(): SavedSearchesStore | null {
	return windowStore;
}

/** A stored entry the manager lists: one with an id and a name that is not blank. */
export function isSavedSearchEntry(raw: unknown): raw is { id: string; name: string } {
	if (!raw || typeof raw !== 'object') return false;
	const r = raw as Record<string, unknown>;
	return typeof r.id === 'string' && typeof r.name === 'string' && r.name.trim() !== '';
}

/** Whether the window's manager would list any saved search. */
export const hasSavedSearches = (): boolean => windowStore?.read().some(isSavedSearchEntry) ?? false;
