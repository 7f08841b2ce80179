// Where a list drag lands (the list under the pointer, the place among its items and the bar between
// them) and where its ghost goes.
import type { Box, DndAxis, EdgeRect, Point } from './types';

export function pointInRect(x: number, y: number, rect: EdgeRect): boolean {
	return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

export function isDraggedDndItem(element: Element, dragged: Element | null, draggedId: string | number | undefined): boolean {
	if (element === dragged || element.classList.contains('dnd-dragging')) return true;
	return draggedId !== undefined && (element as HTMLElement).dataset.dndItem === String(draggedId);
}

export interface DropResolution {
	index: number;
	position: 'before' | 'after';
}

/** The insertion index among the list's items (the dragged one already left out) by the nearest item centre. */
export function resolveDropIndex(axis: DndAxis, rects: readonly EdgeRect[], pointer: Point): DropResolution {
	if (rects.length === 0) return { index: 0, position: 'before' };
	let nearest = 0;
	let best = Infinity;
	rects.forEach((r, i) => {
		const d = Math.hypot(pointer.x - (r.left + r.width / 2), pointer.y - (r.top + r.height / 2));
		if (d < best) {
			best = d;
			nearest = i;
		}
	});
	const r = rects[nearest];
	const before = axis === 'y' ? pointer.y <= r.top + r.height / 2 : pointer.x <= r.left + r.width / 2;
	return before ? { index: nearest, position: 'before' } : { index: nearest + 1, position: 'after' };
}

export const DND_INDICATOR_THICKNESS = 3;

/** The bar between the neighbours of the insertion index, centred on the gap. */
export function resolveDndIndicatorRect(axis: DndAxis, rects: readonly EdgeRect[], index: number, list: EdgeRect): Box {
	const before = rects[index - 1];
	const after = rects[index];
	const reference = after ?? before ?? list;
	const half = DND_INDICATOR_THICKNESS / 2;
	if (axis === 'y') {
		const y = before && after ? (before.bottom + after.top) / 2 : after ? after.top : before ? before.bottom : list.top;
		return { left: reference.left, top: y - half, width: reference.width, height: DND_INDICATOR_THICKNESS };
	}
	const x = before && after ? (before.right + after.left) / 2 : after ? after.left : before ? before.right : list.left;
	return { left: x - half, top: reference.top, width: DND_INDICATOR_THICKNESS, height: reference.height };
}

/** The first element under the pointer inside a drop host whose list may be targeted. */
export function resolveDndIntoTarget(
	elements: readonly Element[],
	canTarget: (listId: string) => boolean
): { listId: string; host: HTMLElement } | null {
	for (const element of elements) {
		const host = element.closest<HTMLElement>('[data-dnd-into]');
		const listId = host?.dataset.dndInto;
		if (host && listId && canTarget(listId)) return { listId, host };
	}
	return null;
}

export const DND_DRAG_THRESHOLD_PX = 5;

/** With a locked axis a vertical list keeps the press x, a horizontal one the press y. */
export function resolveLockedPointer(pointer: Point, press: Point, axis: DndAxis, locked: boolean): Point {
	if (!locked) return pointer;
	return axis === 'y' ? { x: press.x, y: pointer.y } : { x: pointer.x, y: press.y };
}

export function resolveGhostGrabOffset(pointer: Point, rect: { left: number; top: number }): Point {
	return { x: pointer.x - rect.left, y: pointer.y - rect.top };
}

/** Keeps the grabbed point under the pointer. */
export function resolveGhostPosition(pointer: Point, grabOffset: Point): Point {
	return { x: pointer.x - grabOffset.x, y: pointer.y - grabOffset.y };
}
