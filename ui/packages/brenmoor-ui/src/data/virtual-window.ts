// Which items of a long list to draw for a scroll position.

export interface VirtualItem {
	index: number;
	start: number;
	size: number;
}

export interface VirtualGeometry {
	revision: number;
	getItemSize(index: number): number;
	getItemOffset(index: number): number;
	getIndexAtOffset(offset: number): number;
	getTotalSize(): number;
}

/** Prefix sums of variable item heights: count + 1 offsets. */
export function buildOffsets(count: number, itemHeight: (index: number) => number): Float64Array {
	const offsets = new Float64Array(count + 1);
	for (let i = 0; i < count; i++) offsets[i + 1] = offsets[i] + Math.max(0, itemHeight(i));
	return offsets;
}

/** The item whose [start, end) holds the offset; clamped to the first and last item. */
export function indexAtOffset(offsets: Float64Array, offset: number): number {
	const count = offsets.length - 1;
	if (count <= 0) return 0;
	if (offset <= 0) return 0;
	if (offset >= offsets[count]) return count - 1;
	let lo = 0;
	let hi = count - 1;
	while (lo < hi) {
		const mid = (lo + hi + 1) >>> 1;
		if (offsets[mid] <= offset) lo = mid;
		else hi = mid - 1;
	}
	return lo;
}

export interface RangeInput {
	count: number;
	offset: number;
	size: number;
	overscan: number;
	itemHeight?: number;
	offsets?: Float64Array;
	geometry?: VirtualGeometry;
}

export interface VirtualRange {
	first: number;
	last: number;
}

export function computeVirtualRange(input: RangeInput): VirtualRange | null {
	const { count, overscan } = input;
	const offset = Math.max(0, input.offset);
	const size = Math.max(0, input.size);
	if (count <= 0 || size <= 0) return null;
	let first: number;
	let last: number;
	if (input.geometry) {
		first = input.geometry.getIndexAtOffset(offset) - overscan;
		last = input.geometry.getIndexAtOffset(offset + size) + overscan;
	} else if (input.offsets) {
		first = indexAtOffset(input.offsets, offset) - overscan;
		last = indexAtOffset(input.offsets, offset + size) + overscan;
	} else {
		const h = input.itemHeight ?? 0;
		if (h <= 0) return null;
		first = Math.floor(offset / h) - overscan;
		last = Math.ceil((offset + size) / h) + overscan;
	}
	first = Math.max(0, Math.min(count - 1, first));
	last = Math.max(first, Math.min(count - 1, last));
	return { first, last };
}

export type ScrollAlign = 'auto' | 'start' | 'center' | 'end';

export function scrollTargetFor(
	start: number,
	size: number,
	viewportOffset: number,
	viewportSize: number,
	align: ScrollAlign
): number | null {
	let target: number;
	switch (align) {
		case 'start':
			target = start;
			break;
		case 'center':
			target = start - viewportSize / 2 + size / 2;
			break;
		case 'end':
			target = start - viewportSize + size;
			break;
		default:
			if (start < viewportOffset) target = start;
			else if (start + size > viewportOffset + viewportSize) target = start - viewportSize + size;
			else return null;
	}
	return Math.max(0, target);
}
