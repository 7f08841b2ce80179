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
