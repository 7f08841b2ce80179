import type { Box, DndAxis, EdgeRect, Point } from './types';

export const DND_DRAG_THRESHOLD_PX = 5;

export function pointInRect(x: number, y: number, rect: EdgeRect): boolean {
	return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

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

export function isDraggedDndItem(element: Element, dragged: Element | null, draggedId: string | number | undefined): boolean {
	if (element === dragged || element.classList.contains('dnd-dragging')) return true;
	return draggedId !== undefined && (element as HTMLElement).dataset.dndItem === String(draggedId);
}

/** Where an element that sat at `index` ends up after one item moved `from` → `to` (insertion index after removal). */
export function indexAfterReorder(index: number, from: number, to: number): number {
	if (index === from) return to;
	const afterRemoval = index > from ? index - 1 : index;
	return afterRemoval >= to ? afterRemoval + 1 : afterRemoval;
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

let ghostCounter = 0;

/**
 * HTML of a copy of the dragged element for the ghost: drag classes dropped, script and inline
 * handlers removed, and every id given a fresh prefix with its references rewritten, so the
 * copy's gradients, clips and masks do not collide with the original's.
 */
export function snapshotDndGhostHtml(element: Element): string {
	const copy = element.cloneNode(true) as Element;
	const prefix = `dndg${++ghostCounter}-`;
	const all = [copy, ...copy.querySelectorAll('*')];
	for (const node of all) {
		if (node.localName === 'script') {
			node.remove();
			continue;
		}
		node.classList.remove('dnd-dragging', 'dnd-dragging--dim');
		for (const attr of [...node.attributes]) if (/^on/i.test(attr.name)) node.removeAttribute(attr.name);
	}
	const ids = new Set<string>();
	for (const node of copy.querySelectorAll('[id]')) ids.add(node.id);
	if (copy.id) ids.add(copy.id);
	if (ids.size > 0) {
		const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
		const pattern = new RegExp(`(url\\(\\s*['"]?#|^#)(${[...ids].map(escape).join('|')})(?=['")\\s]|$)`, 'g');
		for (const node of [copy, ...copy.querySelectorAll('*')]) {
			if (node.id && ids.has(node.id)) node.id = prefix + node.id;
			for (const attr of [...node.attributes]) {
				if (attr.name === 'id') continue;
				const next = attr.value.replace(pattern, (_, lead: string, id: string) => `${lead}${prefix}${id}`);
				if (next !== attr.value) node.setAttribute(attr.name, next);
			}
		}
	}
	return copy.outerHTML;
}
