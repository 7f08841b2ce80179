// A list drag past its start: the list and place under the pointer, a live order's moves across
// lists, and the drop. Loaded with the first press on an item, or when the window asks for it.
import { ownedDndItems } from './dnd-logic';
import { isDraggedDndItem, pointInRect, resolveDndIndicatorRect, resolveDndIntoTarget, resolveDropIndex } from './dnd-targets';
import type { DndDrag } from './dnd-manager.svelte';
import type { EdgeRect, Point } from './types';

const edgeRect = (el: Element): EdgeRect => {
	const r = el.getBoundingClientRect();
	return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
};

function canTarget(drag: DndDrag, listId: string): boolean {
	const list = drag.lists.get(listId);
	if (!list || list.config.sourceOnly) return false;
	const { manager } = drag;
	const dragged = manager.draggedElement;
	if (dragged && dragged !== list.element && dragged.contains(list.element)) return false;
	const gate = list.config.canReceive;
	return !gate || gate(manager.draggedItem!, manager.sourceListId!);
}

function findTarget(drag: DndDrag, pointer: Point): string | null {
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
function mayEnter(drag: DndDrag, targetId: string): boolean {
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
export function retarget(drag: DndDrag, pointer: Point): void {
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
function rebind(drag: DndDrag, listId: string): void {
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
function rollback(drag: DndDrag): void {
	const { manager } = drag;
	const atStart = manager.holderListId === manager.sourceListId && manager.provisionalIndex === manager.sourceIndex;
	if (!atStart) drag.sourceConfig?.onReorderCancel?.();
	manager.holderListId = manager.sourceListId;
	manager.provisionalIndex = manager.sourceIndex;
}

/** The release of a started drag, once the target under its point is known: the lists' handlers are told. */
export function drop(drag: DndDrag): void {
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
