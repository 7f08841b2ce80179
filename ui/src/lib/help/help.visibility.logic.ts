// Which help spots are on screen, and which spot an element belongs to.

export interface SpotBox {
	top: number;
	left: number;
	bottom: number;
	right: number;
	width: number;
	height: number;
}

/** What one spot's element reads as on screen. */
export interface SpotMeasure {
	connected: boolean;
	display: string;
	visibility: string;
	opacity: string;
	box: SpotBox;
}

export function measureElement(element: Element): SpotMeasure {
	const style = element.isConnected ? getComputedStyle(element) : null;
	const r = element.getBoundingClientRect();
	return {
		connected: element.isConnected,
		display: style?.display ?? 'none',
		visibility: style?.visibility ?? 'visible',
		opacity: style?.opacity ?? '1',
		box: { top: r.top, left: r.left, bottom: r.bottom, right: r.right, width: r.width, height: r.height }
	};
}

/** Attached, drawn, of some size and overlapping the window. */
export function isHelpSpotVisible(m: SpotMeasure, viewport: { width: number; height: number }): boolean {
	if (!m.connected || m.display === 'none' || m.visibility === 'hidden') return false;
	if (m.opacity !== '' && Number(m.opacity) === 0) return false;
	const b = m.box;
	if (!(b.width > 0 && b.height > 0)) return false;
	return b.bottom > 0 && b.right > 0 && b.top < viewport.height && b.left < viewport.width;
}

/** The first registered and visible element from `element` up through its ancestors. */
export function findSpotForElement<T>(element: Element | null, spotOf: (el: Element) => T | undefined, visible: (spot: T) => boolean): T | null {
	for (let el = element; el; el = el.parentElement) {
		const spot = spotOf(el);
		if (spot !== undefined && visible(spot)) return spot;
	}
	return null;
}
