import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { TooltipOverlay, getTooltipManager } from 'brenmoor-ui';
import type { FileEntry } from '../../file-entry';
import type { ActiveSavedView, ExplorerPane } from '../../pane/explorer-pane.svelte';
import { formatDateRawValue } from '$lib/workspace/formatting/date-display';
import { DETAILS_PLUGIN_ID } from './details-settings';
import { entry, menuKeys, menuRow, openColumnMenu, paneWith, renderDetails, settle, stubResizeObserver } from './details-test-support';

stubResizeObserver();

// jsdom lays nothing out: give the scroller room for a few rows.
beforeAll(() => {
	Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 400 });
});
afterAll(() => {
	delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight;
});

afterEach(() => {
	cleanup();
	vi.useRealTimers();
	getTooltipManager().hideImmediately();
	document.body.innerHTML = '';
});

const MODIFIED = Date.UTC(2024, 2, 7, 15, 30);
const dated = (i: number): FileEntry => ({ ...entry(i), modified: MODIFIED });

/** Gives the pane an active saved view whose overrides the test can change. */
function withSavedView(explorer: ExplorerPane, initial: Partial<ActiveSavedView> = {}) {
	const holder = $state<{ view: ActiveSavedView }>({ view: { id: 'v1', ...initial } });
	explorer.activeSavedView = () => holder.view;
	explorer.setDisplayAsOverride = async (columnId, formatId) => {
		holder.view = { ...holder.view, displayAsOverrides: { ...holder.view.displayAsOverrides, [columnId]: formatId } };
	};
	explorer.clearDisplayAsOverride = async (columnId) => {
		const next = { ...holder.view.displayAsOverrides };
		delete next[columnId];
		holder.view = { ...holder.view, displayAsOverrides: next };
	};
	return holder;
}

const modifiedCell = (container: HTMLElement) =>
	container.querySelector('[role="gridcell"][data-column-id="modified"]')?.textContent?.trim();

const openHeaderMenu = openColumnMenu;

describe('Display as', () => {
	it('is offered only with an active saved view', async () => {
		const explorer = await paneWith([dated(1)]);
		const { container } = renderDetails(explorer);
		await tick();
		await openHeaderMenu(container, 'modified');
		expect(menuKeys()[0]).toBe('sort-asc');
	});

	it('sets and clears the saved view\'s format for the column, changing the cell text', async () => {
		const explorer = await paneWith([dated(1)]);
		const holder = withSavedView(explorer);
		const { container } = renderDetails(explorer);
		await tick();
		expect(modifiedCell(container)).toBe(formatDateRawValue(MODIFIED, 'date-medium', { includeTime: true }));

		await openHeaderMenu(container, 'modified');
		expect(menuKeys().slice(0, 2)).toEqual(['display-as', 'sort-asc']);
		await fireEvent.click(menuRow('display-as'));
		await settle();
		expect(menuKeys(1)[0]).toBe('display-as-default');
		expect(menuRow('display-as-default').textContent).toContain('Default');
		expect(menuRow('display-as-default').querySelector('.qrx-menu-row__tick')).not.toBeNull();
		await fireEvent.click(menuRow('display-as-date-iso'));
		await settle();
		expect(holder.view.displayAsOverrides).toEqual({ modified: 'date-iso' });
		expect(modifiedCell(container)).toBe(formatDateRawValue(MODIFIED, 'date-iso'));

		await openHeaderMenu(container, 'modified');
		await fireEvent.click(menuRow('display-as'));
		await settle();
		expect(menuRow('display-as-date-iso').querySelector('.qrx-menu-row__tick')).not.toBeNull();
		expect(menuRow('display-as-default').querySelector('.qrx-menu-row__tick')).toBeNull();
		await fireEvent.click(menuRow('display-as-default'));
		await settle();
		expect(holder.view.displayAsOverrides).toEqual({});
		expect(modifiedCell(container)).toBe(formatDateRawValue(MODIFIED, 'date-medium', { includeTime: true }));
	});

	it('falls back to the preference\'s format for the field without an override', async () => {
		const explorer = await paneWith([dated(1)], { metadataDisplayAs: { get: () => ({ modified: 'date-ymd' }), set: async () => {} } });
		const { container } = renderDetails(explorer);
		await tick();
		expect(modifiedCell(container)).toBe(formatDateRawValue(MODIFIED, 'date-ymd', { includeTime: true }));
	});
});

