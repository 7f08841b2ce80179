import { cleanup, fireEvent } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { getDndManager } from 'brenmoor-ui';
import { makeFileEntry, type FileEntry } from '../../file-entry';
import { entry, menuKeys, menuRow, openColumnMenu, paneWith, renderDetails as render, settle, stubResizeObserver } from './details-test-support';

stubResizeObserver();

const mountedNames = (container: HTMLElement) =>
	[...container.querySelectorAll('[role="row"][data-path]')].map((r) => r.querySelector('.details__name-text')?.textContent);

afterEach(() => {
	vi.useRealTimers();
	cleanup();
	document.body.innerHTML = '';
});


describe('Details view', () => {
	it('mounts only the rows in view of a 100,000-entry folder', async () => {
		const explorer = await paneWith(Array.from({ length: 100_000 }, (_, i) => entry(i)));
		const { container } = render(explorer);
		await tick();
		const rows = container.querySelectorAll('[role="row"][data-path]');
		expect(rows.length).toBeGreaterThan(0);
		expect(rows.length).toBeLessThan(50);
		expect((container.querySelector('.details__body') as HTMLElement).style.height).toBe(`${100_000 * 42}px`);
	}, 30_000);

	it('keeps the selection on a selected name, where a slow second click renames; clicks elsewhere in the row narrow, toggle and deselect', async () => {
		vi.useFakeTimers({ toFake: ['Date'] });
		let now = 1_000_000;
		vi.setSystemTime(now);
		const explorer = await paneWith([entry(1), entry(2)]);
		const { container } = render(explorer);
		await tick();
		const vm = explorer.viewManager;
		const cell = (i: number, column: string) =>
			container.querySelector(`[role="row"][data-path="${entry(i).path}"] ${column === 'name' ? '.details__name-text' : `[data-column-id="${column}"]`}`) as HTMLElement;
		const clickAt = async (after: number, target: HTMLElement, init: MouseEventInit = {}) => {
			now += after;
			vi.setSystemTime(now);
			await fireEvent.click(target, init);
			await settle();
		};
		const renameInput = () => container.querySelector('.details__rename');

		// On the name of a selected row the selection stays; a double-click only records its time.
		await clickAt(0, cell(2, 'size'));
		expect(vm.selectedPaths).toEqual([entry(2).path]);
		await clickAt(200, cell(2, 'name'));
		await fireEvent.dblClick(cell(2, 'name'));
		await clickAt(100, cell(2, 'name'));
		expect(vm.selectedPaths).toEqual([entry(2).path]);
		expect(renameInput()).toBeNull();

		// Past the rename window the click only records its time; the next slow one renames.
		await clickAt(1001, cell(2, 'name'));
		expect(renameInput()).toBeNull();
		await clickAt(500, cell(2, 'name'));
		expect(renameInput()).not.toBeNull();
		await fireEvent.keyDown(renameInput()!, { key: 'Escape' });
		await settle();
		expect(renameInput()).toBeNull();

		// Ctrl on a selected name keeps it; elsewhere in the row Ctrl toggles and a plain click narrows.
		await clickAt(100, cell(1, 'size'), { ctrlKey: true });
		expect(vm.selectedPaths).toEqual([entry(2).path, entry(1).path]);
		await clickAt(100, cell(1, 'name'), { ctrlKey: true });
		expect(vm.selectedPaths).toEqual([entry(2).path, entry(1).path]);
		await clickAt(100, cell(1, 'size'), { ctrlKey: true });
		expect(vm.selectedPaths).toEqual([entry(2).path]);
		await clickAt(100, cell(1, 'size'), { ctrlKey: true });
		await clickAt(100, cell(2, 'modified'));
		expect(vm.selectedPaths).toEqual([entry(2).path]);
		// A plain click on the only selected row, off its name, deselects it.
		await clickAt(100, cell(2, 'size'));
		expect(vm.selectedPaths).toEqual([]);
	}, 15_000);

	it('a double click begun by a slow click on the selected name opens the file; one begun in the rename field stays there', async () => {
		vi.useFakeTimers({ toFake: ['Date'] });
		let now = 1_000_000;
		vi.setSystemTime(now);
		const explorer = await paneWith([entry(1), entry(2)]);
		const opened = vi.spyOn(explorer, 'activateEntry').mockResolvedValue();
		const { container } = render(explorer);
		await tick();
		const name = () => container.querySelector(`[role="row"][data-path="${entry(2).path}"] .details__name-text`) as HTMLElement;
		const renameInput = () => container.querySelector<HTMLInputElement>('.details__rename');
		const press = async (target: HTMLElement, detail: number) => {
			await fireEvent.mouseDown(target, { detail });
			await fireEvent.click(target, { detail });
		};
		const slowClickRenames = async () => {
			now += 600;
			vi.setSystemTime(now);
			await press(name(), 1);
			await settle();
			expect(renameInput()).not.toBeNull();
		};

		await press(name(), 1);
		await settle();
		// The first click of the double click starts renaming; its second click lands in the field.
		await slowClickRenames();
		await press(renameInput()!, 2);
		await fireEvent.dblClick(renameInput()!, { detail: 2 });
		await settle();
		expect(renameInput()).toBeNull();
		expect(opened).toHaveBeenCalledTimes(1);
		expect(opened.mock.calls[0][0].path).toBe(entry(2).path);

		// Both clicks in the field: a word is selected there and the file is not opened.
		await slowClickRenames();
		await press(renameInput()!, 1);
		await press(renameInput()!, 2);
		await fireEvent.dblClick(renameInput()!, { detail: 2 });
		await settle();
		expect(renameInput()).not.toBeNull();
		expect(opened).toHaveBeenCalledTimes(1);
	}, 15_000);

	it('sorts on ctrl-click and opens the column menu on a plain click', async () => {
		const explorer = await paneWith([entry(3), entry(1), entry(2)]);
		const { container, getByRole, queryByRole } = render(explorer);
		await tick();
		// A click before the menu's code is in opens its menu once the code is.
		await openColumnMenu(container, 'size');
		expect(getByRole('menu', { name: 'Size column' })).toBeTruthy();
		expect(menuKeys()).toEqual(['sort-asc', 'sort-desc', 'wrap', 'freeze', 'hide']);
		expect(explorer.viewManager.sortMode).toBe('name');
		await fireEvent.click(getByRole('menuitem', { name: 'Hide' }));
		await settle();
		expect(queryByRole('menu')).toBeNull();
		expect(explorer.columns.visibleColumns.map((c) => c.id)).not.toContain('size');

		explorer.columns.setColumnVisible('size', true);
		await tick();
		const again = container.querySelector('[role="columnheader"][data-column-id="size"]') as HTMLElement;
		await fireEvent.click(again, { ctrlKey: true });
		await settle();
		expect(queryByRole('menu')).toBeNull();
		const bySize = [entry(3), entry(1), entry(2)].sort((a, b) => a.size - b.size).map((e) => e.name);
		expect(explorer.viewManager.displayOrderFiles.map((f) => f.name)).toEqual(bySize);
		expect(mountedNames(container)[0]).toBe(bySize[0]);
		expect(again.getAttribute('aria-sort')).toBe('ascending');
		expect(again.classList).toContain('details__header-cell--sorted');

		await fireEvent.contextMenu(again);
		await settle();
		await fireEvent.click(getByRole('menuitem', { name: 'Sort Descending' }));
		await settle();
		expect(explorer.viewManager.displayOrderFiles.map((f) => f.name)).toEqual([...bySize].reverse());
		expect(again.getAttribute('aria-sort')).toBe('descending');
	}, 15_000);

	it('draws a new order in the rows already drawn, and a row being renamed keeps its element and field', async () => {
		// By name from z: f, e, d…; by size from the largest: e first.
		const files = ['a', 'b', 'c', 'd', 'e', 'f'].map((n, i) => makeFileEntry(`${n}.txt`, `/big/${n}.txt`, { size: n === 'e' ? 900 : i }));
		const explorer = await paneWith(files);
		const { container } = render(explorer);
		await settle();
		const rows = () => [...container.querySelectorAll<HTMLElement>('[role="row"][data-path]')];
		const before = rows();
		expect(before.length).toBeGreaterThan(1);
		const vm = explorer.viewManager;
		vm.sort.criteria = [{ property: 'name', order: 'desc' }];
		await settle();
		const shown = vm.displayOrderFiles.slice(0, before.length).map((f) => f.path);
		expect(rows().map((r) => r.dataset.path).sort()).toEqual([...shown].sort());
		expect(rows().every((r) => before.includes(r)), 'the same row elements').toBe(true);
		expect(mountedNames(container)).toEqual(vm.displayOrderFiles.filter((f) => shown.includes(f.path)).map((f) => f.name));

		// A row that stays drawn through the next order keeps its element, and the rename field in it.
		const staying = vm.displayOrderFiles[1];
		expect(staying.name).toBe('e.txt');
		vm.edit.start(staying.path, 'name');
		await settle();
		const row = container.querySelector(`[role="row"][data-path="${staying.path}"]`);
		const field = row?.querySelector('.details__rename');
		expect(field).toBeTruthy();
		vm.sort.criteria = [{ property: 'size', order: 'desc' }];
		await settle();
		expect(rows()[0]?.dataset.path ?? '', 'the renamed row is drawn first').toBe(staying.path);
		const moved = container.querySelector(`[role="row"][data-path="${staying.path}"]`);
		expect(moved).toBe(row);
		expect(moved?.querySelector('.details__rename')).toBe(field);
	}, 15_000);

	it('resizes a column by its handle, never below the minimum, and swallows the click after release', async () => {
		const explorer = await paneWith([entry(1)]);
		const { container, queryByRole } = render(explorer);
		await tick();
		const size = () => explorer.columns.visibleColumns.find((c) => c.id === 'size')!;
		const { width: start, definition } = size();
		const handle = container.querySelector('[data-resize-handle="size"]') as HTMLElement;

		await fireEvent.pointerDown(handle, { clientX: 500 });
		await fireEvent.pointerMove(window, { clientX: 530 });
		expect(size().width).toBe(start + 30);
		await fireEvent.pointerMove(window, { clientX: 500 - start - 100 });
		expect(size().width).toBe(definition.minWidth);
		await fireEvent.pointerUp(window);
		await fireEvent.click(container.querySelector('[role="columnheader"][data-column-id="size"]')!);
		expect(queryByRole('menu')).toBeNull();
		await fireEvent.pointerMove(window, { clientX: 900 });
		expect(size().width).toBe(definition.minWidth);
	});

	it('offers freeze, wrap and hide by column and makes frozen cells sticky', async () => {
		const explorer = await paneWith([entry(1)]);
		const { container, getByRole } = render(explorer);
		await tick();
		const header = (id: string) => openColumnMenu(container, id);
		const disabled = (name: string) => getByRole('menuitem', { name }).getAttribute('aria-disabled') === 'true';

		await header('name');
		expect(disabled('Hide')).toBe(true);
		expect(disabled('Sort Ascending')).toBe(false);
		await fireEvent.keyDown(window, { key: 'Escape' });
		await settle();

		await header('size');
		expect(disabled('Hide')).toBe(false);
		await fireEvent.click(getByRole('menuitem', { name: 'Freeze Column' }));
		await settle();
		const frozen = explorer.columns.visibleColumns.filter((c) => c.frozen).map((c) => c.id);
		expect(frozen).toContain('size');
		const cell = container.querySelector('[role="gridcell"][data-column-id="size"]') as HTMLElement;
		expect(cell.style.position).toBe('sticky');

		await header('size');
		await fireEvent.click(getByRole('menuitemcheckbox', { name: 'Wrap column' }));
		await settle();
		expect(explorer.columns.visibleColumns.find((c) => c.id === 'size')?.wrap).toBe(true);
		await header('size');
		expect(getByRole('menuitemcheckbox', { name: /Wrap column/ }).getAttribute('aria-checked')).toBe('true');
		await fireEvent.click(getByRole('menuitem', { name: 'Unfreeze Column' }));
		await settle();
		expect(explorer.columns.visibleColumns.find((c) => c.id === 'size')?.frozen).toBeFalsy();
	});

	it('moves a header dropped in the pane\'s column list to its new visible position', async () => {
		const explorer = await paneWith([entry(1)]);
		const { container } = render(explorer);
		await tick();
		const before = explorer.columns.visibleColumns.map((c) => c.id);
		const list = getDndManager().getListConfig(`details-columns-${explorer.id}`);
		expect(container.querySelector(`[data-dnd-list="details-columns-${explorer.id}"]`)).not.toBeNull();
		list!.onReorder!(1, 2);
		await tick();
		const after = [before[0], before[2], before[1], ...before.slice(3)];
		expect(explorer.columns.visibleColumns.map((c) => c.id)).toEqual(after);
		const headers = [...container.querySelectorAll('[role="columnheader"]')].map((h) => (h as HTMLElement).dataset.columnId);
		expect(headers).toEqual(after);
	});

	describe('grouped rows', () => {
		const named = (name: string): FileEntry => ({ ...entry(0), name, path: `/big/${name}` });
		const files = ['a.txt', 'b.txt', 'c.png', 'd.png', 'e.png'].map(named);

		async function grouped() {
			const explorer = await paneWith(files);
			explorer.viewManager.group.groupBy = 'extension';
			const view = render(explorer);
			await tick();
			return { explorer, ...view };
		}

		it.each([
			{ selected: ['/big/c.png'], cleared: true },
			{ selected: ['/big/c.png', '/big/d.png'], cleared: false },
			{ selected: ['/big/a.txt'], cleared: false }
		])('collapsing the png group with $selected selected clears it: $cleared', async ({ selected, cleared }) => {
			const { explorer, container } = await grouped();
			const vm = explorer.viewManager;
			vm.selectedPaths = selected;
			const header = container.querySelector('[data-group-id="png"]') as HTMLElement;
			expect(header.textContent).toContain('.png');
			expect(header.textContent).toContain('3');
			await fireEvent.click(header);
			expect(vm.group.isCollapsed('png')).toBe(true);
			expect(container.querySelector('[data-group-id="png"]')?.getAttribute('aria-expanded')).toBe('false');
			expect(vm.selectedPaths).toEqual(cleared ? [] : selected);
			expect(container.querySelector('[data-path="/big/c.png"]')).toBeNull();

			await fireEvent.click(container.querySelector('[data-group-id="png"]')!);
			expect(vm.group.isCollapsed('png')).toBe(false);
			expect(container.querySelector('[data-path="/big/c.png"]')).not.toBeNull();
		});

		it('pins the group header once scrolled past its offset, and not at it', async () => {
			const { container } = await grouped();
			const scroller = container.querySelector('[role="grid"]') as HTMLElement;
			const scrollTo = async (y: number) => {
				scroller.scrollTop = y;
				await fireEvent.scroll(scroller);
			};
			const pinned = () => container.querySelector('.details__group--pinned') as HTMLElement | null;
			await scrollTo(0);
			expect(pinned()).toBeNull();
			// The png group comes first: header 32 + 3 rows of 42, then the txt header with its gap.
			await scrollTo(32 + 3 * 42);
			expect(pinned()).toBeNull();
			await scrollTo(32 + 3 * 42 + 10);
			expect(pinned()?.dataset.groupId).toBe('txt');
			expect(container.querySelectorAll('[data-group-id="txt"]')).toHaveLength(1);
		});
	});

	describe('calculation row', () => {
		async function withRow() {
			const explorer = await paneWith([entry(1), entry(2), entry(3)]);
			explorer.columns.setCalculationRowVisible(true);
			const view = render(explorer);
			await vi.waitFor(() => expect(view.container.querySelector('.details-calc')).not.toBeNull());
			const button = (id: string) => view.container.querySelector(`.details-calc [data-column-id="${id}"] button`) as HTMLElement;
			const open = async (id: string) => {
				await fireEvent.click(button(id));
				await settle();
			};
			return { explorer, button, open, ...view };
		}

		it('lists None then only the categories with kinds the column allows', async () => {
			const { button, open } = await withRow();
			expect(button('name').textContent?.trim()).toBe('Calculate');
			expect(button('name').title).toBe('Name');
			await open('name');
			expect(button('name').getAttribute('aria-expanded')).toBe('true');
			expect(menuKeys()).toEqual(['calc-name-none', 'calc-name-Count']);
			expect(menuRow('calc-name-none').querySelector('.qrx-menu-row__tick')).not.toBeNull();
			await fireEvent.click(menuRow('calc-name-Count'));
			await settle();
			expect(menuKeys(1)).toEqual(['calc-name-count', 'calc-name-count-files', 'calc-name-count-folders']);
			await fireEvent.keyDown(window, { key: 'Escape' });
			await settle();

			await open('modified');
			expect(menuKeys()).toEqual(['calc-modified-none', 'calc-modified-Count', 'calc-modified-Date']);
		});

		it('shows a chosen calculation\'s ready result and "-" for an empty one', async () => {
			const { explorer, button, open } = await withRow();
			await open('name');
			await fireEvent.click(menuRow('calc-name-Count'));
			await settle();
			await fireEvent.click(menuRow('calc-name-count-folders'));
			await settle();
			expect(document.querySelector('[role="menu"]')).toBeNull();
			expect(explorer.columns.visibleColumns.find((c) => c.id === 'name')?.calculation).toBe('count-folders');
			await tick();
			expect(button('name').textContent?.trim()).toBe('0');

			await open('name');
			await fireEvent.click(menuRow('calc-name-Count'));
			await settle();
			expect(menuRow('calc-name-count-folders').querySelector('.qrx-menu-row__tick')).not.toBeNull();
			await fireEvent.keyDown(window, { key: 'Escape' });
			await settle();

			explorer.columns.setColumnCalculation('name', 'count-files');
			await tick();
			expect(button('name').textContent?.trim()).toBe('3');

			explorer.columns.setColumnCalculation('modified', 'earliest');
			await tick();
			expect(button('modified').textContent?.trim()).toBe('-');
		});

		it('reads "Calculate" for a stored kind the column does not allow', async () => {
			const { explorer, button } = await withRow();
			explorer.columns.setColumnCalculation('name', 'sum');
			await tick();
			expect(button('name').textContent?.trim()).toBe('Calculate');
		});
	});
});
