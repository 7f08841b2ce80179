import { describe, expect, it } from 'vitest';
import { entry } from '../../view-model/test-entries';
import { buildDetailsLayout, flatRowGeometry, groupedFlatList, nameMediaWidth, pinnedHeaderIndex, rowHeightFor, selectionRunCorners } from './details-layout';

describe('details layout', () => {
	it('compact rows are 32 px with an 18 px media box', () => {
		expect([rowHeightFor(true), nameMediaWidth(rowHeightFor(true)), nameMediaWidth(rowHeightFor(false))]).toEqual([32, 18, 20]);
	});

	it('stacks three frozen columns at 0, 280 and 380 with levels 13, 12, 11', () => {
		const model = buildDetailsLayout(
			[
				{ id: 'name', width: 280, frozen: true },
				{ id: 'type', width: 100, frozen: true },
				{ id: 'modified', width: 140, frozen: true },
				{ id: 'size', width: 80 }
			],
			42
		);
		expect([...model.columnSticky.values()]).toEqual([
			{ left: 0, zIndex: 13 },
			{ left: 280, zIndex: 12 },
			{ left: 380, zIndex: 11 }
		]);
		expect(model.gridTemplateColumns).toBe('280px 100px 140px 80px');
		expect(model.lastFrozenColumnId).toBe('modified');
	});

	it('grows measured rows, never below the row height', () => {
		const files = [entry('a'), entry('b')];
		const geometry = flatRowGeometry(files, 42, new Map([['/t/a', 60.2], ['/t/b', 10]]));
		expect(geometry).toEqual({ offsets: [0, 61], heights: [61, 42], total: 103 });
	});

	it('pins a header only once the scroll position is past it', () => {
		const groups = [
			{ id: 'g1', label: 'A', files: [entry('a'), entry('b')], presentation: 'plain' as const },
			{ id: 'g2', label: 'B', files: [entry('c')], presentation: 'plain' as const }
		];
		const items = groupedFlatList(groups, () => false, 42);
		expect(items.map((i) => [i.kind, i.offset, i.size])).toEqual([
			['header', 0, 32],
			['row', 32, 42],
			['row', 74, 42],
			['header', 116, 40],
			['row', 156, 42]
		]);
		expect(pinnedHeaderIndex(items, 0)).toBeNull();
		expect(pinnedHeaderIndex(items, 50)).toBe(0);
		expect(pinnedHeaderIndex(items, 116)).toBeNull();
		expect(pinnedHeaderIndex(items, 5000)).toBe(3);
		expect(groupedFlatList(groups, (id) => id === 'g1', 42)).toHaveLength(3);
	});

	it('rounds a selection run like one block', () => {
		expect(selectionRunCorners(false, true, true)).toEqual({ top: true, bottom: false });
		expect(selectionRunCorners(true, true, false)).toEqual({ top: false, bottom: true });
		expect(selectionRunCorners(true, false, true)).toEqual({ top: false, bottom: false });
	});
});
