// A list drag from its press on: the threshold and start, the ghost's place, the list and place
// under the pointer, a live order's moves across lists, Escape, and the drop. Loaded with the first
// press on an item, or when the window asks for it.
import { ownedDndItems } from './dnd-logic';
import {
	DND_DRAG_THRESHOLD_PX,
	isDraggedDndItem,
	pointInRect,
	resolveDndIndicatorRect,
	resolveDndIntoTarget,
	resolveDropIndex,
	resolveGhostGrabOffset,
	resolveGhostPosition,
	resolveLockedPointer
} from './dnd-targets';
import type { DndManager, DndEnvironment, DndReach, RegisteredList } from './dnd-manager.svelte';
import type { DndItemData, DndListConfig, EdgeRect, Point } from './types';

const edgeRect = (el: Element): EdgeRect => {
	const r = el.getBoundingClientRect();
	return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
};

function canTarget(drag: ListDrag, listId: string): boolean {
	const list = drag.lists.get(listId);
	if (!list || list.config.sourceOnly) return false;
	const { manager } = drag;
	const dragged = manager.draggedElement;
	if (dragged && dragged !== list.element && dragged.contains(list.element)) return false;
	const gate = list.config.canReceive;
	return !gate || gate(manager.draggedItem!, manager.sourceListId!);
}

function findTarget(drag: ListDrag, pointer: Point): string | null {
	if (drag.sticky) {
		const { host, listId } = drag.sticky;
		if (host.isConnected && pointInRect(pointer.x, pointer.y, edgeRect(host)) && canTarget(drag, listId)) return listId;
		drag.sticky = null;
	}
	const elements = drag.env.elementsFromPoint(pointer.x, pointer.y);
	const into = resolveDndIntoTarget(elements, (id) => canTarget(drag, id));
	if (into) {
		drag.sticky = into;
		return into.listId;
	}
	for (const element of elements) {
		const listId = (element as HTMLElement).dataset?.dndList;
		if (!listId || drag.lists.get(listId)?.element !== element || !canTarget(drag, listId)) continue;
		const host = element.parentElement?.closest<HTMLElement>('[data-dnd-into]');
		if (host && host.dataset.dndInto === listId) drag.sticky = { host, listId };
		return listId;
	}
	return null;
}

/** Whether moving into `targetId` from the list now holding the item is allowed. */
function mayEnter(drag: ListDrag, targetId: string): boolean {
	const { manager } = drag;
	const target = drag.lists.get(targetId)!.config;
	const from = drag.live ? manager.holderListId : manager.sourceListId;
	if (targetId === from) return true;
	const bothLive = drag.live && target.preview === 'live-order';
	const handled = bothLive ? target.onPreviewReceive !== undefined : target.onReceive !== undefined;
	if (!handled) return false;
	const accept = target.acceptFrom;
	return !accept || accept.length === 0 || accept.includes(manager.sourceListId!);
}

/** Finds the list and place under `pointer`; a live-order drag moves the item there at once. */
export function retarget(drag: ListDrag, pointer: Point): void {
	const { manager } = drag;
	let targetId = findTarget(drag, pointer);
	if (targetId !== null && !mayEnter(drag, targetId)) targetId = null;
	if (targetId === null) {
		drag.clearTarget();
		return;
	}
	const target = drag.lists.get(targetId)!;
	const targetLive = target.config.preview === 'live-order';
	if (drag.live && !targetLive) rollback(drag);

	const axis = target.config.axis ?? 'y';
	const id = manager.draggedItem!.id;
	const items = ownedDndItems(target.element).filter((el) => !isDraggedDndItem(el, manager.draggedElement, id));
	const rects = items.map(edgeRect);
	const listRect = edgeRect(target.element);
	const drop = resolveDropIndex(axis, rects, pointer);

	manager.targetListId = targetId;
	manager.targetIndex = drop.index;
	manager.targetPosition = drop.position;
	manager.targetRect = listRect;
	manager.targetIndicatorRect = targetLive ? null : resolveDndIndicatorRect(axis, rects, drop.index, listRect);

	if (!drag.live || !targetLive) return;
	if (targetId === manager.holderListId) {
		if (drop.index !== manager.provisionalIndex) {
			const from = manager.provisionalIndex;
			manager.provisionalIndex = drop.index;
			target.config.onPreviewReorder?.(from, drop.index);
		}
		return;
	}
	const holder = manager.holderListId!;
	manager.holderListId = targetId;
	manager.provisionalIndex = drop.index;
	target.config.onPreviewReceive?.(manager.draggedItem!, holder, drop.index);
	const again = () => rebind(drag, targetId);
	queueMicrotask(again);
	drag.env.requestFrame(again);
}

