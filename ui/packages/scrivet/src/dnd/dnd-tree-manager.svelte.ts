// The drag manager: the registry of trees and their layout scopes, the draggable rows, and one
// pointer session at a time (press, drag, drop), with the attachments that mark and register them.
import type { Attachment } from 'svelte/attachments';
import { resolveDndTreeGeometry, type DndGeometryRow, type DndGeometryScope, type DndIndicator, type DndResolvedDrop, type DndTreeDropRules } from './dnd-tree-geometry';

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

export interface DndTreeConfig extends DndTreeDropRules {
	id: string;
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

export interface DndTreeItemConfig {
	id: string;
	depth: number;
	disabled?: boolean;
	/** A selector for the part of the row that starts a drag; the whole row when absent. */
	dragHandle?: string;
	dragThreshold?: number;
	onClickWithoutDrag?: () => void;
	onDragStart?: () => void;
}

interface Session {
	tree: RegisteredTree;
	item: DndTreeItemConfig;
	element: HTMLElement;
	pointerId: number;
	startX: number;
	startY: number;
	offsetX: number;
	offsetY: number;
	width: number;
	threshold: number;
	clickOnly: boolean;
	dragging: boolean;
	resolved: DndResolvedDrop | null;
	detach: () => void;
}

const INTERACTIVE_TAGS = new Set(['INPUT', 'SELECT', 'TEXTAREA', 'A', 'LABEL']);
const INTERACTIVE_ROLES = new Set(['button', 'link', 'textbox', 'checkbox', 'radio', 'menuitem', 'tab', 'switch']);

/** Whether an interactive element lies between the pressed element and the row; the handle itself is not one. */
export function pressIsOnInteractive(target: Element, item: Element, handle: string | undefined): boolean {
	for (let el: Element | null = target; el && el !== item; el = el.parentElement) {
		if (handle && el.matches(handle)) return false;
		if (INTERACTIVE_TAGS.has(el.tagName) || INTERACTIVE_ROLES.has(el.getAttribute('role') ?? '')) return true;
	}
	return false;
}

const rectOf = (el: Element) => {
	const r = el.getBoundingClientRect();
	return { left: r.left, top: r.top, width: r.width, height: r.height };
};

function ancestorCount(el: Element): number {
	let n = 0;
	for (let p = el.parentElement; p; p = p.parentElement) n++;
	return n;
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
	draggedTreeId = $state<string | null>(null);
	draggedDepth = $state(0);
	draggedElement = $state.raw<HTMLElement | null>(null);
	isDragging = $state(false);
	preview = $state<{ x: number; y: number; width: number } | null>(null);
	indicator = $state.raw<DndIndicator | null>(null);
	#session: Session | null = null;

	get pressed(): boolean {
		return this.#session !== null && !this.#session.dragging;
	}

	/** A press on a row: starts a session unless it is on an interactive element or outside every tree. */
	press(e: PointerEvent, element: HTMLElement, item: DndTreeItemConfig): boolean {
		if (e.button !== 0 || this.#session) return false;
		const target = e.target as Element | null;
		if (!target) return false;
		if (item.dragHandle && !target.closest(item.dragHandle)) return false;
		if (pressIsOnInteractive(target, element, item.dragHandle)) return false;
		const treeId = element.closest('[data-dnd-tree]')?.getAttribute('data-dnd-tree');
		const tree = treeId ? this.trees.get(treeId) : undefined;
		if (!tree) return false;
		if (item.disabled && !item.onClickWithoutDrag) return false;
		const r = element.getBoundingClientRect();
		const win = element.ownerDocument.defaultView ?? window;
		const onMove = (ev: PointerEvent) => this.move(ev);
		const onUp = (ev: PointerEvent) => this.release(ev, false);
		const onCancel = (ev: PointerEvent) => this.release(ev, true);
		win.addEventListener('pointermove', onMove);
		win.addEventListener('pointerup', onUp);
		win.addEventListener('pointercancel', onCancel);
		this.#session = {
			tree,
			item,
			element,
			pointerId: e.pointerId,
			startX: e.clientX,
			startY: e.clientY,
			offsetX: e.clientX - r.left,
			offsetY: e.clientY - r.top,
			width: r.width,
			threshold: item.dragThreshold ?? 5,
			clickOnly: !!item.disabled,
			dragging: false,
			resolved: null,
			detach: () => {
				win.removeEventListener('pointermove', onMove);
				win.removeEventListener('pointerup', onUp);
				win.removeEventListener('pointercancel', onCancel);
			}
		};
		if (!item.disabled) {
			e.preventDefault();
			e.stopPropagation();
		}
		return true;
	}

	move(e: PointerEvent): void {
		const s = this.#session;
		if (!s || e.pointerId !== s.pointerId) return;
		const distance = Math.hypot(e.clientX - s.startX, e.clientY - s.startY);
		if (!s.dragging) {
			if (distance < s.threshold) return;
			if (s.clickOnly) return this.#end();
			s.dragging = true;
			s.item.onDragStart?.();
			s.element.classList.add('dnd-dragging');
			s.element.ownerDocument.body.classList.add('dnd-active');
			this.draggedId = s.item.id;
			this.draggedTreeId = s.tree.config.id;
			this.draggedDepth = s.item.depth;
			this.draggedElement = s.element;
			this.isDragging = true;
		}
		this.preview = { x: e.clientX - s.offsetX, y: e.clientY - s.offsetY, width: s.width };
		s.resolved = this.resolve(s, e.clientX, e.clientY);
		this.indicator = s.resolved?.indicator ?? null;
	}

	release(e: PointerEvent, cancelled: boolean): void {
		const s = this.#session;
		if (!s || e.pointerId !== s.pointerId) return;
		if (!s.dragging) {
			this.#end();
			if (!cancelled) s.item.onClickWithoutDrag?.();
			return;
		}
		const resolved = cancelled ? null : s.resolved;
		this.#end();
		if (resolved?.kind === 'layout') s.tree.config.onLayoutDrop?.(resolved.drop);
		else if (resolved?.kind === 'item' && !(resolved.drop.targetId === resolved.drop.draggedId && resolved.drop.placement !== 'nest')) s.tree.config.onDrop?.(resolved.drop);
	}

	#end(): void {
		const s = this.#session;
		this.#session = null;
		if (!s) return;
		s.detach();
		s.element.classList.remove('dnd-dragging');
		s.element.ownerDocument.body.classList.remove('dnd-active');
		this.draggedId = null;
		this.draggedTreeId = null;
		this.draggedElement = null;
		this.isDragging = false;
		this.preview = null;
		this.indicator = null;
	}

