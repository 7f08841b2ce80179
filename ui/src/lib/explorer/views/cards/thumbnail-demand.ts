// What the tiles on screen ask for: their Workspace cells and their metadata. The tiles of one pane
// inside one scroll container share a coordinator per kind: it watches each tile against the
// container (visible) and against the container enlarged by its own size (overscan), and acts on
// the changes once per microtask.
import { isParentEntry, type FileEntry } from '../../file-entry';
import type { WorkspaceCellDemand, WorkspaceCellKey } from '$lib/workspace/model/workspace-types';
import type { MetadataDemandPriority } from '../../view-model/metadata-value-cache.svelte';
import { createWorkspacePresentationOwnerId } from '$lib/workspace/interface/presentation-demand';
import { scrollParentOf } from '$lib/shared/scroll-parent';

export interface ThumbnailDemandWorkspace {
	readonly isInWorkspace: boolean;
	fileIdForPath(path: string): string | undefined;
	requestPresentationOwnerCells(owner: string, cells: WorkspaceCellKey[], demand: WorkspaceCellDemand): void;
}

export interface ThumbnailDemandMetadata {
	request(ownerId: string, file: FileEntry, priority: MetadataDemandPriority): unknown;
	release(ownerId: string, file: FileEntry): void;
}

export interface ThumbnailDemandPane {
	readonly workspaceManager: ThumbnailDemandWorkspace;
	readonly metadataCache: ThumbnailDemandMetadata;
}

type TileView = 'visible' | 'overscan' | null;

interface Tile<T> {
	element: Element;
	item: T;
}

/** How one kind of demand answers the tiles' visibility. */
interface DemandKind<T> {
	flush(tiles: Iterable<{ item: T; view: TileView }>): void;
	removed?(item: T): void;
}

class TileWatch<T> {
	readonly #kind: DemandKind<T>;
	readonly #tiles = new Set<Tile<T>>();
	readonly #uses = new Map<Element, number>();
	readonly #visible = new Set<Element>();
	readonly #near = new Set<Element>();
	readonly #observers: [IntersectionObserver, IntersectionObserver] | null;
	readonly #discard: () => void;
	#queued = false;

	constructor(kind: DemandKind<T>, root: Element | null, discard: () => void) {
		this.#kind = kind;
		this.#discard = discard;
		if (typeof IntersectionObserver === 'undefined') {
			this.#observers = null;
			return;
		}
		const watch = (into: Set<Element>, rootMargin: string) =>
			new IntersectionObserver(
				(entries) => {
					for (const e of entries) {
						if (e.isIntersecting) into.add(e.target);
						else into.delete(e.target);
					}
					this.#schedule();
				},
				{ root, rootMargin }
			);
		this.#observers = [watch(this.#visible, '0px'), watch(this.#near, '100%')];
	}