/** After a cross-list live move the lists re-render; find the dragged item in its new list. */
function rebind(drag: ListDrag, listId: string): void {
	const { manager } = drag;
	if (!drag.prepared || manager.holderListId !== listId || !manager.draggedItem) return;
	const list = drag.lists.get(listId);
	if (!list) return;
	const id = String(manager.draggedItem.id);
	const found = ownedDndItems(list.element).find((el) => el.dataset.dndItem === id);
	if (!found || found === manager.draggedElement) return;
	const dim = manager.draggedElement?.classList.contains('dnd-dragging--dim') ?? false;
	manager.draggedElement?.classList.remove('dnd-dragging', 'dnd-dragging--dim');
	found.classList.add('dnd-dragging');
	if (dim) found.classList.add('dnd-dragging--dim');
	manager.draggedElement = found;
}

/** Undoes the provisional order of a live-order drag, unless the item is back at its start. */
function rollback(drag: ListDrag): void {
	const { manager } = drag;
	const atStart = manager.holderListId === manager.sourceListId && manager.provisionalIndex === manager.sourceIndex;
	if (!atStart) drag.sourceConfig?.onReorderCancel?.();
	manager.holderListId = manager.sourceListId;
	manager.provisionalIndex = manager.sourceIndex;
}

/** The release of a started drag, once the target under its point is known: the lists' handlers are told. */
export function drop(drag: ListDrag): void {
	const { manager } = drag;
	const source = drag.sourceConfig!;
	const item = manager.draggedItem!;
	const sourceId = manager.sourceListId!;
	const targetId = manager.targetListId;
	const target = targetId ? drag.lists.get(targetId)?.config : undefined;
	const index = manager.targetIndex;

	if (drag.live) {
		if (target?.preview === 'live-order') source.onReorderCommit?.();
		else if (target?.onReceive) {
			rollback(drag);
			target.onReceive(item, sourceId, index);
		} else source.onReorderCancel?.();
	} else if (target) {
		if (targetId === sourceId) {
			if (index !== manager.sourceIndex) target.onReorder?.(manager.sourceIndex, index);
		} else {
			source.onRemove?.(item);
			target.onReceive?.(item, sourceId, index);
		}
	}
}

const isLive = (config: DndListConfig | undefined) => config?.preview === 'live-order';

/** The page's list drag from its press on; it writes the manager's state, which the lists read. */
export class ListDrag {
	readonly manager: DndManager;
	readonly env: DndEnvironment;
	readonly lists: Map<string, RegisteredList>;
	sourceConfig: DndListConfig | null = null;
	prepared = false;
	live = false;
	sticky: { host: HTMLElement; listId: string } | null = null;
	#press: Point = { x: 0, y: 0 };
	#grab: Point = { x: 0, y: 0 };
	#started = false;
	#suppressClick = false;
	#suppressTimer: ReturnType<typeof setTimeout> | null = null;

	constructor(reach: DndReach) {
		this.manager = reach.manager;
		this.env = reach.env;
		this.lists = reach.lists;
	}