	/** The rows and scopes of the session's tree, measured now, resolved against the pointer. */
	resolve(s: Session, x: number, y: number): DndResolvedDrop | null {
		const treeEl = s.tree.element;
		const rows: DndGeometryRow[] = [];
		for (const el of treeEl.querySelectorAll<HTMLElement>('[data-dnd-tree-item]')) {
			if (el === s.element || s.element.contains(el) || el.closest('[data-dnd-tree]') !== treeEl) continue;
			const scope = el.closest('[data-dnd-tree-scope]');
			rows.push({ id: el.getAttribute('data-dnd-tree-item')!, depth: Number(el.getAttribute('data-dnd-tree-depth') ?? 0), rect: rectOf(el), scopeId: scope && treeEl.contains(scope) ? scope.getAttribute('data-dnd-tree-scope') : null });
		}
		const scopes: DndGeometryScope[] = this.scopesOf(s.tree.config.id).map((sc) => ({
			id: sc.config.id,
			rect: rectOf(sc.element),
			depth: ancestorCount(sc.element),
			parentKey: sc.element.parentElement,
			emptyTargetId: sc.config.emptyTargetId,
			sidePlacement: sc.config.sidePlacement,
			sidePlacementWidth: sc.config.sidePlacementWidth
		}));
		const c = s.tree.config;
		return resolveDndTreeGeometry(rows, scopes, {
			pointer: { x, y },
			draggedId: s.item.id,
			draggedDepth: s.item.depth,
			contentInsetLeft: c.contentInsetLeft,
			nestIndent: c.nestIndent,
			indentGuideGap: c.indentGuideGap,
			outdentZone: c.outdentZone,
			canDrop: c.canDrop,
			canLayoutDrop: c.canLayoutDrop
		});
	}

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

/** Marks the element as a draggable row of its tree; a press on its handle starts a session. */
export function dndTreeItem(config: () => DndTreeItemConfig, manager: DndTreeManager = getDndTreeManager()): Attachment<HTMLElement> {
	return (el) => {
		const c = config();
		el.setAttribute('data-dnd-tree-item', c.id);
		el.setAttribute('data-dnd-tree-depth', String(c.depth));
		if (c.disabled) el.setAttribute('data-dnd-tree-disabled', '');
		else el.removeAttribute('data-dnd-tree-disabled');
		const onDown = (e: PointerEvent) => {
			// The innermost row under the press takes it.
			if ((e.target as Element | null)?.closest('[data-dnd-tree-item]') !== el) return;
			manager.press(e, el, config());
		};
		el.addEventListener('pointerdown', onDown);
		return () => {
			el.removeEventListener('pointerdown', onDown);
			for (const name of ['data-dnd-tree-item', 'data-dnd-tree-depth', 'data-dnd-tree-disabled']) el.removeAttribute(name);
		};
	};
}
