// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createVirtualList } from './virtual-list.svelte';
import { buildOffsets, computeVirtualRange, indexAtOffset, scrollTargetFor } from './virtual-window';

describe('computeVirtualRange', () => {
	it.each([
		// count, offset, size, overscan, height → first, last
		[100_000, 0, 500, 5, 36, 0, 19],
		[100_000, 36_000, 500, 5, 36, 995, 1019],
		[100_000, 3_599_964, 500, 5, 36, 99_994, 99_999],
		[10, 0, 1000, 5, 36, 0, 9],
		[100, -50, 100, 0, 10, 0, 10]
	])('count %i at %i+%i, overscan %i, %ipx rows → %i..%i', (count, offset, size, overscan, h, first, last) => {
		expect(computeVirtualRange({ count, offset, size, overscan, itemHeight: h })).toEqual({ first, last });
	});

	it.each([
		[0, 500],
		[10, 0]
	])('draws nothing for %i items in a %ipx viewport', (count, size) => {
		expect(computeVirtualRange({ count, offset: 0, size, overscan: 5, itemHeight: 20 })).toBeNull();
	});

	it('bisects variable heights, clamping before the start and past the end', () => {
		const offsets = buildOffsets(4, (i) => [10, 20, 30, 40][i]);
		expect([...offsets]).toEqual([0, 10, 30, 60, 100]);
		expect([-5, 0, 9.9, 10, 29, 30, 99, 100, 500].map((o) => indexAtOffset(offsets, o))).toEqual([
			0, 0, 0, 1, 1, 2, 3, 3, 3
		]);
		expect(computeVirtualRange({ count: 4, offset: 15, size: 20, overscan: 0, offsets })).toEqual({ first: 1, last: 2 });
	});

	it('uses external geometry', () => {
		const geometry = {
			revision: 1,
			getItemSize: () => 50,
			getItemOffset: (i: number) => i * 50,
			getIndexAtOffset: (o: number) => Math.floor(o / 50),
			getTotalSize: () => 5000
		};
		expect(computeVirtualRange({ count: 100, offset: 500, size: 100, overscan: 1, geometry })).toEqual({
			first: 9,
			last: 13
		});
	});
});

describe('scrollTargetFor', () => {
	it.each([
		['start', 400, 400],
		['center', 400, 400 - 150 + 18],
		['end', 400, 400 - 300 + 36],
		['auto', 400, 400 - 300 + 36],
		['auto', 10, 10],
		['end', 0, 0]
	] as const)('%s for an item at %i gives %i', (align, start, expected) => {
		expect(scrollTargetFor(start, 36, 50, 300, align)).toBe(expected);
	});

	it('does not scroll to a fully visible item with auto', () => {
		expect(scrollTargetFor(100, 36, 50, 300, 'auto')).toBeNull();
	});
});

describe('createVirtualList', () => {
	it('keeps the same item list while the range is unchanged', () => {
		const list = createVirtualList({ count: 1000, itemHeight: 20, overscan: 2 });
		list.setViewport(0, 100);
		expect(list.items.map((i) => i.index)).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
		list.setViewport(1, 100);
		const first = list.items;
		list.setViewport(7, 100);
		expect(list.items).toBe(first);
		list.setViewport(200, 100);
		expect(list.items[0]).toEqual({ index: 8, start: 160, size: 20 });
		expect(list.totalHeight).toBe(20_000);
	});

	it('follows an external viewport and scrolls through it', () => {
		const scrollToOffset = vi.fn();
		const viewport = { offset: -10, size: 100, revision: 0, scrollToOffset };
		const list = createVirtualList({ count: 50, itemHeight: (i) => (i % 2 ? 30 : 10), overscan: 0, viewport });
		expect(list.items.map((i) => i.index)).toEqual([0, 1, 2, 3, 4, 5]);
		expect(list.totalHeight).toBe(25 * 40);
		list.scrollToIndex(10, 'start');
		expect(scrollToOffset).toHaveBeenCalledWith(200);
		list.scrollToIndex(50);
		list.scrollToIndex(2);
		expect(scrollToOffset).toHaveBeenCalledOnce();
	});

	it('scrollToIndex without a container or external scroller is ignored', () => {
		const list = createVirtualList({ count: 10, itemHeight: 10 });
		expect(() => list.scrollToIndex(5, 'start')).not.toThrow();
	});
});
