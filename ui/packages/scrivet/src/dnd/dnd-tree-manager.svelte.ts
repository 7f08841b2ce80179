// The drag manager's registry of trees and their layout scopes, and the attachments that mark and
// register them. Rows, the drop geometry, the preview and the indicator build on these.
import type { Attachment } from 'svelte/attachments';

export type TreeDropPlacement = 'before' | 'after' | 'nest' | 'outdent';
export type LayoutDropPlacement = 'inside' | 'side-before' | 'side-after';
export interface DndItemDrop {
	draggedId: string;
	targetId: string;
	placement: TreeDropPlacement;
	scopeId?: string;
}
export interface DndLayoutDrop {
	draggedId: string;
	targetId: string;
	scopeId: string;
	placement: LayoutDropPlacement;
}

export interface DndTreeConfig {
	id: string;
	contentInsetLeft?: number;
	nestIndent?: number;
	indentGuideGap?: number;
	outdentZone?: number;
	canDrop?: (drop: DndItemDrop) => boolean;
	canLayoutDrop?: (drop: DndLayoutDrop) => boolean;
	onDrop?: (drop: DndItemDrop) => void;
	onLayoutDrop?: (drop: DndLayoutDrop) => void;
}

export interface DndTreeScopeConfig {
	id: string;
	/** Else the nearest enclosing tree. */
	treeId?: string;
	emptyTargetId?: string;
	sidePlacement: boolean;
	sidePlacementWidth?: number;
}

export interface RegisteredTree {
	config: Required<Pick<DndTreeConfig, 'id' | 'contentInsetLeft' | 'nestIndent' | 'indentGuideGap' | 'outdentZone'>> & DndTreeConfig;
	element: HTMLElement;
}
export interface RegisteredScope {
	config: Required<Pick<DndTreeScopeConfig, 'id' | 'sidePlacement' | 'sidePlacementWidth'>> & DndTreeScopeConfig;
	treeId: string;
	element: HTMLElement;
}

export class DndTreeManager {
	readonly trees = new Map<string, RegisteredTree>();
	/** Scopes by tree id, then by scope id. */
	readonly scopes = new Map<string, Map<string, RegisteredScope>>();
	draggedId = $state<string | null>(null);
	isDragging = $state(false);

	registerTree(element: HTMLElement, config: DndTreeConfig): () => void {
		const entry: RegisteredTree = { element, config: { contentInsetLeft: 0, nestIndent: 24, indentGuideGap: 4, outdentZone: 20, ...config } };
		this.trees.set(config.id, entry);
		return () => {
			if (this.trees.get(config.id) === entry) this.trees.delete(config.id);
		};
	}

	/** Registers a scope under its tree; null when no tree encloses it. */
	registerScope(element: HTMLElement, config: DndTreeScopeConfig): (() => void) | null {
		const treeId = config.treeId ?? element.parentElement?.closest('[data-dnd-tree]')?.getAttribute('data-dnd-tree') ?? null;
		if (!treeId) return null;
		const entry: RegisteredScope = { element, treeId, config: { sidePlacementWidth: 24, ...config } };
		let byId = this.scopes.get(treeId);
		if (!byId) this.scopes.set(treeId, (byId = new Map()));
		byId.set(config.id, entry);
		return () => {
			const list = this.scopes.get(treeId);
			if (list?.get(config.id) !== entry) return;
			list.delete(config.id);
			if (list.size === 0) this.scopes.delete(treeId);
		};
	}

	scopesOf(treeId: string): RegisteredScope[] {
		return [...(this.scopes.get(treeId)?.values() ?? [])];
	}

	scope(treeId: string, scopeId: string): RegisteredScope | null {
		return this.scopes.get(treeId)?.get(scopeId) ?? null;
	}
}

let shared: DndTreeManager | null = null;

export function getDndTreeManager(): DndTreeManager {
	shared ??= new DndTreeManager();
	return shared;
}

/** Marks the element as a tree and registers it while the element exists. */
export function dndTree(config: DndTreeConfig, manager: DndTreeManager = getDndTreeManager()): Attachment<HTMLElement> {
	return (el) => {
		el.setAttribute('data-dnd-tree', config.id);
		const off = manager.registerTree(el, config);
		return () => {
			off();
			el.removeAttribute('data-dnd-tree');
		};
	};
}

/** Marks the element as a layout scope and registers it under its tree while the element exists. */
export function dndTreeScope(config: DndTreeScopeConfig, manager: DndTreeManager = getDndTreeManager()): Attachment<HTMLElement> {
	return (el) => {
		el.setAttribute('data-dnd-tree-scope', config.id);
		if (config.emptyTargetId) el.setAttribute('data-dnd-empty-target', config.emptyTargetId);
		el.setAttribute('data-dnd-side-placement', String(config.sidePlacement));
		const off = manager.registerScope(el, config);
		return () => {
			off?.();
			for (const name of ['data-dnd-tree-scope', 'data-dnd-empty-target', 'data-dnd-side-placement']) el.removeAttribute(name);
		};
	};
}