	add(element: Element, item: T): () => void {
		const tile: Tile<T> = { element, item };
		this.#tiles.add(tile);
		const uses = this.#uses.get(element) ?? 0;
		this.#uses.set(element, uses + 1);
		if (uses === 0) for (const o of this.#observers ?? []) o.observe(element);
		this.#schedule();
		return () => {
			if (!this.#tiles.delete(tile)) return;
			const left = (this.#uses.get(element) ?? 1) - 1;
			if (left > 0) this.#uses.set(element, left);
			else {
				this.#uses.delete(element);
				this.#visible.delete(element);
				this.#near.delete(element);
				for (const o of this.#observers ?? []) o.unobserve(element);
			}
			this.#kind.removed?.(item);
			this.#schedule();
		};
	}

	#schedule(): void {
		if (this.#queued) return;
		this.#queued = true;
		queueMicrotask(() => {
			this.#queued = false;
			this.#flush();
		});
	}

	#view(element: Element): TileView {
		// Without observation every tile counts as visible.
		if (!this.#observers || this.#visible.has(element)) return 'visible';
		return this.#near.has(element) ? 'overscan' : null;
	}

	*#views(): Iterable<{ item: T; view: TileView }> {
		for (const { element, item } of this.#tiles) yield { item, view: this.#view(element) };
	}

	#flush(): void {
		this.#kind.flush(this.#views());
		if (this.#tiles.size > 0) return;
		for (const o of this.#observers ?? []) o.disconnect();
		this.#discard();
	}
}

/** The watch of `source`'s tiles inside the scroller around `tile`, made on first use. */
function watchFor<S extends object, T>(watches: WeakMap<S, Map<Element | null, TileWatch<T>>>, source: S, tile: Element, kind: () => DemandKind<T>): TileWatch<T> {
	const root = scrollParentOf(tile, { horizontal: true });
	let byRoot = watches.get(source);
	if (!byRoot) watches.set(source, (byRoot = new Map()));
	const found = byRoot.get(root);
	if (found) return found;
	const own = byRoot;
	const made: TileWatch<T> = new TileWatch(kind(), root, () => {
		if (own.get(root) === made) own.delete(root);
	});
	byRoot.set(root, made);
	return made;
}

const tileOf = (element: Element) => element.closest('[data-file-tile]') ?? element;

/** The visible tiles' cells go to one owner at "presentation", the near ones' to another at "overscan". */
function workspaceKind(workspace: ThumbnailDemandWorkspace): DemandKind<WorkspaceCellKey[]> {
	const owner = createWorkspacePresentationOwnerId('thumbnails');
	return {
		flush(tiles) {
			const visible: WorkspaceCellKey[] = [];
			const overscan: WorkspaceCellKey[] = [];
			for (const { item, view } of tiles) {
				if (view === 'visible') visible.push(...item);
				else if (view === 'overscan') overscan.push(...item);
			}
			workspace.requestPresentationOwnerCells(`${owner}:visible`, visible, 'presentation');
			workspace.requestPresentationOwnerCells(`${owner}:overscan`, overscan, 'overscan');
		}
	};
}

interface MetadataTile {
	owner: string;
	file: FileEntry;
	asked: MetadataDemandPriority | null;
}

/** Each tile is an owner of its own: visible ones ask at "visible", near ones at "overscan". */
function metadataKind(cache: ThumbnailDemandMetadata): DemandKind<MetadataTile> {
	return {
		flush(tiles) {
			for (const { item, view } of tiles) {
				if (view === item.asked) continue;
				item.asked = view;
				if (view) void cache.request(item.owner, item.file, view);
				else cache.release(item.owner, item.file);
			}
		},
		removed(item) {
			if (item.asked) cache.release(item.owner, item.file);
			item.asked = null;
		}
	};
}

const workspaceWatches = new WeakMap<ThumbnailDemandWorkspace, Map<Element | null, TileWatch<WorkspaceCellKey[]>>>();
const metadataWatches = new WeakMap<ThumbnailDemandMetadata, Map<Element | null, TileWatch<MetadataTile>>>();
let metadataOwners = 0;

/**
 * An attachment for a caption block: its tile (the `[data-file-tile]` around it) asks for the
 * file's cells of `propertyIds` while mounted; `key` only makes a new one when it changes.
 */
export function thumbnailWorkspaceDemand(pane: Pick<ThumbnailDemandPane, 'workspaceManager'>, file: FileEntry, propertyIds: readonly string[], key?: unknown): (element: Element) => (() => void) | void {
	void key;
	return (element) => {
		const workspace = pane.workspaceManager;
		if (!workspace.isInWorkspace || propertyIds.length === 0 || isParentEntry(file)) return;
		const fileId = workspace.fileIdForPath(file.path);
		if (!fileId) return;
		const tile = tileOf(element);
		const watch = watchFor(workspaceWatches, workspace, tile, () => workspaceKind(workspace));
		return watch.add(tile, propertyIds.map((propertyId) => ({ fileId, propertyId })));
	};
}

/**
 * An attachment for a caption block: while it shows metadata columns (`columnsKey`, their ids, is
 * not empty) its tile asks for the file's metadata when visible or near.
 */
export function thumbnailMetadataDemand(pane: Pick<ThumbnailDemandPane, 'metadataCache'>, file: FileEntry, columnsKey: string): (element: Element) => (() => void) | void {
	return (element) => {
		if (!columnsKey || !file.is_file || file.is_dir || isParentEntry(file)) return;
		const cache = pane.metadataCache;
		const tile = tileOf(element);
		const watch = watchFor(metadataWatches, cache, tile, () => metadataKind(cache));
		return watch.add(tile, { owner: `thumbnail:${++metadataOwners}`, file, asked: null });
	};
}