	prepare(item: DndItemData, listId: string, index: number, element: HTMLElement, x: number, y: number): void {
		if (this.prepared) this.reset();
		this.#clearSuppression();
		const source = this.lists.get(listId);
		if (!source) return;
		const { manager } = this;
		const rect = element.getBoundingClientRect();
		manager.draggedItem = item;
		manager.draggedElement = element;
		manager.sourceListId = listId;
		manager.sourceIndex = index;
		manager.holderListId = listId;
		manager.provisionalIndex = index;
		manager.draggedElementSize = { width: rect.width, height: rect.height };
		this.sourceConfig = source.config;
		this.#press = { x, y };
		this.#grab = resolveGhostGrabOffset({ x, y }, rect);
		this.live = isLive(source.config);
		this.#started = false;
		this.prepared = true;
		const doc = this.env.document;
		doc.addEventListener('mousemove', this.#onMove);
		doc.addEventListener('mouseup', this.#onUp);
		doc.addEventListener('keydown', this.#onKey, true);
	}

	/** A page event that came while the code loaded, taken as if it came now. */
	take(event: Event): void {
		if (!this.prepared) return;
		if (event.type === 'mousemove') this.#onMove(event as MouseEvent);
		else if (event.type === 'mouseup') this.#onUp(event as MouseEvent);
		else this.cancel();
	}

	cancel(): void {
		if (!this.prepared) return;
		const started = this.#started;
		this.#removeListeners();
		if (started && this.live) this.sourceConfig?.onReorderCancel?.();
		this.reset();
		if (started) this.#suppressOnce();
	}

	reset(): void {
		this.#removeListeners();
		const { manager } = this;
		manager.draggedElement?.classList.remove('dnd-dragging', 'dnd-dragging--dim');
		this.env.document.body.classList.remove('dnd-active');
		if (this.#started) this.env.hideTooltip();
		manager.draggedItem = null;
		manager.draggedElement = null;
		manager.sourceListId = null;
		manager.sourceIndex = -1;
		manager.holderListId = null;
		manager.provisionalIndex = -1;
		this.clearTarget();
		manager.isDragging = false;
		manager.ghostPosition = { x: 0, y: 0 };
		manager.draggedElementSize = { width: 0, height: 0 };
		this.sourceConfig = null;
		this.sticky = null;
		this.#started = false;
		this.prepared = false;
		this.live = false;
	}

	/** True once after a completed drag, so the click that ends it can be ignored. */
	consumeClickSuppression(): boolean {
		const suppressed = this.#suppressClick;
		this.#clearSuppression();
		return suppressed;
	}

	clearTarget(): void {
		const { manager } = this;
		manager.targetListId = null;
		manager.targetIndex = -1;
		manager.targetPosition = 'before';
		manager.targetRect = null;
		manager.targetIndicatorRect = null;
	}

	#onMove = (event: MouseEvent) => this.#move(event.clientX, event.clientY);
	#onUp = (event: MouseEvent) => this.#drop(event.clientX, event.clientY);
	#onKey = (event: KeyboardEvent) => {
		if (event.key !== 'Escape') return;
		event.preventDefault();
		event.stopPropagation();
		this.cancel();
	};

	#move(x: number, y: number): void {
		const { manager } = this;
		if (!this.prepared || !manager.draggedItem) return;
		if (!this.#started) {
			if (Math.hypot(x - this.#press.x, y - this.#press.y) < DND_DRAG_THRESHOLD_PX) return;
			this.#start();
		}
		const source = this.sourceConfig!;
		const locked = source.lockGhostAxis ?? this.live;
		const pointer = resolveLockedPointer({ x, y }, this.#press, source.axis ?? 'y', locked);
		manager.ghostPosition = resolveGhostPosition(pointer, this.#grab);
		retarget(this, pointer);
	}

	#start(): void {
		this.#started = true;
		const { manager } = this;
		manager.isDragging = true;
		const el = manager.draggedElement!;
		el.classList.add('dnd-dragging');
		if (this.sourceConfig?.liveIndicator === 'dim') el.classList.add('dnd-dragging--dim');
		this.env.document.body.classList.add('dnd-active');
		this.#suppressClick = true;
		this.env.hideTooltip();
	}

	/** The release: a started drag drops where it is. */
	#drop(x: number, y: number): void {
		this.#removeListeners();
		if (!this.#started) {
			this.reset();
			return;
		}
		this.#move(x, y);
		drop(this);
		this.reset();
		this.#suppressOnce();
	}

	#removeListeners(): void {
		const doc = this.env.document;
		doc.removeEventListener('mousemove', this.#onMove);
		doc.removeEventListener('mouseup', this.#onUp);
		doc.removeEventListener('keydown', this.#onKey, true);
	}

	/** The click that ends a drag is swallowed once; the mark lapses after this event loop turn. */
	#suppressOnce(): void {
		this.#suppressClick = true;
		if (this.#suppressTimer !== null) clearTimeout(this.#suppressTimer);
		this.#suppressTimer = setTimeout(() => this.#clearSuppression(), 0);
	}

	#clearSuppression(): void {
		this.#suppressClick = false;
		if (this.#suppressTimer !== null) clearTimeout(this.#suppressTimer);
		this.#suppressTimer = null;
	}
}
