// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { captionHeightEstimate, cellWidth, columnCount, estimatedRowHeight, fallbackIconSize, gridRows, tileGap } from './card-geometry';

describe('tile geometry', () => {
	it.each([
		[56, true, 36, 139],
		[68, true, 36, 169],
		[92, true, 36, 228],
		[56, true, 0, 117],
		[68, true, 0, 142],
		[92, true, 0, 192]
	])('item size %i (chrome %s, caption %i) gives a %i px cell', (size, chrome, caption, width) => {
		expect(cellWidth(size, chrome, caption, 'square')).toBe(width);
	});

	it('fits five 169 px tiles in a 1000 px scroller; without chrome the gap is 4 px', () => {
		expect(columnCount(1000, cellWidth(68, true, captionHeightEstimate(true, 0, true), 'square'), tileGap(true))).toBe(5);
		expect(tileGap(false)).toBe(4);
		expect(cellWidth(68, false, 0, 'square')).toBe(Math.ceil(124 * (68 / 92)));
	});

	it('estimates captions, halving the lines when compact', () => {
		expect(captionHeightEstimate(true, 0, true)).toBe(36);
		expect(captionHeightEstimate(true, 3, false)).toBe(96);
		expect(captionHeightEstimate(true, 3, true)).toBe(76);
	});

	it('cuts rows keyed by their paths and estimates their heights', () => {
		const files = ['a', 'b', 'c'].map((n) => ({ path: `/t/${n}` }));
		expect(gridRows(files, 2).map((r) => r.key)).toEqual(['/t/a\n/t/b', '/t/c']);
		expect(estimatedRowHeight('thumbnail', 169, 36, 'landscape', 12)).toBe(Math.ceil(169 * 9 / 16) + 12);
		expect(estimatedRowHeight('none', 169, 20, 'square', 12)).toBe(52);
	});

	it('sizes the type icon from the edge', () => {
		expect(fallbackIconSize(128)).toBe(100);
		expect(fallbackIconSize(20)).toBe(12);
		expect(fallbackIconSize(undefined)).toBe(100);
	});
});
