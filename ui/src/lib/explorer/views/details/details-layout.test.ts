// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { entry } from '../../view-model/test-entries';
import {
	buildDetailsLayout,
	flatRowGeometry,
	groupedFlatList,
	itemAt,
	nameMediaWidth,
	pinnedHeaderIndex,
	rowChrome,
	rowHeightFor,
	RowSlots,
	selectionRunCorners,
	uniformRows
} from './details-layout';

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

	it('rows of one height read as the whole list would, each made once and only when read', () => {
		const files = ['a', 'b', 'c', 'd'].map((n) => entry(n));
		const whole = files.map((file, i) => ({ kind: 'row', file, stripeIndex: i, offset: i * 42, size: 42 }));
		const rows = uniformRows(files, 42);
		expect(rows.length).toBe(4);
		expect([...rows]).toEqual(whole);
		expect(rows.slice(1, 3)).toEqual(whole.slice(1, 3));
		expect(rows.find((r) => r.file.name === 'c')).toEqual(whole[2]);
		expect([rows[4], 4 in rows, 3 in rows]).toEqual([undefined, false, true]);
		expect(itemAt(rows, 100)).toBe(2);
		expect(rows[2]).toBe(rows[2]);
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

describe('row chrome', () => {
	const settings = { alternate: true, coloredGroups: true, rowBorders: false };
	const css = (c: string) => `var(--option-${c})`;
	const row = (path: string, stripeIndex: number, group?: { id: string; color?: string; last?: boolean }) => ({
		kind: 'row' as const,
		file: { path },
		stripeIndex,
		groupId: group?.id,
		groupColor: group?.color ?? null,
		lastInGroup: group?.last ?? false
	});
	const header = { kind: 'header' as const };

	it.each([
		{ name: 'a lone selected row rounds both ends', selected: ['b'], at: 1, top: true, bottom: true },
		{ name: 'a run of two rounds its outer ends (first)', selected: ['a', 'b'], at: 0, top: true, bottom: false },
		{ name: 'a run of two rounds its outer ends (second)', selected: ['a', 'b'], at: 1, top: false, bottom: true },
		{ name: 'an unselected row stays square', selected: ['a'], at: 2, top: false, bottom: false }
	])('$name', ({ selected, at, top, bottom }) => {
		const items = [row('a', 0), row('b', 1), row('c', 2)];
		const chrome = rowChrome(items, at, (p) => selected.includes(p), settings, css);
		expect([chrome.roundTop, chrome.roundBottom]).toEqual([top, bottom]);
	});

	it('stripes odd rows unless selected or switched off', () => {
		const items = [row('a', 0), row('b', 1)];
		expect(rowChrome(items, 1, () => false, settings, css).alt).toBe(true);
		expect(rowChrome(items, 1, (p) => p === 'b', settings, css).alt).toBe(false);
		expect(rowChrome(items, 1, () => false, { ...settings, alternate: false }, css).alt).toBe(false);
	});

	it('coloured groups tint rows and round only the group\'s last row; the empty-value group keeps selection runs', () => {
		const red = [header, row('a', 0, { id: 'red', color: 'red' }), row('b', 1, { id: 'red', color: 'red', last: true })];
		const a = rowChrome(red, 1, (p) => p === 'a', settings, css);
		expect([a.tint, a.roundTop, a.roundBottom]).toEqual([null, false, false]);
		const b = rowChrome(red, 2, () => false, settings, css);
		expect([b.tint, b.roundBottom]).toEqual(['var(--option-red)', true]);
		expect(rowChrome(red, 2, () => false, { ...settings, coloredGroups: false }, css).tint).toBeNull();

		const none = [header, row('a', 0, { id: '__none__', color: 'gray' }), row('b', 1, { id: '__none__', color: 'gray', last: true })];
		const selectedA = rowChrome(none, 1, (p) => p === 'a', settings, css);
		expect([selectedA.roundTop, selectedA.roundBottom]).toEqual([true, true]);
		expect(rowChrome(none, 2, () => false, settings, css).roundBottom).toBe(false);
	});

	it('borders the first row of each group when row borders are on', () => {
		const items = [header, row('a', 0, { id: 'g' }), row('b', 1, { id: 'g' })];
		const on = { ...settings, rowBorders: true };
		expect([1, 2].map((i) => rowChrome(items, i, () => false, on, css).groupTopBorder)).toEqual([true, false]);
		expect(rowChrome([row('a', 0)], 0, () => false, on, css).groupTopBorder).toBe(false);
	});
});

describe('row slots', () => {
	it('keep a staying row in its slot and give the slots of rows that left to the rows that came in, in their old order', () => {
		const slots = new RowSlots();
		expect(slots.assign(['a', 'b', 'c', 'd'])).toEqual([0, 1, 2, 3]);
		// A scroll by one row: the row that left makes room for the one that came in.
		expect(slots.assign(['b', 'c', 'd', 'e'])).toEqual([1, 2, 3, 0]);
		// A new order of other files: every slot is filled again, none made.
		expect(slots.assign(['z', 'y', 'x', 'w'])).toEqual([1, 2, 3, 0]);
		// A sort that keeps some rows mounted moves them with their slot.
		expect(slots.assign(['x', 'q', 'z', 'r', 's'])).toEqual([3, 2, 1, 0, 4]);
	});

	it('never hand one slot to two rows, a path listed twice included', () => {
		const slots = new RowSlots();
		slots.assign(['a', 'b']);
		const again = slots.assign(['a', 'a', 'c']);
		expect(new Set(again).size).toBe(3);
		expect(again[0]).toBe(0);
	});
});