describe('row chrome settings', () => {
	const rowClasses = (container: HTMLElement) =>
		[...container.querySelectorAll<HTMLElement>('.details__row')].map((r) => ({
			alt: r.classList.contains('details__row--alt'),
			bordered: r.classList.contains('details__row--bordered')
		}));

	it('follows the stored settings, and the saved view\'s overrides over them', async () => {
		const stored = $state<Record<string, unknown>>({});
		const explorer = await paneWith([entry(1), entry(2), entry(3)], { pluginSettings: (id) => (id === DETAILS_PLUGIN_ID ? stored : undefined) });
		const saved = withSavedView(explorer);
		const { container } = renderDetails(explorer);
		await tick();
		const root = container.querySelector('.details') as HTMLElement;
		expect(rowClasses(container)).toEqual([
			{ alt: false, bordered: false },
			{ alt: true, bordered: false },
			{ alt: false, bordered: false }
		]);
		expect(root.classList).not.toContain('details--column-borders');

		stored.alternateRowBackground = false;
		stored.showRowBorders = true;
		stored.showColumnBorders = true;
		await tick();
		expect(rowClasses(container).every((r) => !r.alt && r.bordered)).toBe(true);
		expect(root.classList).toContain('details--column-borders');

		saved.view = { id: 'v1', viewOptionOverrides: { [DETAILS_PLUGIN_ID]: { alternateRowBackground: true, showRowBorders: false } } };
		explorer.viewManager.selectedPaths = [entry(2).path];
		await tick();
		// The selected second row shows the selection instead of the stripe.
		expect(rowClasses(container)).toEqual([
			{ alt: false, bordered: false },
			{ alt: false, bordered: false },
			{ alt: false, bordered: false }
		]);
		expect(container.querySelector('.details__row--selected')?.classList).toContain('details__row--round-top');
	});

	it('tints coloured groups and gives each group\'s first row a top border when grouped', async () => {
		const explorer = await paneWith(['a.txt', 'b.txt', 'c.png'].map((name) => ({ ...entry(0), name, path: `/big/${name}` })), {
			pluginSettings: () => ({ showColoredGroupBackgrounds: true, showRowBorders: true })
		});
		explorer.viewManager.group.groupBy = 'extension';
		const { container } = renderDetails(explorer);
		await tick();
		const first = [...container.querySelectorAll('.details__row')].map((r) => r.classList.contains('details__row--group-first'));
		expect(first).toEqual([true, true, false]);
		// Extension groups carry no colour: nothing is tinted.
		expect(container.querySelector('.details__row--tinted, .details__group--tinted')).toBeNull();
	});
});

describe('header tooltip', () => {
	it('explains the click, the sort gesture and the column\'s source', async () => {
		const explorer = await paneWith([entry(1)]);
		const { container } = renderDetails(explorer);
		render(TooltipOverlay);
		await tick();
		vi.useFakeTimers();
		await fireEvent.pointerEnter(container.querySelector('[role="columnheader"][data-column-id="size"]')!);
		vi.advanceTimersByTime(500);
		await tick();
		const tip = document.querySelector('.details-tip');
		expect(tip?.textContent?.replace(/\s+/g, ' ').trim()).toBe('Click for options Ctrl Click to sort');
	});
});

describe('cells', () => {
	const cellsOf = (container: HTMLElement, path: string) =>
		Object.fromEntries(
			[...container.querySelectorAll(`[data-path="${path}"] [role="gridcell"]`)].map((c) => [(c as HTMLElement).dataset.columnId, c as HTMLElement])
		);

	it('show folders as "Directory" without a date, sizes with their unit apart, names per the extension preference', async () => {
		const folder: FileEntry = { ...entry(0), name: 'photos', path: '/big/photos', is_dir: true, is_file: false, modified: MODIFIED };
		const file: FileEntry = { ...entry(0), name: 'notes.txt', path: '/big/notes.txt', size: 1536, modified: null, created: MODIFIED };
		const explorer = await paneWith([folder, file], { preferences: () => ({ show_file_extensions: false }) });
		const { container } = renderDetails(explorer);
		await tick();
		const dir = cellsOf(container, folder.path);
		expect(dir.size.textContent?.trim()).toBe('Directory');
		expect(dir.modified.textContent?.trim()).toBe('');
		const txt = cellsOf(container, file.path);
		expect(txt.size.querySelector('strong')?.textContent).toBe('1.5');
		expect(txt.size.querySelector('[title]')?.getAttribute('title')).toBe('1.5 KB');
		// Without a modification time the creation time stands in.
		expect(txt.modified.textContent?.trim()).toBe(formatDateRawValue(MODIFIED, 'date-medium', { includeTime: true }));
		const name = txt.name.querySelector('.details__name-text') as HTMLElement;
		expect([name.textContent, name.title]).toEqual(['notes', 'notes.txt']);
	});
});

