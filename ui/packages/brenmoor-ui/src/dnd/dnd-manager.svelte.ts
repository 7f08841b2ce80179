import { getTooltipManager } from '../overlay/tooltip-manager.svelte';
import {
	DND_DRAG_THRESHOLD_PX,
	isDraggedDndItem,
	ownedDndItems,
	pointInRect,
	resolveDndIndicatorRect,
	resolveDndIntoTarget,
	resolveDropIndex,
	resolveGhostGrabOffset,
	resolveGhostPosition,
	resolveLockedPointer
} from './dnd-logic';
import type { Box, DndAxis, DndItemData, DndListConfig, EdgeRect, Point } from './types';

export interface DndEnvironment {
	document: Document;
	elementsFromPoint(x: number, y: number): Element[];
	hideTooltip(): void;
	requestFrame(callback: () => void): void;
}

function defaultEnvironment(): DndEnvironment {
	return {
		document,
		elementsFromPoint: (x, y) => (typeof document.elementsFromPoint === 'function' ? document.elementsFromPoint(x, y) : []),
		hideTooltip: () => getTooltipManager().hideImmediately(),
		requestFrame: (callback) => requestAnimationFrame(() => callback())
	};
}

interface RegisteredList {
	config: DndListConfig;
	element: HTMLElement;
}

const edgeRect = (el: Element): EdgeRect => {
	const r = el.getBoundingClientRect();
	return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
};

const isLive = (config: DndListConfig | undefined) => config?.preview === 'live-order';

export class DndManager {
	#env: DndEnvironment;
	#lists = new Map<string, RegisteredList>();
	#sourceConfig: DndListConfig | null = null;
	#press: Point = { x: 0, y: 0 };
	#grab: Point = { x: 0, y: 0 };
	#started = false;
	#prepared = false;
	#live = false;
	#sticky: { host: HTMLElement; listId: string } | null = null;
	#suppressClick = false;
	#suppressTimer: ReturnType<typeof setTimeout> | null = null;

	draggedItem = $state.raw<DndItemData | null>(null);
	draggedElement = $state.raw<HTMLElement | null>(null);
	sourceListId = $state<string | null>(null);
	sourceIndex = $state(-1);
	targetListId = $state<string | null>(null);
	targetIndex = $state(-1);
	targetPosition = $state<'before' | 'after'>('before');
	targetRect = $state.raw<Box | null>(null);
	targetIndicatorRect = $state.raw<Box | null>(null);
	isDragging = $state(false);
	ghostPosition = $state.raw<Point>({ x: 0, y: 0 });
	draggedElementSize = $state.raw({ width: 0, height: 0 });
	/** The provisional place of a live-order drag. */
	holderListId = $state<string | null>(null);
	provisionalIndex = $state(-1);

