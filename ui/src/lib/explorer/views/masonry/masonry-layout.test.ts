import { describe, expect, it, vi } from 'vitest';
import { clampRatio, layoutMasonry, masonryColumnCount, masonryContentWidth, masonryTargetWidth, windowedPlacements } from './masonry-layout';
import { masonryArrowTarget } from './masonry-keys';

describe('masonry layout', () => {
	it('clamps picture ratios to 1/3 and 3', () => {
		expect(clampRatio(4000 / 500)).toBe(3);
		expect(clampRatio(500 / 4000)).toBe(1 / 3);
		expect(clampRatio(Number.NaN)).toBe(1);
		expect(clampRatio(undefined)).toBe(1);
	});

	it('targets the grid cell width and gives five 193.6 px columns at 1000 px, medium size', () => {
		expect([72, 92, 120].map(masonryTargetWidth)).toEqual([151, 192, 220]);
		const content = masonryContentWidth(1000);
		expect(content).toBe(984);
		const columns = masonryColumnCount(content, masonryTargetWidth(92));
		expect(columns).toBe(5);
		expect(layoutMasonry([1], content, columns, () => 1).columnWidth).toBeCloseTo(193.6);
	});

	it('fills the shortest column first, the leftmost on ties', () => {
		const layout = layoutMasonry(['a', 'b', 'c', 'd', 'e'], 308, 3, (x) => (x === 'b' ? 0.5 : 1));
		expect(layout.placements.map((p) => p.column)).toEqual([0, 1, 2, 0, 2]);
		expect(layout.placements[3].y).toBe(104);
		expect(layout.totalHeight).toBe(200 + 4 + 0);
		expect(layoutMasonry([], 300, 3, () => 1).totalHeight).toBe(0);
	});

	it('mounts only cards within 600 px of the viewport, and always the kept one', () => {
		const items = Array.from({ length: 100 }, (_, i) => i);
		const layout = layoutMasonry(items, 100, 1, () => 1);
		const shown = windowedPlacements(layout, 5000, 0, 500, (i) => i === 0).map((p) => p.item);
		expect(shown[0]).toBe(0);
		expect(shown.slice(1)).toEqual(items.filter((i) => i * 104 + 100 >= 4400 && i * 104 <= 6100));
	});
});

describe('masonry arrow keys', () => {
	const section = (names: string[], columns: number) => ({ placements: layoutMasonry(names, 300, columns, () => 1).placements });
	const at = (name: string) => (item: string) => item === name;

	it('moves within a column and across columns, staying at the edges', () => {
		const s = [section(['a', 'b', 'c', 'd', 'e', 'f'], 3)];
		expect(masonryArrowTarget(s, at('a'), 'ArrowDown')).toBe('d');
		expect(masonryArrowTarget(s, at('d'), 'ArrowUp')).toBe('a');
		expect(masonryArrowTarget(s, at('a'), 'ArrowRight')).toBe('b');
		expect(masonryArrowTarget(s, at('c'), 'ArrowRight')).toBe('c');
		expect(masonryArrowTarget(s, () => false, 'ArrowDown')).toBe('a');
	});

	it('continues into the next group in the same column, else its first card', () => {
		const s = [section(['a', 'b', 'c', 'd'], 3), section(['x', 'y'], 3)];
		expect(masonryArrowTarget(s, at('b'), 'ArrowDown')).toBe('y');
		expect(masonryArrowTarget(s, at('c'), 'ArrowDown')).toBe('x');
		expect(masonryArrowTarget(s, at('x'), 'ArrowUp')).toBe('d');
	});
});

describe('masonry ratios', async () => {
	const { MasonryRatios, MAX_RATIOS } = await import('./masonry-ratios.svelte');
	it('applies queued ratios once per frame, clamped, keeping at most 2,000', () => {
		const queue: (() => void)[] = [];
		const ratios = new MasonryRatios((run) => queue.push(run));
		const before = vi.fn();
		ratios.report({ path: '/a', modified: 1 }, 4000, 500, before);
		ratios.report({ path: '/b', modified: 1 }, 0, 500, before);
		expect(ratios.get({ path: '/a', modified: 1 })).toBeUndefined();
		queue.splice(0).forEach((run) => run());
		expect(before).toHaveBeenCalledTimes(1);
		expect(ratios.get({ path: '/a', modified: 1 })).toBe(3);
		expect(ratios.get({ path: '/a', modified: 2 })).toBeUndefined();
		for (let i = 0; i < MAX_RATIOS + 5; i++) ratios.report({ path: `/f${i}` }, 1, 1);
		queue.splice(0).forEach((run) => run());
		expect(ratios.size).toBe(MAX_RATIOS);
		expect(ratios.get({ path: '/a', modified: 1 })).toBeUndefined();
	});
});
