import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import DataTable from './DataTable.svelte';
import { canCreateOption, cellPanelPosition, dateCellText, parseNumberCommit, sanitizeNumberInput, toggleInList } from './cell-editing';
import type { ColumnDef } from './table-model';

afterEach(() => cleanup());

interface Row {
	id: string;
	name: string;
	size: number | null;
	kind?: string;
}

const rows: Row[] = [
	{ id: 'a', name: 'alpha', size: 3, kind: 'x' },
	{ id: 'b', name: 'beta', size: null, kind: 'y' },
	{ id: 'c', name: 'gamma', size: 1, kind: 'x' }
];
const columns: ColumnDef<Row>[] = [
	{ id: 'name', header: 'Name', accessorKey: 'name' },
	{ id: 'size', header: 'Size', accessorKey: 'size', sortable: true, cellType: 'number' },
	{ id: 'kind', header: 'Kind', accessorKey: 'kind' }
];

const names = (c: HTMLElement) => [...c.querySelectorAll('tbody .data-table__row')].map((r) => r.getAttribute('data-row-id'));

describe('cell editing rules', () => {
	it.each([
		['-12.5.3x', '-12.53'],
		['4-2', '42'],
		['abc', '']
	])('sanitizeNumberInput(%j) is %j', (text, out) => expect(sanitizeNumberInput(text)).toBe(out));

	it.each([
		['', null],
		['-', null],
		['2.5', 2.5]
	])('parseNumberCommit(%j) is %j', (text, out) => expect(parseNumberCommit(text)).toBe(out));

	it('formats dates with time on the 12-hour clock and a range arrow', () => {
		const start = new Date(2026, 4, 3, 0, 5).getTime();
		const end = new Date(2026, 4, 9, 13, 30).getTime();
		expect(dateCellText({ start, end, includeTime: true })).toBe('2026/05/03 12:05 AM → 2026/05/09 1:30 PM');
		expect(dateCellText(start)).toBe('2026/05/03');
		expect(dateCellText(null)).toBe('');
	});

	it('offers creation only for new labels and toggles multi-select ids', () => {
		const options = [{ id: '1', label: 'Red' }];
		expect(canCreateOption(options, ' red ', true)).toBe(false);
		expect(canCreateOption(options, 'Blue', true)).toBe(true);
		expect(canCreateOption(options, 'Blue', false)).toBe(false);
		expect(toggleInList(['a', 'b'], 'a')).toEqual(['b']);
		expect(toggleInList(['b'], 'a')).toEqual(['b', 'a']);
	});

	it('flips a cell panel above when too little room is below', () => {
		const vp = { width: 800, height: 600 };
		expect(cellPanelPosition({ left: 10, top: 100, bottom: 120 }, { width: 220, height: 200 }, vp, 260)).toEqual({ left: 10, top: 124 });
		expect(cellPanelPosition({ left: 700, top: 500, bottom: 520 }, { width: 220, height: 200 }, vp, 260)).toEqual({ left: 572, top: 296 });
	});
});

