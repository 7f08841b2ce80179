const SCROLLS = new Set(['auto', 'scroll', 'overlay']);

/** The nearest ancestor that scrolls vertically (or, with `horizontal`, in either direction); none for the page itself. */
export function scrollParentOf(el: Element, { horizontal = false }: { horizontal?: boolean } = {}): HTMLElement | null {
	for (let p = el.parentElement; p; p = p.parentElement) {
		const style = getComputedStyle(p);
		if (SCROLLS.has(style.overflowY) || (horizontal && SCROLLS.has(style.overflowX))) return p;
	}
	return null;
}
