import { cleanup, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CellMap } from '$lib/workspace/interface/cell-map.svelte';
import type { WorkspaceValueCellState } from '$lib/workspace/model/workspace-types';
import type { ColumnState } from '../../view-model/column-service.svelte';
import type { PropertyDef, PropertyValue } from '../../view-model/workspace-fields';
import type { ExplorerPane } from '../../pane/explorer-pane.svelte';
import { entry, paneWith } from './details-test-support';
import DetailsCell, { preloadPropertyCells } from './DetailsCell.svelte';

const DONE: PropertyDef = { id: 'done', name: 'done', displayName: 'Done', type: 'boolean' } as PropertyDef;

/** The real pane, its Workspace replaced by one whose cells' states the test sets. */
async function paneWithCells(first: WorkspaceValueCellState = { status: 'unknown' }) {
	const file = entry(1);
	const pane = await paneWith([file]);
	const states = new CellMap<WorkspaceValueCellState>();
	const workspace = {
		isInWorkspace: true,
		properties: [DONE],
		getProperty: (id: string) => (id === DONE.id ? DONE : undefined),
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
	const column = { id: 'prop_done', definition: { id: 'prop_done', label: 'Done', property: DONE } } as unknown as ColumnState;
	const set = (state: WorkspaceValueCellState) => {
		states.set(file.path, state);
		flushSync();
	};
	states.set(file.path, first);
	const view = render(DetailsCell, {
		props: { explorer, file, column, cellContext: { formatDate: () => '' }, formatDate: () => '', nameMediaWidth: 0, cloudRoots: [] as never }
	});
	return { set, ...view };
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