describe('DataTable', () => {
	it('sorts on header clicks and returns to the data order on the third', async () => {
		const view = render(DataTable<Row>, { props: { data: rows, columns, getRowId: (r: Row) => r.id } });
		const header = view.getByText('Size');
		expect(names(view.container)).toEqual(['a', 'b', 'c']);
		await fireEvent.click(header);
		expect(names(view.container)).toEqual(['c', 'a', 'b']);
		await fireEvent.click(header);
		expect(names(view.container)).toEqual(['a', 'c', 'b']);
		await fireEvent.click(header);
		expect(names(view.container)).toEqual(['a', 'b', 'c']);
	});

	it('selects with modifiers on row clicks and calls onRowClick after selecting', async () => {
		const onSelectionChange = vi.fn();
		const onRowClick = vi.fn();
		const view = render(DataTable<Row>, {
			props: { data: rows, columns, selectable: true, getRowId: (r: Row) => r.id, onSelectionChange, onRowClick }
		});
		const [a, , c] = view.container.querySelectorAll('tbody .data-table__row');
		await fireEvent.click(a);
		await fireEvent.click(c, { shiftKey: true });
		expect([...onSelectionChange.mock.lastCall![0]]).toEqual(['a', 'b', 'c']);
		expect(onRowClick).toHaveBeenCalledTimes(2);
		expect(view.container.querySelectorAll('.data-table__row--selected')).toHaveLength(3);
	});

	it('shows "No data" without rows', () => {
		const view = render(DataTable<Row>, { props: { data: [], columns } });
		expect(view.container.querySelector('.data-table__empty')?.textContent).toBe('No data');
	});

	it('groups rows under header rows with the empty group last', () => {
		const data = [...rows, { id: 'd', name: 'delta', size: 2 }];
		const view = render(DataTable<Row>, { props: { data, columns, groupBy: 'kind', getRowId: (r: Row) => r.id } });
		const cells = [...view.container.querySelectorAll('tbody tr')].map((tr) =>
			tr.classList.contains('data-table__group') ? `[${tr.textContent?.trim()}]` : tr.getAttribute('data-row-id')
		);
		expect(cells).toEqual(['[x]', 'a', 'c', '[y]', 'b', '[]', 'd']);
	});

	it('a number cell reports a changed value only', async () => {
		const onCellChange = vi.fn();
		const view = render(DataTable<Row>, { props: { data: rows, columns, onCellChange } });
		const first = view.container.querySelector('[data-cell-type=number] button')!;
		await fireEvent.click(first);
		flushSync();
		const input = view.container.querySelector<HTMLInputElement>('.data-table-cell__input')!;
		await fireEvent.keyDown(input, { key: 'Enter' });
		expect(onCellChange).not.toHaveBeenCalled();
		await fireEvent.click(view.container.querySelector('[data-cell-type=number] button')!);
		flushSync();
		const again = view.container.querySelector<HTMLInputElement>('.data-table-cell__input')!;
		await fireEvent.input(again, { target: { value: '7x' } });
		await fireEvent.keyDown(again, { key: 'Enter' });
		expect(onCellChange).toHaveBeenCalledWith(rows[0], columns[1], 7);
	});

	it.each([
		['https://example.com/a', 'https://example.com/a'],
		['mailto:ann@example.com', 'mailto:ann@example.com'],
		['javascript:alert(1)', null],
		[' JavaScript:alert(1)', null],
		['java\tscript:alert(1)', null],
		['vbscript:msgbox(1)', null]
	])('a url cell holding %j links to %j', (url, href) => {
		const cols: ColumnDef<{ id: string; url: string }>[] = [{ id: 'url', accessorKey: 'url', cellType: 'url' }];
		const view = render(DataTable<{ id: string; url: string }>, { props: { data: [{ id: 'a', url }], columns: cols } });
		expect(view.container.querySelector('[data-cell-type=url] .data-table-cell__text-button')?.textContent).toBe(url);
		expect(view.container.querySelector('[data-cell-type=url] a')?.getAttribute('href') ?? null).toBe(href);
	});

	it('renders only the rows in view plus overscan at 100,000 rows', () => {
		const many = Array.from({ length: 100_000 }, (_, i) => ({ id: `r${i}`, name: `n${i}`, size: i }));
		const view = render(DataTable<Row>, {
			props: { data: many, columns, maxHeight: 360, virtualScroll: true, getRowId: (r: Row) => r.id }
		});
		flushSync();
		const drawn = view.container.querySelectorAll('.data-table__row');
		// 360px at 36px rows: rows 0 to ⌈360 ÷ 36⌉ + 5 overscan.
		expect(drawn).toHaveLength(16);
		expect(drawn[15].getAttribute('data-row-id')).toBe('r15');
		const filler = view.container.querySelector<HTMLElement>('.data-table__virtual > td')!;
		expect(filler.style.height).toBe(`${100_000 * 36}px`);
		// Each drawn row lays itself out, so its cells carry the header's column widths.
		const widths = [...view.container.querySelectorAll<HTMLElement>('col')].slice(0, columns.length).map((c) => c.style.width);
		expect([...drawn[0].querySelectorAll<HTMLElement>('td')].map((c) => c.style.width)).toEqual(widths);
	});
});

