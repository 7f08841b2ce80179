// Scroll stops of the chip strip, in the scroller's own coordinates.

export interface ChipSpan {
	left: number;
	width: number;
}

/** The first chip starting more than 2px right of the position starts the view; else the end. */
export function nextChipOffset(chips: ChipSpan[], position: number, maxScroll: number): number {
	const next = chips.find((c) => c.left > position + 2);
	return next ? Math.min(next.left, maxScroll) : maxScroll;
}

/** The last chip starting more than 2px left of the position; else the start. */
export function previousChipOffset(chips: ChipSpan[], position: number): number {
	const previous = [...chips].reverse().find((c) => c.left < position - 2);
	return previous ? Math.max(0, previous.left) : 0;
}

/** Just enough scrolling to show the whole chip; null when it is already in view. */
export function revealChipOffset(chip: ChipSpan, position: number, viewWidth: number): number | null {
	if (chip.left < position) return chip.left;
	if (chip.left + chip.width > position + viewWidth) return chip.left + chip.width - viewWidth;
	return null;
}

export function chipOverflow(scrollLeft: number, scrollWidth: number, clientWidth: number) {
	return { left: scrollLeft > 0, right: scrollLeft < scrollWidth - clientWidth - 1 };
}

/** One frame of edge scrolling during a drag: 12px towards an edge within 40px of it. */
export function edgeScrollStep(pointerX: number, rect: { left: number; right: number }): number {
	if (pointerX - rect.left < 40) return -12;
	if (rect.right - pointerX < 40) return 12;
	return 0;
}
