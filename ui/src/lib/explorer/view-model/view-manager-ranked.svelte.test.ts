import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CellMap } from '$lib/workspace/interface/cell-map.svelte';
import { expandListingColumns } from '../directory-runtime/listing-encoding';
import type { FileEntry } from '../file-entry';
import { sortFiles, type SortOrder } from './sorting';
import { afterFirstPaint, fileColumns, HeldWorker, quietPane } from './test-entries';
import { ViewManager } from './view-manager.svelte';
import { NO_METADATA, type PropertyDef, type PropertyValue, type WorkspaceFields } from './workspace-fields';

const PRICE: PropertyDef = { id: 'price', name: 'price', type: 'number' } as PropertyDef;

// A Workspace whose values arrive after the listing: none is held until `arrive`.
function laterValues() {
	const cells = new CellMap<PropertyValue>((key) => key.slice(key.indexOf('\u0000') + 1));
	const key = (fileId: string) => `${fileId}\u0000${PRICE.id}`;
	let held = false;
	const workspace: WorkspaceFields = {
		isInWorkspace: true,
		properties: [PRICE],
		getProperty: (id) => (id === PRICE.id ? PRICE : undefined),
		fileIdForPath: (path) => path,
		getPropertyValueByFileId: (fileId) => cells.get(key(fileId)),
		getPropertyValue: () => undefined,
		valuesRevision: (id) => cells.revisionOf(id),
		holdsValuesOf: (id) => (cells.revisionOf(id), held)
	};
	const arrive = (values: Map<string, number>) => {
		held = true;
		for (const [path, value] of values) cells.set(key(path), { valueNumber: value });
	};
	return { workspace, arrive };
}

const columnsOf = (count: number) => fileColumns(count, (i) => `f${String(i).padStart(5, '0')}`);

// The core's places: ascending, equal values sharing one.
const placesOf = (values: number[]) => {
	const distinct = [...new Set(values)].sort((a, b) => a - b);
	return values.map((v) => distinct.indexOf(v));
};

const names = (files: readonly FileEntry[]) => files.map((f) => f.name);

describe('a view led by a property, drawn by the core\'s places before its values arrive', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
		HeldWorker.all = [];
	});

	it.each<[string, number, SortOrder]>([
		['on the calling thread', 40, 'asc'],
		['on the calling thread', 40, 'desc'],
		['on the worker', 5_200, 'asc'],
		['on the worker', 5_200, 'desc']
	])('%s (%i entries, %s): the first rows and the listing are in the order the values then give', async (_where, count, order) => {
		vi.stubGlobal('Worker', HeldWorker);
		const columns = columnsOf(count);
		const all = expandListingColumns('/t', columns);
		// Few distinct values, so most entries tie and their names decide.
		const values = all.map((_, i) => (i * 7) % 5);
		const byPath = new Map(all.map((f, i) => [f.path, values[i]]));
		const { workspace, arrive } = laterValues();
		let listed = $state.raw<FileEntry[]>([]);
		const vm = new ViewManager({ ...quietPane(() => listed), workspace: () => workspace });
		vm.sort.criteria = [{ property: PRICE.id, order }];
		const cleanup = $effect.root(() => {
			$effect(() => void vm.sortedFiles);
		});
		flushSync();
		const expected = names(
			sortFiles(all, vm.sort.criteria, {
				foldersFirst: true,
				metadata: NO_METADATA,
				workspace: { ...workspace, getPropertyValueByFileId: (path) => ({ valueNumber: byPath.get(path)! }) }
			})
		);
		expect(vm.ordersByRanks(PRICE.id)).toBe(true);
		const first = vm.firstRowsOf('/t', columns, { property: PRICE.id, ranks: placesOf(values) })!;
		const head = first.entries.length;
		expect(names(first.entries)).toEqual(expected.slice(0, head));
		listed = first.entries;
		flushSync();
		expect(names(vm.sortedFiles)).toEqual(expected.slice(0, head));
		listed = all;
		flushSync();
		await afterFirstPaint();
		HeldWorker.all.at(-1)?.answer();
		await afterFirstPaint();
		expect(names(vm.sortedFiles)).toEqual(expected);
		// The values arrive: the same order, before and after their own sort.
		arrive(byPath);
		flushSync();
		expect(names(vm.sortedFiles)).toEqual(expected);
		await afterFirstPaint();
		HeldWorker.all.at(-1)?.inbox.length && HeldWorker.all.at(-1)!.answer();
		await afterFirstPaint();
		expect(names(vm.sortedFiles)).toEqual(expected);
		cleanup();
		vm.destroy();
	});

	it('a value that changed while the folder loaded: the sort by the values wins', () => {
		const columns = columnsOf(6);
		const all = expandListingColumns('/t', columns);
		const values = [3, 1, 2, 0, 5, 4];
		const { workspace, arrive } = laterValues();
		let listed = $state.raw<FileEntry[]>([]);
		const vm = new ViewManager({ ...quietPane(() => listed), workspace: () => workspace });
		vm.sort.criteria = [{ property: PRICE.id, order: 'asc' }];
		const cleanup = $effect.root(() => {
			$effect(() => void vm.sortedFiles);
		});
		flushSync();
		vm.firstRowsOf('/t', columns, { property: PRICE.id, ranks: placesOf(values) });
		listed = all;
		flushSync();
		expect(names(vm.sortedFiles)).toEqual(['f00003', 'f00001', 'f00002', 'f00000', 'f00005', 'f00004']);
		// f00004 became the cheapest since the listing's places were read.
		arrive(new Map(all.map((f, i) => [f.path, i === 4 ? -1 : values[i]])));
		flushSync();
		expect(names(vm.sortedFiles)).toEqual(['f00004', 'f00003', 'f00001', 'f00002', 'f00000', 'f00005']);
		cleanup();
		vm.destroy();
	});

	it.each([
		['a filter', (vm: ViewManager) => void vm.filter.addCondition('name', 'contains', 'f')],
		['a second property after it', (vm: ViewManager) => {
			vm.sort.criteria = [{ property: PRICE.id, order: 'asc' }, { property: 'other', order: 'asc' }];
		}],
		['another property first', (vm: ViewManager) => {
			vm.sort.criteria = [{ property: 'other', order: 'asc' }];
		}]
	])('is not drawn by the places with %s', (_name, arrange) => {
		const { workspace } = laterValues();
		const vm = new ViewManager({ ...quietPane(() => []), workspace: () => workspace });
		vm.sort.criteria = [{ property: PRICE.id, order: 'asc' }];
		arrange(vm);
		expect(vm.ordersByRanks(PRICE.id)).toBe(false);
		vm.destroy();
	});
});