describe('select cells', () => {
	interface Tagged {
		id: string;
		tag: string | null;
	}
	const options = [
		{ id: 'o1', label: 'Red', color: '#ef4444' },
		{ id: 'o2', label: 'Blue', color: '#3b82f6' }
	];

	function setup(extra: Record<string, unknown> = {}) {
		const onCellChange = vi.fn();
		const cellConfig = { options, onCreate: vi.fn((label: string, color: string) => ({ id: 'new', label, color })), ...extra };
		const cols: ColumnDef<Tagged>[] = [{ id: 'tag', accessorKey: 'tag', cellType: 'select', cellConfig }];
		const view = render(DataTable<Tagged>, { props: { data: [{ id: 'a', tag: 'o1' }], columns: cols, onCellChange } });
		return { view, onCellChange, cellConfig };
	}

	async function openPanel(view: { container: HTMLElement }) {
		await fireEvent.click(view.container.querySelector('.data-table-cell__pills')!);
		flushSync();
		return document.querySelector<HTMLElement>('.data-table-cell__panel')!;
	}

	it('shows the chosen option as a pill and reports a new choice, then closes', async () => {
		const { view, onCellChange } = setup();
		expect(view.container.querySelector('.data-table-cell__pill')?.textContent).toBe('Red');
		const panel = await openPanel(view);
		await fireEvent.click(panel.querySelectorAll('.data-table-cell__option')[1]);
		expect(onCellChange).toHaveBeenLastCalledWith({ id: 'a', tag: 'o1' }, expect.anything(), 'o2');
		flushSync();
		expect(document.querySelector('.data-table-cell__panel')).toBeNull();
	});

	it('Enter creates a new option with one of the nine colours and selects it', async () => {
		const { view, onCellChange, cellConfig } = setup();
		const panel = await openPanel(view);
		const search = panel.querySelector<HTMLInputElement>('.data-table-cell__search')!;
		await fireEvent.input(search, { target: { value: ' Green ' } });
		expect(panel.textContent).toContain('Create "Green"');
		await fireEvent.keyDown(search, { key: 'Enter' });
		await Promise.resolve();
		expect(cellConfig.onCreate).toHaveBeenCalledWith('Green', expect.stringMatching(/^#[0-9a-f]{6}$/));
		expect(onCellChange).toHaveBeenLastCalledWith(expect.anything(), expect.anything(), 'new');
	});

	it('deleting the chosen option first reports no value; Escape leaves editing before closing', async () => {
		const onDelete = vi.fn();
		const { view, onCellChange } = setup({ onUpdate: vi.fn(), onDelete });
		const panel = await openPanel(view);
		await fireEvent.click(panel.querySelector('[aria-label="Edit option"]')!);
		flushSync();
		await fireEvent.keyDown(panel, { key: 'Escape' });
		flushSync();
		expect(document.querySelector('.data-table-cell__panel')).not.toBeNull();
		expect(document.querySelector('.data-table-cell__edit-row')).toBeNull();
		await fireEvent.click(panel.querySelector('[aria-label="Edit option"]')!);
		flushSync();
		await fireEvent.click(document.querySelector('[aria-label="Delete option"]')!);
		expect(onCellChange).toHaveBeenLastCalledWith(expect.anything(), expect.anything(), null);
		expect(onDelete).toHaveBeenCalledWith(options[0]);
		expect(onCellChange.mock.invocationCallOrder[0]).toBeLessThan(onDelete.mock.invocationCallOrder[0]);
	});
});
