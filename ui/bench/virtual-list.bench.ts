// Per-frame cost of the virtual list at 100,000 rows: the window computation alone, and the
// data table re-rendering its rows for each scroll frame (jsdom).
import { render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { bench, describe } from 'vitest';
import { DataTable, VirtualList, computeVirtualRange, buildOffsets, type ColumnDef } from 'brenmoor-ui';

const COUNT = 100_000;
const ROW = 36;
const VIEW = 720;
const FRAMES = 600;

describe('virtual list window at 100,000 rows (one call = one frame)', () => {
	let offset = 0;
	bench('fixed heights', () => {
		offset = (offset + 97) % (COUNT * ROW);
		computeVirtualRange({ count: COUNT, offset, size: VIEW, overscan: 5, itemHeight: ROW });
	});

	const offsets = buildOffsets(COUNT, (i) => (i % 7 === 0 ? 48 : ROW));
	bench('variable heights (bisection)', () => {
		offset = (offset + 97) % offsets[COUNT];
		computeVirtualRange({ count: COUNT, offset, size: VIEW, overscan: 5, offsets });
	});

	const list = new VirtualList({ count: COUNT, itemHeight: ROW, overscan: 5 });
	let listOffset = 0;
	bench('VirtualList items for a new scroll offset', () => {
		listOffset = (listOffset + 97) % (COUNT * ROW);
		list.setViewport(listOffset, VIEW);
		void list.items;
	});
});

interface Row {
	id: string;
	name: string;
	size: number;
}

describe('data table at 100,000 rows (one call = one scrolled frame)', () => {
	const data: Row[] = Array.from({ length: COUNT }, (_, i) => ({ id: `r${i}`, name: `file-${i}.txt`, size: i * 13 }));
	const columns: ColumnDef<Row>[] = [
		{ id: 'name', header: 'Name', accessorKey: 'name' },
		{ id: 'size', header: 'Size', accessorKey: 'size', align: 'right' }
	];
	const view = render(DataTable<Row>, {
		props: { data, columns, maxHeight: VIEW, virtualScroll: true, getRowId: (r: Row) => r.id }
	});
	const scroller = view.container.querySelector<HTMLElement>('.data-table')!;
	flushSync();
	let frame = 0;
	let smooth = 0;
	bench(
		'smooth scroll: one row per frame',
		() => {
			smooth = (smooth + 1) % FRAMES;
			scroller.scrollTop = smooth * ROW;
			scroller.dispatchEvent(new Event('scroll'));
			flushSync();
		},
		{ iterations: FRAMES }
	);
	bench(
		'fast scroll: 331px per frame',
		() => {
			frame = (frame + 1) % FRAMES;
			scroller.scrollTop = frame * 331;
			scroller.dispatchEvent(new Event('scroll'));
			flushSync();
			if (scroller.querySelectorAll('.data-table__row').length === 0) throw new Error('no rows drawn');
		},
		{ iterations: FRAMES }
	);
});
