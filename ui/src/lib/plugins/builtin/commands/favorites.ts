// The favourites changes the file commands make, written through the session store's list.
import { getLeafName, normalizeForCompare } from 'brenmoor-ui';
import type { FavoriteItem } from '$lib/session/session-record';
import type { FavoritesStore } from './host';
import { favoritesAfterMove } from '$lib/explorer/navigator/favorite-paths';

const kindOf = (item: FavoriteItem) => item.kind || 'location';
const isTarget = (item: FavoriteItem) => kindOf(item) !== 'group' && typeof item.path === 'string' && item.path !== '';
const leaf = (path: string) => path.split(/[/\\]/).filter(Boolean).pop() ?? '';

/** `target` is `root` itself or lies below it, compared in the platform's path form. */
function atOrBelow(root: string, target: string): boolean {
	const r = normalizeForCompare(root);
	const t = normalizeForCompare(target);
	if (t === r) return true;
	const sep = r.includes('\\') ? '\\' : '/';
	return t.startsWith(r.endsWith(sep) ? r : r + sep);
}

function renumbered(items: FavoriteItem[]): FavoriteItem[] {
	const counters = new Map<string | null, number>();
	return [...items]
		.sort((a, b) => a.order - b.order)
		.map((item) => {
			const n = counters.get(item.parentId) ?? 0;
			counters.set(item.parentId, n + 1);
			return item.order === n ? item : { ...item, order: n };
		});
}

export class SessionFavorites {
	readonly #store: FavoritesStore;
	readonly #now: () => number;
	// A file favourite's availability lives in memory only.
	readonly unavailable = new Set<string>();

	constructor(store: FavoritesStore, now: () => number = Date.now) {
		this.#store = store;
		this.#now = now;
	}

	get items(): FavoriteItem[] {
		return this.#store.favoritesItems;
	}

	topLevelGroups(): FavoriteItem[] {
		return this.items.filter((i) => kindOf(i) === 'group').sort((a, b) => a.order - b.order);
	}

	hasPath(path: string): boolean {
		return this.items.some((i) => isTarget(i) && i.path === path);
	}

	/** Adds a folder as a location or a file as a file favourite; an existing one stays as it is. */
	async add(path: string, isFile: boolean, parentId: string | null = null): Promise<void> {
		if (this.hasPath(path)) return;
		const groups = new Set(this.topLevelGroups().map((g) => g.id));
		const parent = parentId && groups.has(parentId) ? parentId : null;
		const siblings = this.items.filter((i) => i.parentId === parent).length;
		const item: FavoriteItem = {
			id: `custom-${this.#now()}`,
			kind: isFile ? 'file' : 'location',
			label: (isFile ? getLeafName(path) : leaf(path)) || (isFile ? 'File' : 'Folder'),
			path,
			parentId: parent,
			order: siblings
		};
		await this.#store.setFavoritesItems([...this.items, item]);
	}

	async createGroup(label: string): Promise<string> {
		const id = `group-${this.#now()}`;
		const topLevel = this.items.filter((i) => i.parentId === null).length;
		const group: FavoriteItem = { id, kind: 'group', label: label.trim() || 'New Group', path: null, parentId: null, order: topLevel };
		await this.#store.setFavoritesItems([...this.items, group]);
		return id;
	}

	async removeByPath(path: string): Promise<boolean> {
		const kept = this.items.filter((i) => !(isTarget(i) && i.path === path));
		if (kept.length === this.items.length) return false;
		await this.#store.setFavoritesItems(renumbered(kept));
		return true;
	}

	/** Points favourites at or below `from` to the same place under `to`; the moved item itself takes `label`. */
	async updatePath(from: string, to: string, label?: string): Promise<number> {
		const before = this.items;
		const next = favoritesAfterMove(before, from, to, label);
		if (!next) return 0;
		let changed = 0;
		next.forEach((item, i) => {
			if (item === before[i]) return;
			changed++;
			this.unavailable.delete(item.id);
		});
		await this.#store.setFavoritesItems(next);
		return changed;
	}

	markUnavailableByPath(path: string): void {
		for (const item of this.items) {
			if (kindOf(item) === 'file' && isTarget(item) && atOrBelow(path, item.path!)) this.unavailable.add(item.id);
		}
	}
}