describe('body and rename', () => {
	it('a click on empty space clears the selection; a click on a row does not', async () => {
		const explorer = await paneWith([entry(1), entry(2)]);
		const { container } = renderDetails(explorer);
		await tick();
		await fireEvent.click(container.querySelector(`[data-path="${entry(1).path}"] [role="gridcell"]`)!);
		expect(explorer.viewManager.selectedPaths).toEqual([entry(1).path]);
		await fireEvent.click(container.querySelector('.details__body')!);
		expect(explorer.viewManager.selectedPaths).toEqual([]);
	});

	it.each([
		{ kind: 'a file', item: { ...entry(0), name: 'report.final.pdf', path: '/big/report.final.pdf' }, selected: 'report.final' },
		{ kind: 'a folder', item: { ...entry(0), name: 'v1.2', path: '/big/v1.2', is_dir: true, is_file: false }, selected: 'v1.2' }
	])('renaming $kind selects "$selected"', async ({ item, selected }) => {
		const explorer = await paneWith([item]);
		const { container } = renderDetails(explorer);
		await tick();
		// A slow second click on the name starts the edit.
		const name = container.querySelector(`[data-path="${item.path}"] .details__name-text`)!;
		const now = vi.spyOn(Date, 'now').mockReturnValue(10_000);
		await fireEvent.click(name);
		now.mockReturnValue(10_700);
		await fireEvent.click(name);
		now.mockRestore();
		await tick();
		await new Promise((resolve) => requestAnimationFrame(resolve));
		const input = container.querySelector('.details__rename') as HTMLInputElement;
		expect(input.value.slice(input.selectionStart!, input.selectionEnd!)).toBe(selected);
	});
});

describe('inline edits', () => {
	it('end on a press outside the editing cell, but not inside a floating editor or on the cell itself', async () => {
		const explorer = await paneWith([entry(1), entry(2)]);
		const { container } = renderDetails(explorer);
		await tick();
		const vm = explorer.viewManager;
		const cell = container.querySelector(`[data-path="${entry(1).path}"] [data-column-id="type"]`) as HTMLElement;
		vm.startEdit(entry(1).path, 'type');
		await fireEvent.pointerDown(cell);
		const floating = document.body.appendChild(Object.assign(document.createElement('div'), { className: 'workspace-editor-floating' }));
		await fireEvent.pointerDown(floating);
		expect(vm.editingCell).not.toBeNull();
		await fireEvent.pointerDown(container.querySelector(`[data-path="${entry(2).path}"] [data-column-id="type"]`)!);
		expect(vm.editingCell).toBeNull();
	});

	it('commit the name editor on leaving it, and end unsaved when its row leaves the listing', async () => {
		const listed = [entry(1), entry(2)];
		const renames: unknown[] = [];
		let generation = 1;
		const explorer = await paneWith(listed, {
			bridge: {
				invoke: async <T,>(name: string, args: Record<string, unknown> = {}) => {
					if (name === 'rename_path_cmd') renames.push(args);
					if (name === 'rename_path_cmd') return `/big/${args.newName}` as T;
					return (name === 'open_directory_cmd'
						? { path: args.path, entries: [...listed], revision: { filesystemGeneration: generation++ }, folderUnavailable: false }
						: null) as T;
				},
				listen: async () => () => {},
				toastError: () => {}
			}
		});
		const { container } = renderDetails(explorer);
		await tick();
		const vm = explorer.viewManager;
		const editor = () => container.querySelector('.details__rename') as HTMLInputElement | null;

		vm.startEdit(entry(1).path, 'name');
		await settle();
		editor()!.value = 'renamed.txt';
		// The focus leaves the field.
		editor()!.focus();
		editor()!.blur();
		await settle();
		expect(renames).toEqual([{ path: entry(1).path, newName: 'renamed.txt' }]);
		expect(vm.editingCell).toBeNull();

		vm.startEdit(entry(2).path, 'name');
		await settle();
		expect(editor()).not.toBeNull();
		listed.splice(1, 1);
		await explorer.refresh();
		await settle();
		expect([vm.editingCell, editor()]).toEqual([null, null]);
		expect(renames).toHaveLength(1);
	});
});
