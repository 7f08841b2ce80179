// Named saved searches, kept in the session store and offered in the Navigator.
import { normaliseSearchQuery, type SearchQuery } from './search-query';
import { isSavedSearchEntry, savedSearchesStore, type SavedSearchesStore } from './saved-searches-store';

export type { SavedSearchesStore };

export const SAVED_SEARCH_NAME_REQUIRED = 'Saved search name is required';

export interface SavedSearch {
	id: string;
	name: string;
	query: SearchQuery;
	createdAt: number;
	updatedAt: number;
	pinned?: boolean;
	originPath?: string;
}

/** What applying a saved search asks of the pane it goes to. */
export interface SavedSearchPane {
	readonly currentPath: string;
	navigation: { navigateTo(path: string): Promise<unknown> };
	openSearchPanel(reset?: boolean): void;
	readonly explorer?: { paneSearch?: { replaceQuery(query: unknown): void } } | null;
}

const newId = () => (typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID() : String(Math.random()));

function readEntry(raw: unknown): SavedSearch | null {
	if (!isSavedSearchEntry(raw)) return null;
	const r = raw as typeof raw & Record<string, unknown>;
	const entry: SavedSearch = {
		id: r.id,
		name: r.name.trim(),
		query: normaliseSearchQuery(r.query),
		createdAt: typeof r.createdAt === 'number' ? r.createdAt : 0,
		updatedAt: typeof r.updatedAt === 'number' ? r.updatedAt : 0
	};
	if (r.pinned === true) entry.pinned = true;
	if (typeof r.originPath === 'string' && r.originPath) entry.originPath = r.originPath;
	return entry;
}

export class SavedSearchesManager {
	readonly #store: SavedSearchesStore;
	readonly #now: () => number;
	// Written lists show at once, until the store gives back what was written.
	#written = $state.raw<{ list: SavedSearch[]; seen: unknown[] } | null>(null);

	constructor(store: SavedSearchesStore, now: () => number = Date.now) {
		this.#store = store;
		this.#now = now;
	}

	get items(): readonly SavedSearch[] {
		const stored = this.#store.read();
		const written = this.#written;
		if (written && written.seen === stored) return written.list;
		return stored.map(readEntry).filter((e): e is SavedSearch => e !== null);
	}

	/** Pinned entries first, then the others, each in stored order. */
	list(): SavedSearch[] {
		const items = this.items;
		return [...items.filter((e) => e.pinned), ...items.filter((e) => !e.pinned)];
	}

	get(id: string): SavedSearch | undefined {
		return this.items.find((e) => e.id === id);
	}

	#write(next: SavedSearch[]): Promise<void> {
		this.#written = { list: next, seen: this.#store.read() };
		return this.#store.write(next);
	}

	async save(query: unknown, name: string, panePath?: string | null): Promise<SavedSearch> {
		const trimmed = name.trim();
		if (!trimmed) throw new Error(SAVED_SEARCH_NAME_REQUIRED);
		const normalised = normaliseSearchQuery(query);
		const now = this.#now();
		const entry: SavedSearch = { id: newId(), name: trimmed, query: normalised, createdAt: now, updatedAt: now };
		if (normalised.scope.kind === 'pane' && panePath) entry.originPath = panePath;
		await this.#write([...this.items, entry]);
		return entry;
	}

	async update(id: string, changes: Partial<Omit<SavedSearch, 'id'>>): Promise<void> {
		const at = this.items.findIndex((e) => e.id === id);
		if (at < 0) return;
		const next = { ...this.items[at], ...changes, id, updatedAt: this.#now() };
		if (changes.query !== undefined) next.query = normaliseSearchQuery(changes.query);
		if (next.pinned !== true) delete next.pinned;
		await this.#write(this.items.map((e, i) => (i === at ? next : e)));
	}

	rename(id: string, name: string): Promise<void> {
		const trimmed = name.trim();
		if (!trimmed) return Promise.resolve();
		return this.update(id, { name: trimmed });
	}

	delete(id: string): Promise<void> {
		return this.#write(this.items.filter((e) => e.id !== id));
	}

	async duplicate(id: string): Promise<SavedSearch | undefined> {
		const at = this.items.findIndex((e) => e.id === id);
		if (at < 0) return undefined;
		const source = this.items[at];
		const now = this.#now();
		const copy: SavedSearch = { ...structuredClone(source), id: newId(), name: `Copy of ${source.name}`, createdAt: now, updatedAt: now };
		delete copy.pinned;
		const next = [...this.items];
		next.splice(at + 1, 0, copy);
		await this.#write(next);
		return copy;
	}

	reorder(ids: readonly string[]): Promise<void> {
		const items = this.items;
		const byId = new Map(items.map((e) => [e.id, e]));
		const first = ids.filter((id, i) => byId.has(id) && ids.indexOf(id) === i).map((id) => byId.get(id)!);
		const rest = items.filter((e) => !first.includes(e));
		return this.#write([...first, ...rest]);
	}

	togglePinned(id: string): Promise<void> {
		const entry = this.get(id);
		return entry ? this.update(id, { pinned: !entry.pinned }) : Promise.resolve();
	}

	async applyToPane(id: string, pane: SavedSearchPane): Promise<boolean> {
		const entry = this.get(id);
		if (!entry) return false;
		if (entry.originPath && entry.query.scope.kind === 'pane' && pane.currentPath !== entry.originPath) await pane.navigation.navigateTo(entry.originPath);
		pane.openSearchPanel(false);
		pane.explorer?.paneSearch?.replaceQuery(structuredClone(entry.query));
		return true;
	}
}

let made: { store: SavedSearchesStore; manager: SavedSearchesManager } | null = null;

/** The window's saved searches, made on the first call from the store the window gave. */
export function windowSavedSearchesManager(): SavedSearchesManager | null {
	const store = savedSearchesStore();
	if (!store) return null;
	if (made?.store !== store) made = { store, manager: new SavedSearchesManager(store) };
	return made.manager;
}
