// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createTable } from './table.svelte';
import {
	bucketRowsByColumn,
	compareCellValues,
	flattenGroupView,
	GROUP_KEY_EMPTY,
	pillTextColor,
	stableGroupKey,
	type ColumnDef
} from './table-model';

interface Row {
	id: string;
	v: unknown;
}
const col: ColumnDef<Row> = { id: 'v', accessorKey: 'v', sortable: true, minWidth: 80, maxWidth: 300 };
const rows = (...values: unknown[]): Row[] => values.map((v, i) => ({ id: `r${i}`, v }));

describe('sorting', () => {
	it('puts missing values last in both directions', () => {
		const table = createTable({ data: rows(3, null, 1), columns: [col] });
		table.toggleSort('v');
		expect(table.rows.map((r) => r.v)).toEqual([1, 3, null]);
		table.toggleSort('v');
		expect(table.rows.map((r) => r.v)).toEqual([3, 1, null]);
		table.toggleSort('v');
		expect(table.rows.map((r) => r.v)).toEqual([3, null, 1]);
		expect(table.sort).toBeNull();
	});

	it('compares as text when either side is text', () => {
		expect(compareCellValues(10, '9')).toBeLessThan(0);
		expect(compareCellValues(10, 9)).toBeGreaterThan(0);
	});

	it('ignores unsortable columns and negates a sortFn for descending, stably', () => {
		const onSortChange = vi.fn();
		const byLength: ColumnDef<Row> = {
			id: 'len',
			sortable: true,
			sortFn: (a, b) => String(a.v).length - String(b.v).length
		};
		const table = createTable({ data: rows('bb', 'a', 'cc'), columns: [byLength, { id: 'x' }], onSortChange });
		table.toggleSort('x');
		expect(onSortChange).not.toHaveBeenCalled();
		table.toggleSort('len');
		table.toggleSort('len');
		expect(table.rows.map((r) => r.v)).toEqual(['bb', 'cc', 'a']);
		expect(onSortChange).toHaveBeenLastCalledWith({ columnId: 'len', direction: 'desc' });
	});
});

describe('selection', () => {
	it('adds a shift range to a ctrl selection; a plain click then leaves one row', () => {
		const onSelectionChange = vi.fn();
		const table = createTable({ data: rows(1, 2, 3, 4, 5), columns: [col], getRowId: (r) => r.id, onSelectionChange });
		table.selectRow('r0', 0);
		table.selectRow('r2', 2, { ctrlKey: true });
		table.selectRow('r4', 4, { shiftKey: true });
		expect([...table.selectedIds].sort()).toEqual(['r0', 'r2', 'r3', 'r4']);
		expect(table.someSelected).toBe(true);
		table.selectRow('r1', 1);
		expect([...table.selectedIds]).toEqual(['r1']);
		expect(onSelectionChange).toHaveBeenCalledTimes(4);
		table.toggleSelectAll();
		expect(table.allSelected).toBe(true);
		table.toggleSelectAll();
		expect(table.selectedIds.size).toBe(0);
	});

	it('without getRowId keeps the same positions selected after re-sorting', () => {
		const table = createTable({ data: rows(3, 1, 2), columns: [col] });
		table.selectRow('0', 0);
		table.toggleSort('v');
		expect(table.isSelected('0')).toBe(true);
		expect(table.rows[0].v).toBe(1);
	});

	it('an empty table is never all selected', () => {
		expect(createTable({ data: [], columns: [col] }).allSelected).toBe(false);
	});
});

describe('column widths', () => {
	it.each([
		[20, 80],
		[200, 200],
		[999, 300]
	])('resizing to %i gives %i', (width, expected) => {
		const table = createTable({ data: [], columns: [col, { id: 'plain' }] });
		table.resizeColumn('v', width);
		expect(table.columns.map((c) => c.width)).toEqual([expected, 150]);
	});
});

describe('grouping', () => {
	it('orders number before equal text, then the empty group last', () => {
		const buckets = bucketRowsByColumn(rows(2, '2', null, 1, 2), col);
		expect(buckets.map((b) => b.key)).toEqual(['n:1', 'n:2', 's:2', GROUP_KEY_EMPTY]);
		expect(buckets[1].rowIndices).toEqual([0, 4]);
		const flat = flattenGroupView(buckets);
		expect(flat.filter((f) => f.kind === 'row').map((f) => (f.kind === 'row' ? f.dataStripeIndex : -1))).toEqual([
			0, 1, 2, 3, 4
		]);
		expect(flat[0].kind).toBe('group');
	});

	it.each([
		[null, GROUP_KEY_EMPTY],
		[undefined, GROUP_KEY_EMPTY],
		[1, 'n:1'],
		['1', 's:1'],
		[false, 'b:false'],
		[[1, 'a'], 'a:[1,"a"]'],
		[{ b: 1, a: 2 }, 'o:{"a":2,"b":1}']
	])('stableGroupKey(%j) is %j', (value, key) => {
		expect(stableGroupKey(value)).toBe(key);
	});

	it('keys an object that cannot be written as JSON by its text', () => {
		const cyclic: Record<string, unknown> = {};
		cyclic.self = cyclic;
		expect(stableGroupKey(cyclic)).toBe('o:[object Object]');
	});
});

it.each([
	['#ffffff', '#000000'],
	['#1d4ed8', '#ffffff'],
	['red', '#ffffff'],
	[undefined, 'var(--text-primary)']
])('pill text on %s is %s', (color, expected) => {
	expect(pillTextColor(color)).toBe(expected);
});
