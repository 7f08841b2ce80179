// The user's favourites: folders, files and groups, kept in the session record's `favoritesItems`.
import { fileIcon, getLeafName, isWithinRoot, joinWithinRoot, normalizeForCompare, relativeWithinRoot, SystemIcons, type CustomColor } from 'brenmoor-ui';
import { defaultSessionRecord, type FavoriteItem } from '$lib/session/session-record';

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

const isTarget = (item: FavoriteItem) => kindOf(item) !== 'group';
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

/** `base`, or `base-2`, `base-3`… when the list already has that id. */
export function uniqueFavoriteId(base: string, list: readonly FavoriteItem[]): string {
	const taken = new Set(list.map((i) => i.id));
	if (!taken.has(base)) return base;
	let n = 2;
	while (taken.has(`${base}-${n}`)) n++;
	return `${base}-${n}`;
}

const siblings = (list: readonly FavoriteItem[], parentId: string | null) =>
	list.filter((i) => i.parentId === parentId).sort((a, b) => a.order - b.order);

/** Puts `ordered` (one parent's items in their new order) back into the list, renumbered. */
function withOrder(list: readonly FavoriteItem[], ordered: readonly FavoriteItem[]): FavoriteItem[] {
	const at = new Map(ordered.map((item, i) => [item.id, i]));
	return list.map((item) => (at.has(item.id) ? { ...item, order: at.get(item.id)! } : item));
}

function reorderedByIndex(list: readonly FavoriteItem[], parentId: string | null, from: number, to: number): FavoriteItem[] | null {
	const items = siblings(list, parentId);
	if (from === to || from < 0 || from >= items.length || to < 0 || to > items.length) return null;
	const next = [...items];
	const [moved] = next.splice(from, 1);
	next.splice(Math.min(to, next.length), 0, moved);
	return withOrder(list, next);
}

function movedItem(list: readonly FavoriteItem[], id: string, parentId: string | null, toIndex: number): FavoriteItem[] | null {
	const item = list.find((i) => i.id === id);
	if (!item) return null;
	const isGroup = (gid: string | null) => gid !== null && list.some((i) => i.id === gid && kindOf(i) === 'group');
	const target = kindOf(item) === 'group' || !isGroup(parentId) ? null : parentId;
	const rest = list.filter((i) => i.id !== id);
	const oldSiblings = siblings(rest, item.parentId);
	const targetSiblings = siblings(rest, target);
	const index = Math.max(0, Math.min(Number.isFinite(toIndex) ? Math.trunc(toIndex) : targetSiblings.length, targetSiblings.length));
	const moved = { ...item, parentId: target };
	targetSiblings.splice(index, 0, moved);
	return withOrder(withOrder([...rest, moved], oldSiblings), targetSiblings);
}

function removed(list: readonly FavoriteItem[], ids: ReadonlySet<string>): FavoriteItem[] {
	return normalizeFavoritesItems(list.filter((i) => !ids.has(i.id)));
}

