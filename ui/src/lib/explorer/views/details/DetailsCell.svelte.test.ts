import { cleanup, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CellMap } from '$lib/workspace/interface/cell-map.svelte';
import type { WorkspaceValueCellState } from '$lib/workspace/model/workspace-types';
import type { ColumnState } from '../../view-model/column-service.svelte';
import type { PropertyDef, PropertyValue } from '../../view-model/workspace-fields';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import { entry, paneWith, stubResizeObserver } from './details-test-support';
import DetailsCell, { preloadPropertyCells } from './DetailsCell.svelte';

stubResizeObserver();

const DONE: PropertyDef = { id: 'done', name: 'done', displayName: 'Done', type: 'boolean' } as PropertyDef;

/** The real pane, its Workspace replaced by one whose cells' states the test sets. */
async function paneWithCells(first: WorkspaceValueCellState = { status: 'unknown' }, property: PropertyDef = DONE) {
	const file = entry(1);
	const pane = await paneWith([file]);
	const states = new CellMap<WorkspaceValueCellState>();
	const workspace = {
		isInWorkspace: true,
		properties: [property],
		getProperty: (id: string) => (id === property.id ? property : undefined),
		fileIdForPath: (path: string) => path,
		getPropertyValueStateByFileId: (fileId: string) => states.get(fileId) ?? { status: 'unknown' },
		getPropertyValueByFileId: (fileId: string) => {
			const s = states.get(fileId);
			return s?.status === 'ready' ? ((s as { value: PropertyValue | null }).value ?? undefined) : undefined;
		},
		getPropertyValue: () => undefined
	};
	// Methods run on the pane itself, so its private fields hold.
	const explorer = new Proxy(pane, {
		get: (target, key) => {
			if (key === 'workspace') return () => workspace;
			const v = Reflect.get(target, key, target);
			return typeof v === 'function' ? v.bind(target) : v;
		}
	}) as ExplorerPane;
	const column = { id: `prop_${property.id}`, definition: { id: `prop_${property.id}`, label: property.displayName, property } } as unknown as ColumnState;
	const set = (state: WorkspaceValueCellState) => {
		states.set(file.path, state);
		flushSync();
	};
	states.set(file.path, first);
	const view = render(DetailsCell, {
		props: { explorer, file, column, cellContext: { formatDate: (ms: number) => `on ${ms}` }, formatDate: (ms: number) => `on ${ms}`, nameMediaWidth: 0, cloudRoots: [] as never }
	});
	return { set, session: pane.viewManager.edit, ...view };
}

afterEach(() => cleanup());

describe('a property cell in Details', () => {
	it('draws its editor once, with its value, and keeps it when the value is asked for again', async () => {
		// The editors' code is in: what holds the cell back is its value alone.
		preloadPropertyCells();
		await import('$lib/workspace/interface/values/PropertyValueCell.svelte');
		await new Promise((r) => setTimeout(r, 0));
		// Its value asked for before the row is drawn, as the view asks.
		const { container, set } = await paneWithCells({ status: 'loading' });
		flushSync();
		expect(container.querySelector('.value-cell__fill')).toBeNull();

		set({ status: 'ready', value: { valueBoolean: true } } as WorkspaceValueCellState);
		await vi.waitFor(() => expect(container.querySelector('.value-cell__fill [role="checkbox"]')?.getAttribute('aria-checked')).toBe('true'));
		const editor = container.querySelector('.value-cell__fill');

		set({ status: 'loading' });
		expect(container.querySelector('.value-cell__fill')).toBe(editor);
	});

	it('draws its editor at once for a cell nobody asked for', async () => {
		const { container } = await paneWithCells();
		await vi.waitFor(() => expect(container.querySelector('.value-cell__fill')).not.toBeNull());
	});
});

