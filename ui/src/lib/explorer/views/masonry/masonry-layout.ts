// The masonry wall: equal columns, each card placed in the shortest one, heights from picture ratios.
import { cellWidth, spanInSight } from '../cards/card-geometry';

export const MASONRY_GAP = 4;
export const MASONRY_OVERSCAN = 600;
export const MASONRY_MARGIN = 8;
export const MIN_RATIO = 1 / 3;
export const MAX_RATIO = 3;

export interface MasonryPlacement<T> {
	item: T;
	index: number;
	column: number;
	x: number;
	y: number;
	width: number;
	height: number;
}

export interface MasonryLayout<T> {
	columnCount: number;
	columnWidth: number;
	totalHeight: number;
	placements: MasonryPlacement<T>[];
}

/** Width ÷ height within 1/3 and 3; a missing or invalid ratio counts as 1. */
export function clampRatio(ratio: number | null | undefined): number {
	if (typeof ratio !== 'number' || !Number.isFinite(ratio) || ratio <= 0) return 1;
	return Math.min(MAX_RATIO, Math.max(MIN_RATIO, ratio));
}

export const masonryTargetWidth = (itemSize: number) => cellWidth(itemSize, true, 0, 'square');
export const masonryContentWidth = (scrollerWidth: number) => Math.max(1, scrollerWidth - 2 * MASONRY_MARGIN);

export function masonryColumnCount(contentWidth: number, target: number, gap = MASONRY_GAP): number {
	return Math.max(1, Math.floor((Math.max(0, contentWidth) + gap) / (Math.max(1, target) + gap)));
}

export function layoutMasonry<T>(items: readonly T[], contentWidth: number, columns: number, ratioOf: (item: T) => number, gap = MASONRY_GAP): MasonryLayout<T> {
	const count = Math.max(1, columns);
	const width = Math.max(1, (contentWidth - gap * (count - 1)) / count);
	const heights = new Array<number>(count).fill(0);
	const placements: MasonryPlacement<T>[] = [];
	items.forEach((item, index) => {
		let column = 0;
		for (let c = 1; c < count; c++) if (heights[c] < heights[column]) column = c;
		const height = width / clampRatio(ratioOf(item));
		placements.push({ item, index, column, x: column * (width + gap), y: heights[column], width, height });
		heights[column] += height + gap;
	});
	const tallest = Math.max(...heights);
	return { columnCount: count, columnWidth: width, totalHeight: items.length === 0 ? 0 : tallest - gap, placements };
}

/** The items of `placements` (a section at `sectionTop`) that overlap the viewport. */
export function placementsInSight<T>(placements: readonly MasonryPlacement<T>[], scrollTop: number, sectionTop: number, viewportHeight: number): T[] {
	const top = scrollTop - sectionTop;
	return placements.filter((p) => spanInSight(p.y, p.y + p.height, top, top + viewportHeight)).map((p) => p.item);
}

/** The placements within the window around the viewport, in section coordinates. */
export function windowedPlacements<T>(layout: MasonryLayout<T>, scrollTop: number, sectionTop: number, viewportHeight: number, keep?: (item: T) => boolean): MasonryPlacement<T>[] {
	const start = scrollTop - sectionTop - MASONRY_OVERSCAN;
	const end = scrollTop - sectionTop + viewportHeight + MASONRY_OVERSCAN;
	return layout.placements.filter((p) => (p.y + p.height >= start && p.y <= end) || keep?.(p.item));
}
