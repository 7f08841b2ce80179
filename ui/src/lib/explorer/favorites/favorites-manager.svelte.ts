// The user's favourites: folders, files and groups, kept in the session record's `favoritesItems`.
import { isWithinRoot, type CustomColor } from 'brenmoor-ui';
import { onDemand } from '$lib/core/on-demand';
import { defaultSessionRecord, type FavoriteItem } from '$lib/session/session-record';

type FavoritesEdits = typeof import('./favorites-edits');

export type { FavoriteItem };
export type FavoriteKind = 'location' | 'file' | 'group';

/** The session store as the manager sees it. */
export interface FavoritesStore {
	readonly favoritesItems: FavoriteItem[];
	ready(): Promise<void>;
	/** Applies `apply` to the list as stored when the write runs, writes it and answers it. */
	updateFavoritesItems(apply: (stored: FavoriteItem[]) => FavoriteItem[]): Promise<FavoriteItem[]>;
}

export interface FavoritesManagerHost {
	store: FavoritesStore;
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	systemPaths(): Readonly<Record<string, string>>;
	/** Reports a write that failed; the list stays as changed in memory. */
	reportWriteError?(message: string): void;
	now?(): number;
}

export interface ItemPatch {
	label?: string;
	icon?: string;
	iconColor?: CustomColor | null;
	path?: string | null;
}

export interface GroupPatch {
	label?: string;
	collapsed?: boolean;
	icon?: string;
	iconColor?: CustomColor | null;
}

export interface MovedPath {
	from: string;
	to: string;
}

export const defaultFavoritesItems = (): FavoriteItem[] => defaultSessionRecord().favoritesItems;

export const kindOf = (item: Pick<FavoriteItem, 'kind'>): FavoriteKind =>
	item.kind === 'file' || item.kind === 'group' ? item.kind : 'location';

export const isTarget = (item: FavoriteItem) => kindOf(item) !== 'group';
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const errorText = (err: unknown) => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

/**
 * Fills in kind and parent, lifts groups and orphans to the top level, and renumbers every
 * parent's items from 0 in their stored order. Records that are not favourites are dropped.
 */
export function normalizeFavoritesItems(list: readonly unknown[]): FavoriteItem[] {
	const items = list.filter((v): v is FavoriteItem => isObject(v) && typeof v.id === 'string' && v.id !== '');
	const groups = new Set(items.filter((i) => i.kind === 'group').map((i) => i.id));
	const filled = items.map((item, at) => {
		const kind = kindOf(item);
		let parentId = typeof item.parentId === 'string' ? item.parentId : null;
		if (kind === 'group' || (parentId !== null && !groups.has(parentId))) parentId = null;
		const order = typeof item.order === 'number' && Number.isFinite(item.order) ? item.order : Number.MAX_SAFE_INTEGER;
		return { item: { ...item, kind, parentId, label: typeof item.label === 'string' ? item.label : '', path: typeof item.path === 'string' ? item.path : null }, order, at };
	});
	filled.sort((a, b) => a.order - b.order || a.at - b.at);
	const counters = new Map<string | null, number>();
	return filled.map(({ item }) => {
		const n = counters.get(item.parentId) ?? 0;
		counters.set(item.parentId, n + 1);
		return { ...item, order: n };
	});
}