describe('a text or number cell in Details nobody has edited yet', () => {
	const TITLE: PropertyDef = { id: 'title', name: 'title', displayName: 'Title', type: 'text' } as PropertyDef;
	const COST: PropertyDef = { id: 'cost', name: 'cost', displayName: 'Cost', type: 'number' } as PropertyDef;
	// The cells' code is in, as once a Workspace Folder opens.
	const cellsLoaded = async () => {
		preloadPropertyCells();
		await import('$lib/workspace/interface/values/PropertyValueCell.svelte');
		await new Promise((r) => setTimeout(r, 0));
	};
	const start = {
		click: (cell: HTMLElement) => cell.click(),
		Enter: (cell: HTMLElement) => {
			cell.focus();
			cell.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
		}
	};
	it.each([
		['a text', TITLE, { valueText: 'Harbour' }, 'Harbour', 'click'],
		['a number', COST, { valueNumber: 42 }, '42', 'Enter']
	] as const)('is drawn as %s, and its editor takes the %s with the value selected', async (_, property, value, text, how) => {
		await cellsLoaded();
		const { container, session } = await paneWithCells({ status: 'ready', value } as WorkspaceValueCellState, property);
		flushSync();
		const cell = container.querySelector<HTMLElement>('.inline-cell')!;
		expect(cell.textContent).toBe(text);
		expect(cell.getAttribute('tabindex')).toBe('0');
		// No editor is mounted for it yet.
		expect(container.querySelector('.value-cell__text')).toBeNull();

		start[how](cell);
		flushSync();
		const field = container.querySelector<HTMLInputElement>('input.inline-cell__input')!;
		expect(document.activeElement).toBe(field);
		expect([field.value, field.selectionStart, field.selectionEnd]).toEqual([text, 0, text.length]);
		expect(session.isEditing(entry(1).path, `prop_${property.id}`)).toBe(true);

		// Escape leaves the editor's own cell at rest, focused, so Enter edits it again.
		field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
		flushSync();
		await new Promise((r) => setTimeout(r, 0));
		const rest = container.querySelector<HTMLElement>('.inline-cell')!;
		expect(rest.querySelector('.value-cell__text')?.textContent).toBe(text);
		expect(document.activeElement).toBe(rest);
	});

	// Drawn with the row while the value is on its way: the same element takes its text, and it
	// starts no edit from an empty value until the value is in.
	const DUE: PropertyDef = { id: 'due', name: 'due', displayName: 'Due', type: 'date' } as PropertyDef;
	const STAGE: PropertyDef = { id: 'stage', name: 'stage', displayName: 'Stage', type: 'select', options: [{ id: 'o1', value: 'Draft' }] } as PropertyDef;
	it.each([
		['a text', TITLE, { valueText: 'Harbour' }, '.inline-cell', 'Harbour', 'input.inline-cell__input'],
		['a date', DUE, { valueDate: 86_400_000 }, '.popover-cell', 'on 86400000', '[role="dialog"]'],
		['an option', STAGE, { valueText: 'o1' }, '.popover-cell', 'Draft', '[role="dialog"]']
	] as const)('is drawn at rest as %s while its value loads, and the value fills the same cell', async (_, property, value, box, text, editor) => {
		await cellsLoaded();
		const { container, set, session } = await paneWithCells({ status: 'loading' }, property);
		flushSync();
		const cell = container.querySelector<HTMLElement>(box)!;
		expect(cell.textContent?.trim()).toBe('');
		cell.click();
		flushSync();
		expect(session.cell).toBeNull();

		set({ status: 'ready', value } as WorkspaceValueCellState);
		expect(container.querySelector(box)).toBe(cell);
		expect(cell.textContent?.trim()).toBe(text);
		// No editor is mounted for it yet.
		expect(container.querySelector('.value-cell__text, .value-cell__fill')).toBeNull();

		cell.click();
		flushSync();
		expect(session.isEditing(entry(1).path, `prop_${property.id}`)).toBe(true);
		await vi.waitFor(() => expect(document.querySelector(editor)).not.toBeNull());
	});

	it('starts no edit on a Ctrl-click, which selects rows', async () => {
		await cellsLoaded();
		const { container, session } = await paneWithCells({ status: 'ready', value: { valueText: 'Harbour' } } as WorkspaceValueCellState, TITLE);
		flushSync();
		container.querySelector<HTMLElement>('.inline-cell')!.dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: true }));
		flushSync();
		expect(session.cell).toBeNull();
		expect(container.querySelector('input')).toBeNull();
	});
});