	targetAxis = $derived<DndAxis>((this.targetListId && this.#lists.get(this.targetListId)?.config.axis) || 'y');
	isNoopTarget = $derived.by(() => {
		if (this.targetListId === null) return false;
		if (this.#live) {
			return this.targetListId === this.sourceListId && this.holderListId === this.sourceListId && this.provisionalIndex === this.sourceIndex;
		}
		return this.targetListId === this.sourceListId && this.targetIndex === this.sourceIndex;
	});

	constructor(env: DndEnvironment = defaultEnvironment()) {
		this.#env = env;
	}

	registerList(config: DndListConfig, element: HTMLElement): void {
		this.#lists.set(config.id, { config, element });
	}

	unregisterList(id: string, element?: HTMLElement): void {
		const current = this.#lists.get(id);
		if (current && (element === undefined || current.element === element)) this.#lists.delete(id);
	}

	getListConfig(id: string): DndListConfig | undefined {
		return this.#lists.get(id)?.config;
	}

	getListElement(id: string): HTMLElement | undefined {
		return this.#lists.get(id)?.element;
	}

	prepareDrag(item: DndItemData, listId: string, index: number, element: HTMLElement, x: number, y: number): void {
		if (this.#prepared) this.#teardown();
		this.#clearSuppression();
		const source = this.#lists.get(listId);
		if (!source) return;
		const rect = element.getBoundingClientRect();
		this.draggedItem = item;
		this.draggedElement = element;
		this.sourceListId = listId;
		this.sourceIndex = index;
		this.holderListId = listId;
		this.provisionalIndex = index;
		this.draggedElementSize = { width: rect.width, height: rect.height };
		this.#sourceConfig = source.config;
		this.#press = { x, y };
		this.#grab = resolveGhostGrabOffset({ x, y }, rect);
		this.#live = isLive(source.config);
		this.#started = false;
		this.#prepared = true;
		const doc = this.#env.document;
		doc.addEventListener('mousemove', this.#onMove);
		doc.addEventListener('mouseup', this.#onUp);
		doc.addEventListener('keydown', this.#onKey, true);
	}

	cancelDrag(): void {
		if (!this.#prepared) return;
		const started = this.#started;
		this.#removeListeners();
		if (started && this.#live) this.#sourceConfig?.onReorderCancel?.();
		this.reset();
		if (started) this.#suppressOnce();
	}

	reset(): void {
		this.#removeListeners();
		const el = this.draggedElement;
		el?.classList.remove('dnd-dragging', 'dnd-dragging--dim');
		this.#env.document.body.classList.remove('dnd-active');
		if (this.#started) this.#env.hideTooltip();
		this.draggedItem = null;
		this.draggedElement = null;
		this.sourceListId = null;
		this.sourceIndex = -1;
		this.holderListId = null;
		this.provisionalIndex = -1;
		this.#clearTarget();
		this.isDragging = false;
		this.ghostPosition = { x: 0, y: 0 };
		this.draggedElementSize = { width: 0, height: 0 };
		this.#sourceConfig = null;
		this.#sticky = null;
		this.#started = false;
		this.#prepared = false;
		this.#live = false;
	}

	/** True once after a completed drag, so the click that ends it can be ignored. */
	consumeClickSuppression(): boolean {
		const suppressed = this.#suppressClick;
		this.#clearSuppression();
		return suppressed;
	}

	#onMove = (event: MouseEvent) => this.#move(event.clientX, event.clientY);
	#onUp = (event: MouseEvent) => this.#drop(event.clientX, event.clientY);
	#onKey = (event: KeyboardEvent) => {
		if (event.key !== 'Escape') return;
		event.preventDefault();
		event.stopPropagation();
		this.cancelDrag();
	};

	#move(x: number, y: number): void {
		if (!this.#prepared || !this.draggedItem) return;
		if (!this.#started) {
			if (Math.hypot(x - this.#press.x, y - this.#press.y) < DND_DRAG_THRESHOLD_PX) return;
			this.#start();
		}
		const source = this.#sourceConfig!;
		const locked = source.lockGhostAxis ?? this.#live;
		const pointer = resolveLockedPointer({ x, y }, this.#press, source.axis ?? 'y', locked);
		this.ghostPosition = resolveGhostPosition(pointer, this.#grab);
		this.#retarget(pointer);
	}

	#start(): void {
		this.#started = true;
		this.isDragging = true;
		const el = this.draggedElement!;
		el.classList.add('dnd-dragging');
		if (this.#sourceConfig?.liveIndicator === 'dim') el.classList.add('dnd-dragging--dim');
		this.#env.document.body.classList.add('dnd-active');
		this.#suppressClick = true;
		this.#env.hideTooltip();
	}

	#canTarget(listId: string): boolean {
		const list = this.#lists.get(listId);
		if (!list || list.config.sourceOnly) return false;
		const dragged = this.draggedElement;
		if (dragged && dragged !== list.element && dragged.contains(list.element)) return false;
		const gate = list.config.canReceive;
		return !gate || gate(this.draggedItem!, this.sourceListId!);
	}

	#findTarget(pointer: Point): string | null {
		if (this.#sticky) {
			const { host, listId } = this.#sticky;
			if (host.isConnected && pointInRect(pointer.x, pointer.y, edgeRect(host)) && this.#canTarget(listId)) return listId;
			this.#sticky = null;
		}
		const elements = this.#env.elementsFromPoint(pointer.x, pointer.y);
		const into = resolveDndIntoTarget(elements, (id) => this.#canTarget(id));
		if (into) {
			this.#sticky = into;
			return into.listId;
		}
		for (const element of elements) {
			const listId = (element as HTMLElement).dataset?.dndList;
			if (!listId || this.#lists.get(listId)?.element !== element || !this.#canTarget(listId)) continue;
			const host = element.parentElement?.closest<HTMLElement>('[data-dnd-into]');
			if (host && host.dataset.dndInto === listId) this.#sticky = { host, listId };
			return listId;
		}
		return null;
	}

	/** Whether moving into `target` from the list now holding the item is allowed. */
	#mayEnter(targetId: string): boolean {
		const target = this.#lists.get(targetId)!.config;
		const from = this.#live ? this.holderListId : this.sourceListId;
		if (targetId === from) return true;
		const bothLive = this.#live && isLive(target);
		const handled = bothLive ? target.onPreviewReceive !== undefined : target.onReceive !== undefined;
		if (!handled) return false;
		const accept = target.acceptFrom;
		return !accept || accept.length === 0 || accept.includes(this.sourceListId!);
	}

	#retarget(pointer: Point): void {
		let targetId = this.#findTarget(pointer);
		if (targetId !== null && !this.#mayEnter(targetId)) targetId = null;
		if (targetId === null) {
			this.#clearTarget();
			return;
		}
		const target = this.#lists.get(targetId)!;
		const targetLive = isLive(target.config);
		if (this.#live && !targetLive) this.#rollback();

		const axis = target.config.axis ?? 'y';
		const id = this.draggedItem!.id;
		const items = ownedDndItems(target.element).filter((el) => !isDraggedDndItem(el, this.draggedElement, id));
		const rects = items.map(edgeRect);
		const listRect = edgeRect(target.element);
		const drop = resolveDropIndex(axis, rects, pointer);

		this.targetListId = targetId;
		this.targetIndex = drop.index;
		this.targetPosition = drop.position;
		this.targetRect = listRect;
		this.targetIndicatorRect = targetLive ? null : resolveDndIndicatorRect(axis, rects, drop.index, listRect);

		if (!this.#live || !targetLive) return;
		if (targetId === this.holderListId) {
			if (drop.index !== this.provisionalIndex) {
				const from = this.provisionalIndex;
				this.provisionalIndex = drop.index;
				target.config.onPreviewReorder?.(from, drop.index);
			}
			return;
		}
		const holder = this.holderListId!;
		this.holderListId = targetId;
		this.provisionalIndex = drop.index;
		target.config.onPreviewReceive?.(this.draggedItem!, holder, drop.index);
		const rebind = () => this.#rebind(targetId);
		queueMicrotask(rebind);
		this.#env.requestFrame(rebind);
	}

	/** After a cross-list live move the lists re-render; find the dragged item in its new list. */
	#rebind(listId: string): void {
		if (!this.#prepared || this.holderListId !== listId || !this.draggedItem) return;
		const list = this.#lists.get(listId);
		if (!list) return;
		const id = String(this.draggedItem.id);
		const found = ownedDndItems(list.element).find((el) => el.dataset.dndItem === id);
		if (!found || found === this.draggedElement) return;
		const dim = this.draggedElement?.classList.contains('dnd-dragging--dim') ?? false;
		this.draggedElement?.classList.remove('dnd-dragging', 'dnd-dragging--dim');
		found.classList.add('dnd-dragging');
		if (dim) found.classList.add('dnd-dragging--dim');
		this.draggedElement = found;
	}

	/** Undoes the provisional order of a live-order drag, unless the item is back at its start. */
	#rollback(): void {
		const atStart = this.holderListId === this.sourceListId && this.provisionalIndex === this.sourceIndex;
		if (!atStart) this.#sourceConfig?.onReorderCancel?.();
		this.holderListId = this.sourceListId;
		this.provisionalIndex = this.sourceIndex;
	}

	#drop(x: number, y: number): void {
		this.#removeListeners();
		if (!this.#started) {
			this.reset();
			return;
		}
		this.#move(x, y);
		const source = this.#sourceConfig!;
		const item = this.draggedItem!;
		const sourceId = this.sourceListId!;
		const targetId = this.targetListId;
		const target = targetId ? this.#lists.get(targetId)?.config : undefined;
		const index = this.targetIndex;

		if (this.#live) {
			if (target && isLive(target)) source.onReorderCommit?.();
			else if (target?.onReceive) {
				this.#rollback();
				target.onReceive(item, sourceId, index);
			} else source.onReorderCancel?.();
		} else if (target) {
			if (targetId === sourceId) {
				if (index !== this.sourceIndex) target.onReorder?.(this.sourceIndex, index);
			} else {
				source.onRemove?.(item);
				target.onReceive?.(item, sourceId, index);
			}
		}
		this.reset();
		this.#suppressOnce();
	}

	#clearTarget(): void {
		this.targetListId = null;
		this.targetIndex = -1;
		this.targetPosition = 'before';
		this.targetRect = null;
		this.targetIndicatorRect = null;
	}

	#removeListeners(): void {
		const doc = this.#env.document;
		doc.removeEventListener('mousemove', this.#onMove);
		doc.removeEventListener('mouseup', this.#onUp);
		doc.removeEventListener('keydown', this.#onKey, true);
	}

	#teardown(): void {
		this.#removeListeners();
		this.reset();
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

let pageDnd: DndManager | null = null;

export function getDndManager(): DndManager {
	pageDnd ??= new DndManager();
	return pageDnd;
}
