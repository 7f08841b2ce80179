import type { DndAxis, Point } from './types';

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

/** A list's own items: those whose nearest list is this list (items of nested lists excluded). */
export function ownedDndItems(list: Element): HTMLElement[] {
	return [...list.querySelectorAll<HTMLElement>('[data-dnd-item]')].filter((item) => item.parentElement?.closest('[data-dnd-list]') === list);
}

/** Where an element that sat at `index` ends up after one item moved `from` → `to` (insertion index after removal). */
export function indexAfterReorder(index: number, from: number, to: number): number {
	if (index === from) return to;
	const afterRemoval = index > from ? index - 1 : index;
	return afterRemoval >= to ? afterRemoval + 1 : afterRemoval;
}