export class FavoritesManager {
	#items = $state.raw<FavoriteItem[]>(normalizeFavoritesItems(defaultFavoritesItems()));
	#availability = $state.raw<Record<string, boolean | undefined>>({});
	#loaded = $state(false);
	#host: FavoritesManagerHost;
	#loading: Promise<void> | null = null;
	#preview: FavoriteItem[] | null = null;
	#checks = new Map<string, Promise<boolean>>();
	#edits = onDemand(() => import('./favorites-edits'));
	// Each parent's items in order, and items by id: a render reads every group at once.
	#byParent = $derived.by(() => {
		const map = new Map<string | null, FavoriteItem[]>();
		for (const item of this.#items) {
			const list = map.get(item.parentId);
			if (list) list.push(item);
			else map.set(item.parentId, [item]);
		}
		for (const list of map.values()) list.sort((a, b) => a.order - b.order);
		return map;
	});
	#byId = $derived(new Map(this.#items.map((i) => [i.id, i])));
	#byPath = $derived.by(() => {
		const map = new Map<string, FavoriteItem>();
		const system = this.#host.systemPaths();
		for (const item of this.#items) {
			if (!isTarget(item)) continue;
			const own = item.path;
			const effective = own || (item.systemKey ? system[item.systemKey] : undefined);
			if (own && !map.has(own)) map.set(own, item);
			if (effective && !map.has(effective)) map.set(effective, item);
		}
		return map;
	});

	constructor(host: FavoritesManagerHost) {
		this.#host = host;
	}

	// Start-up

	init(): void {
		this.#loading ??= this.#load();
	}

	ready(): Promise<void> {
		this.init();
		return this.#loading!;
	}

	async #load(): Promise<void> {
		try {
			await this.#host.store.ready();
		} catch {
			// the defaults stay
		}
		const stored = normalizeFavoritesItems(this.#host.store.favoritesItems ?? []);
		if (stored.length > 0) this.#items = stored;
		this.#loaded = true;
		void this.refreshFileAvailability();
	}

	get loaded(): boolean {
		return this.#loaded;
	}

	// Reading

	get items(): FavoriteItem[] {
		return this.#items;
	}

	get topLevelItems(): FavoriteItem[] {
		return this.getItems(null);
	}

	getItems(parentId: string | null): FavoriteItem[] {
		return [...(this.#byParent.get(parentId) ?? [])];
	}

	getChildren(groupId: string): FavoriteItem[] {
		return this.getItems(groupId);
	}

	get groups(): FavoriteItem[] {
		return this.topLevelItems.filter((i) => kindOf(i) === 'group');
	}

	get locationItems(): FavoriteItem[] {
		return this.#items.filter((i) => kindOf(i) === 'location');
	}

	get fileItems(): FavoriteItem[] {
		return this.#items.filter((i) => kindOf(i) === 'file');
	}

	get targetItems(): FavoriteItem[] {
		return this.#items.filter(isTarget);
	}

	get fileAvailability(): Readonly<Record<string, boolean | undefined>> {
		return this.#availability;
	}

	isUnavailable(item: FavoriteItem): boolean {
		return kindOf(item) === 'file' && this.#availability[item.id] === false;
	}

	/** Its own path, else its system folder; none for groups. */
	getItemPath(item: FavoriteItem): string | null {
		if (kindOf(item) === 'group') return null;
		if (item.path) return item.path;
		const system = item.systemKey ? this.#host.systemPaths()[item.systemKey] : undefined;
		return system || null;
	}

	findByPath(path: string): FavoriteItem | undefined {
		if (!path) return undefined;
		return this.#byPath.get(path);
	}

	getByPath(path: string): FavoriteItem | undefined {
		return this.findByPath(path);
	}

	hasPath(path: string): boolean {
		return this.findByPath(path) !== undefined;
	}

	get(id: string): FavoriteItem | undefined {
		return this.#byId.get(id);
	}

	// Adding

	addItem(path: string, label?: string, parentId?: string | null): Promise<FavoriteItem> {
		return this.#add('location', path, label, parentId);
	}

	addFile(path: string, label?: string, parentId?: string | null): Promise<FavoriteItem> {
		return this.#add('file', path, label, parentId);
	}

	async #add(kind: 'location' | 'file', path: string, label?: string, parentId?: string | null): Promise<FavoriteItem> {
		const existing = this.findByPath(path);
		if (existing) return existing;
		const base = `custom-${this.#now()}`;
		await this.#commit((e) => e.addedTarget(kind, path, label, parentId, base));
		const added = this.#items.find((i) => isTarget(i) && i.path === path);
		if (added && kind === 'file') this.#setAvailability(added.id, true);
		return added!;
	}

	async createGroup(label: string, collapsed?: boolean): Promise<FavoriteItem> {
		const base = `group-${this.#now()}`;
		let id = '';
		await this.#commit((e) => e.addedGroup(label, collapsed, base, (made) => (id = made)));
		return this.get(id) ?? this.#items[this.#items.length - 1];
	}

	// Changing

	updateItem(id: string, patch: ItemPatch): Promise<void> {
		return this.#commit((e) => e.patchedItem(id, patch), true);
	}

	updateGroup(id: string, patch: GroupPatch): Promise<void> {
		if (!this.#items.some((i) => i.id === id && kindOf(i) === 'group')) return Promise.resolve();
		return this.#commit((e) => e.patchedGroup(id, patch), true);
	}

	setAlias(id: string, alias: string): Promise<void> {
		const label = alias.trim();
		if (!label) return Promise.resolve();
		return this.#commit(() => (list) => list.map((i) => (i.id === id ? { ...i, label } : i)));
	}

	removeItem(id: string): Promise<void> {
		return this.#commit((e) => (list) => e.removed(list, new Set([id])));
	}

	async removeByPath(path: string): Promise<boolean> {
		const item = this.targetItems.find((i) => i.path === path);
		if (!item) return false;
		await this.#commit((e) => (list) => e.removed(list, new Set(list.filter((i) => isTarget(i) && i.path === path).map((i) => i.id))));
		return true;
	}

	removeGroup(id: string, mode: 'delete-all' | 'promote-children' = 'delete-all'): Promise<void> {
		return this.#commit((e) => e.removedGroup(id, mode));
	}

	moveItem(id: string, parentId: string | null, toIndex: number): Promise<void> {
		return this.#commit((e) => (list) => e.movedItem(list, id, parentId, toIndex) ?? list);
	}

	reorderItem(id: string, newIndex: number): Promise<void> {
		const item = this.get(id);
		if (!item) return Promise.resolve();
		const from = this.getItems(item.parentId).findIndex((i) => i.id === id);
		if (from === newIndex) return Promise.resolve();
		const to = newIndex > from ? newIndex - 1 : newIndex;
		return this.reorderByIndex(item.parentId, from, to);
	}

	reorderByIndex(parentId: string | null, fromIndex: number, toIndex: number): Promise<void> {
		const items = this.getItems(parentId);
		if (fromIndex === toIndex || fromIndex < 0 || fromIndex >= items.length || toIndex < 0 || toIndex > items.length) return Promise.resolve();
		return this.#commit((e) => (list) => e.reorderedByIndex(list, parentId, fromIndex, toIndex) ?? list);
	}

	// Drag previews: the live list changes, nothing is written until the commit. A drag reaches the
	// favourites once their section is drawn, which loads the edits' code; until it is in, a preview
	// waits for the next move.

	previewReorderByIndex(parentId: string | null, fromIndex: number, toIndex: number): void {
		this.#previewWith((e) => e.reorderedByIndex(this.#items, parentId, fromIndex, toIndex));
	}

	previewMoveItem(id: string, parentId: string | null, toIndex: number): void {
		this.#previewWith((e) => e.movedItem(this.#items, id, parentId, toIndex));
	}

	#previewWith(next: (edits: FavoritesEdits) => FavoriteItem[] | null): void {
		const edits = this.#edits.loaded();
		if (!edits) {
			void this.loadEdits();
			return;
		}
		const list = next(edits);
		if (!list) return;
		this.#preview ??= this.#items;
		this.#items = list;
	}

	async commitReorder(): Promise<void> {
		const before = this.#preview;
		this.#preview = null;
		if (!before) return;
		const after = this.#items;
		// The stored list takes the previewed order of the items it still has.
		await this.#commit(() => (list) => {
			const byId = new Map(after.map((i) => [i.id, i]));
			return list.map((i) => {
				const moved = byId.get(i.id);
				return moved ? { ...i, parentId: moved.parentId, order: moved.order } : i;
			});
		});
	}

	cancelReorder(): void {
		if (this.#preview) this.#items = this.#preview;
		this.#preview = null;
	}

	updatePath(oldPath: string, newPath: string, label?: string): Promise<number> {
		return this.updateMovedPaths([{ from: oldPath, to: newPath }], label);
	}

	/** Points favourites at or below a moved item to its new place; answers how many changed. */
	async updateMovedPaths(changes: readonly MovedPath[], label?: string): Promise<number> {
		const edits = this.#edits.loaded() ?? (await this.loadEdits());
		const availableAgain = new Set<string>();
		const apply = edits.movedPaths(changes, label, availableAgain);
		if (!apply) return 0;
		const local = apply(this.#items);
		if (local.count === 0) return 0;
		await this.#commit(() => (list) => apply(list).next);
		for (const id of availableAgain) this.#setAvailability(id, true);
		return local.count;
	}

	/** The edits' code, loaded once (the section that shows the favourites asks for it as it draws). */
	loadEdits(): Promise<FavoritesEdits> {
		return this.#edits.load();
	}

	// Availability of file favourites, kept in memory only

	markUnavailableByPath(path: string): void {
		if (!path) return;
		for (const item of this.fileItems) {
			if (item.path && isWithinRoot(path, item.path)) this.#setAvailability(item.id, false);
		}
	}

	/** Without an item every file favourite is checked; answers whether all (or the one) are available. */
	async refreshFileAvailability(item?: FavoriteItem): Promise<boolean> {
		if (!item) {
			const results = await Promise.all(this.fileItems.map((f) => this.refreshFileAvailability(f)));
			return results.every(Boolean);
		}
		const path = item.path;
		if (kindOf(item) !== 'file' || !path) return false;
		const previous = this.#checks.get(item.id) ?? Promise.resolve(true);
		const check = previous
			.catch(() => false)
			.then(async () => {
				let available: boolean;
				try {
					await this.#host.invoke('stat_file_cmd', { path });
					available = true;
				} catch {
					available = false;
				}
				const now = this.get(item.id);
				if (now && kindOf(now) === 'file' && now.path === path) this.#setAvailability(item.id, available);
				return available;
			});
		this.#checks.set(item.id, check);
		try {
			return await check;
		} finally {
			if (this.#checks.get(item.id) === check) this.#checks.delete(item.id);
		}
	}

	resetToDefaults(): Promise<void> {
		return this.#commit(() => () => defaultFavoritesItems());
	}

	// Writing

	#now(): number {
		return this.#host.now?.() ?? Date.now();
	}

	#setAvailability(id: string, available: boolean): void {
		if (this.#availability[id] === available) return;
		this.#availability = { ...this.#availability, [id]: available };
	}

	/** The operation on the list as stored at write time, so another window's change is kept. */
	#write(op: (list: FavoriteItem[]) => FavoriteItem[], shown: FavoriteItem[]): Promise<FavoriteItem[]> {
		return this.#host.store.updateFavoritesItems((stored) => {
			const base = normalizeFavoritesItems(stored);
			// An empty stored list stands for the list shown (the defaults after a first start).
			return normalizeFavoritesItems(op(base.length > 0 ? base : shown));
		});
	}

	// Shows the change at once (once the edits' code is in), then stores it. A failed write is reported
	// and the shown list kept; with `rollBack` it is undone instead (while nothing newer is shown) and rethrown.
	async #commit(make: (edits: FavoritesEdits) => (list: FavoriteItem[]) => FavoriteItem[], rollBack = false): Promise<void> {
		const op = make(this.#edits.loaded() ?? (await this.loadEdits()));
		const before = this.#items;
		const next = normalizeFavoritesItems(op(before));
		this.#items = next;
		try {
			const written = await this.#write(op, before);
			if (this.#items === next && !this.#preview) this.#items = written;
		} catch (err) {
			if (!rollBack) {
				this.#host.reportWriteError?.(errorText(err));
				return;
			}
			if (this.#items === next) this.#items = before;
			throw err;
		}
	}
}
