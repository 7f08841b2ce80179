// Workspace cells of the tiles on screen. The tiles of one pane inside one scroll container share a
// coordinator: it watches each tile against the container (visible) and against the container
// enlarged by its own size (overscan), and once per microtask replaces its two owners' demand.
import { isParentEntry, type FileEntry } from '../../file-entry';
import type { WorkspaceCellDemand, WorkspaceCellKey } from '$lib/workspace/model/workspace-types';
import { createWorkspacePresentationOwnerId } from '$lib/workspace/interface/presentation-demand';
import { scrollParentOf } from '$lib/shared/scroll-parent';

export interface ThumbnailDemandWorkspace {
	readonly isInWorkspace: boolean;
	fileIdForPath(path: string): string | undefined;
	requestPresentationOwnerCells(owner: string, cells: WorkspaceCellKey[], demand: WorkspaceCellDemand): void;
}

export interface ThumbnailDemandPane {
	readonly workspaceManager: ThumbnailDemandWorkspace;
}

interface Tile {
	element: Element;
	cells: WorkspaceCellKey[];
}

class Coordinator {
	readonly #workspace: ThumbnailDemandWorkspace;
	readonly #owner = createWorkspacePresentationOwnerId('thumbnails');
	readonly #tiles = new Set<Tile>();
	readonly #uses = new Map<Element, number>();
	readonly #visible = new Set<Element>();
	readonly #near = new Set<Element>();
	readonly #observers: [IntersectionObserver, IntersectionObserver] | null;
	readonly #discard: () => void;
	#queued = false;

	constructor(workspace: ThumbnailDemandWorkspace, root: Element | null, discard: () => void) {
		this.#workspace = workspace;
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

	add(element: Element, cells: WorkspaceCellKey[]): () => void {
		const tile: Tile = { element, cells };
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

	#flush(): void {
		const visible: WorkspaceCellKey[] = [];
		const overscan: WorkspaceCellKey[] = [];
		for (const { element, cells } of this.#tiles) {
			// Without observation every tile counts as visible.
			if (!this.#observers || this.#visible.has(element)) visible.push(...cells);
			else if (this.#near.has(element)) overscan.push(...cells);
		}
		this.#workspace.requestPresentationOwnerCells(`${this.#owner}:visible`, visible, 'presentation');
		this.#workspace.requestPresentationOwnerCells(`${this.#owner}:overscan`, overscan, 'overscan');
		if (this.#tiles.size > 0) return;
		for (const o of this.#observers ?? []) o.disconnect();
		this.#discard();
	}
}

const coordinators = new WeakMap<ThumbnailDemandWorkspace, Map<Element | null, Coordinator>>();

/**
 * An attachment for a caption block: its tile (the `[data-file-tile]` around it) asks for the
 * file's cells of `propertyIds` while mounted; `key` only makes a new one when it changes.
 */
export function thumbnailWorkspaceDemand(pane: ThumbnailDemandPane, file: FileEntry, propertyIds: readonly string[], key?: unknown): (element: Element) => (() => void) | void {
	void key;
	return (element) => {
		const workspace = pane.workspaceManager;
		if (!workspace.isInWorkspace || propertyIds.length === 0 || isParentEntry(file)) return;
		const fileId = workspace.fileIdForPath(file.path);
		if (!fileId) return;
		const tile = element.closest('[data-file-tile]') ?? element;
		const root = scrollParentOf(tile, { horizontal: true });
		let byRoot = coordinators.get(workspace);
		if (!byRoot) coordinators.set(workspace, (byRoot = new Map()));
		let coordinator = byRoot.get(root);
		if (!coordinator) {
			const own = byRoot;
			const made: Coordinator = new Coordinator(workspace, root, () => {
				if (own.get(root) === made) own.delete(root);
			});
			byRoot.set(root, (coordinator = made));
		}
		return coordinator.add(tile, propertyIds.map((propertyId) => ({ fileId, propertyId })));
	};
}