export class FavoritesManager {
	#items = $state.raw<FavoriteItem[]>(normalizeFavoritesItems(defaultFavoritesItems()));
	#availability = $state.raw<Record<string, boolean | undefined>>({});
	#loaded = $state(false);
	#host: FavoritesManagerHost;
	#loading: Promise<void> | null = null;
	#preview: FavoriteItem[] | null = null;
	#checks = new Map<string, Promise<boolean>>();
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
		const leaf = getLeafName(path);
		const name = label?.trim() || leaf || (kind === 'file' ? 'File' : 'Folder');
		const icon = kind === 'file' ? fileIcon(leaf || name) : SystemIcons.folder;
		const op = (list: FavoriteItem[]) => {
			if (list.some((i) => isTarget(i) && i.path === path)) return list;
			const parent = parentId && list.some((i) => i.id === parentId && kindOf(i) === 'group') ? parentId : null;
			const item: FavoriteItem = { id: uniqueFavoriteId(base, list), kind, label: name, path, icon, parentId: parent, order: siblings(list, parent).length };
			return [...list, item];
		};
		await this.#commit(op);
		const added = this.#items.find((i) => isTarget(i) && i.path === path);
		if (added && kind === 'file') this.#setAvailability(added.id, true);
		return added!;
	}

	async createGroup(label: string, collapsed?: boolean): Promise<FavoriteItem> {
		const base = `group-${this.#now()}`;
		const name = label.trim() || 'New Group';
		let id = '';
		await this.#commit((list) => {
			id = uniqueFavoriteId(base, list);
			const group: FavoriteItem = { id, kind: 'group', label: name, path: null, icon: SystemIcons.folder, parentId: null, order: siblings(list, null).length };
			if (collapsed !== undefined) group.collapsed = collapsed;
			return [...list, group];
		});
		return this.get(id) ?? this.#items[this.#items.length - 1];
	}

	// Changing

	updateItem(id: string, patch: ItemPatch): Promise<void> {
		return this.#commit(
			(list) => list.map((item) => (item.id === id && kindOf(item) !== 'group' ? patched(item, patch) : item)),
			true
		);
	}

	updateGroup(id: string, patch: GroupPatch): Promise<void> {
		if (!this.#items.some((i) => i.id === id && kindOf(i) === 'group')) return Promise.resolve();
		return this.#commit(
			(list) =>
				list.map((item) => {
					if (item.id !== id || kindOf(item) !== 'group') return item;
					const next = patched(item, patch);
					if (patch.collapsed !== undefined) next.collapsed = patch.collapsed;
					return next;
				}),
			true
		);
	}

	setAlias(id: string, alias: string): Promise<void> {
		const label = alias.trim();
		if (!label) return Promise.resolve();
		return this.#commit((list) => list.map((i) => (i.id === id ? { ...i, label } : i)));
	}

	removeItem(id: string): Promise<void> {
		return this.#commit((list) => removed(list, new Set([id])));
	}

	async removeByPath(path: string): Promise<boolean> {
		const item = this.targetItems.find((i) => i.path === path);
		if (!item) return false;
		await this.#commit((list) => removed(list, new Set(list.filter((i) => isTarget(i) && i.path === path).map((i) => i.id))));
		return true;
	}

	removeGroup(id: string, mode: 'delete-all' | 'promote-children' = 'delete-all'): Promise<void> {
		return this.#commit((list) => {
			const group = list.find((i) => i.id === id && kindOf(i) === 'group');
			if (!group) return list;
			const children = siblings(list, id);
			if (mode === 'delete-all') return removed(list, new Set([id, ...children.map((c) => c.id)]));
			const top = siblings(list, null);
			const at = top.findIndex((i) => i.id === id);
			const promoted = children.map((c) => ({ ...c, parentId: null }));
			const ordered = [...top.slice(0, at), ...promoted, ...top.slice(at + 1)];
			const rest = list.filter((i) => i.id !== id && i.parentId !== id && i.parentId !== null);
			return withOrder([...rest, ...ordered], ordered);
		});
	}

	moveItem(id: string, parentId: string | null, toIndex: number): Promise<void> {
		return this.#commit((list) => movedItem(list, id, parentId, toIndex) ?? list);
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
		if (!reorderedByIndex(this.#items, parentId, fromIndex, toIndex)) return Promise.resolve();
		return this.#commit((list) => reorderedByIndex(list, parentId, fromIndex, toIndex) ?? list);
	}

	// Drag previews: the live list changes, nothing is written until the commit.

	previewReorderByIndex(parentId: string | null, fromIndex: number, toIndex: number): void {
		const next = reorderedByIndex(this.#items, parentId, fromIndex, toIndex);
		if (!next) return;
		this.#preview ??= this.#items;
		this.#items = next;
	}

	previewMoveItem(id: string, parentId: string | null, toIndex: number): void {
		const next = movedItem(this.#items, id, parentId, toIndex);
		if (!next) return;
		this.#preview ??= this.#items;
		this.#items = next;
	}

	async commitReorder(): Promise<void> {
		const before = this.#preview;
		this.#preview = null;
		if (!before) return;
		const after = this.#items;
		// The stored list takes the previewed order of the items it still has.
		await this.#commit((list) => {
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
		// Deepest first; each source is measured once, a drop moving thousands of files sorts them all.
		const moves = changes
			.filter((c) => c.from && c.to)
			.map((c) => ({ c, depth: normalizeForCompare(c.from).length }))
			.sort((a, b) => b.depth - a.depth)
			.map(({ c }) => c);
		if (moves.length === 0) return 0;
		const availableAgain = new Set<string>();
		const apply = (list: FavoriteItem[]) => {
			let count = 0;
			const next = list.map((item) => {
				if (!isTarget(item) || !item.path) return item;
				const move = moves.find((m) => isWithinRoot(m.from, item.path!));
				if (!move) return item;
				count++;
				const self = normalizeForCompare(item.path) === normalizeForCompare(move.from);
				const path = self ? move.to : joinWithinRoot(move.to, relativeWithinRoot(move.from, item.path));
				let newLabel = item.label;
				if (self) {
					const explicit = label?.trim();
					const oldLeaf = getLeafName(move.from);
					if (kindOf(item) === 'location' && explicit) newLabel = explicit;
					else if (item.label === oldLeaf) newLabel = getLeafName(move.to);
				}
				if (kindOf(item) === 'file') availableAgain.add(item.id);
				return { ...item, path, label: newLabel };
			});
			return { next, count };
		};
		const local = apply(this.#items);
		if (local.count === 0) return 0;
		await this.#commit((list) => apply(list).next);
		for (const id of availableAgain) this.#setAvailability(id, true);
		return local.count;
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
		return this.#commit(() => defaultFavoritesItems());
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

	// Shows the change at once, then stores it. A failed write is reported and the shown list
	// kept; with `rollBack` it is undone instead (while nothing newer is shown) and rethrown.
	async #commit(op: (list: FavoriteItem[]) => FavoriteItem[], rollBack = false): Promise<void> {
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

function patched(item: FavoriteItem, patch: ItemPatch | GroupPatch): FavoriteItem {
	const next: FavoriteItem = { ...item };
	const label = patch.label?.trim();
	if (label) next.label = label;
	if (patch.icon !== undefined) next.icon = patch.icon;
	if (patch.iconColor === null) delete next.iconColor;
	else if (patch.iconColor !== undefined) next.iconColor = patch.iconColor;
	if ('path' in patch && patch.path !== undefined) next.path = patch.path;
	return next;
}
