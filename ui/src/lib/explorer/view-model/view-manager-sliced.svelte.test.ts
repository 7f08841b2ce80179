import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CellMap } from '$lib/workspace/interface/cell-map.svelte';
import type { FileEntry } from '../file-entry';
import { createFilterPredicate, emptyFilterGroup } from './filter-tree';
import { groupFiles } from './grouping';
import { runInSlices } from './slices';
import { entry, HeldWorker, quietPane } from './test-entries';
import { SLICED_ROWS_MIN, ViewManager } from './view-manager.svelte';
import type { PropertyDef, PropertyValue, WorkspaceFields } from './workspace-fields';

const STAGE: PropertyDef = {
	id: 'stage',
	name: 'Stage',
	type: 'select',
	options: ['Draft', 'Review', 'Done'].map((value, i) => ({ id: `o${i}`, value }))
} as PropertyDef;
const PRICE: PropertyDef = { id: 'price', name: 'Price', type: 'number' } as PropertyDef;

/** Values in cell maps, one revision per property, as the pane's are. */
function cellWorkspace() {
	const cells = { stage: new CellMap<PropertyValue>(), price: new CellMap<PropertyValue>() };
	const workspace: WorkspaceFields = {
		isInWorkspace: true,
		properties: [STAGE, PRICE],
		getProperty: (id) => [STAGE, PRICE].find((p) => p.id === id),
		fileIdForPath: (path) => path,
		getPropertyValueByFileId: (fileId, id) => cells[id as 'stage' | 'price']?.get(fileId),
		getPropertyValue: () => undefined,
		valuesRevision: (id) => cells[id as 'stage' | 'price']?.revision ?? 0
	};
	return { workspace, cells };
}

const COUNT = SLICED_ROWS_MIN + 1_000;
const names = (files: readonly FileEntry[]) => files.map((f) => f.name);
const idle = () => new Promise((r) => setTimeout(r, 0));

/** Lets slices run until `test` holds. */
async function until(test: () => boolean) {
	for (let i = 0; i < 5_000 && !test(); i++) {
		await idle();
		flushSync();
	}
	expect(test()).toBe(true);
}

function setUp() {
	vi.stubGlobal('Worker', HeldWorker);
	const files = Array.from({ length: COUNT }, (_, i) => entry(`f${String(i).padStart(5, '0')}`));
	const { workspace, cells } = cellWorkspace();
	files.forEach((f, i) => {
		cells.stage.set(f.path, { selectedOptions: [`o${i % 3}`] });
		if (i % 2 === 0) cells.price.set(f.path, { valueNumber: i % 50 });
	});
	const vm = new ViewManager({ ...quietPane(() => files), workspace: () => workspace });
	// Sorted by name, the listing's own order: what is shown needs no worker's answer.
	vm.sort.criteria = [{ property: 'name', order: 'asc' }];
	const cleanup = $effect.root(() => {
		$effect(() => void vm.displayOrderFiles);
		$effect(() => void vm.groupedFiles);
	});
	flushSync();
	const done = () => {
		cleanup();
		vm.destroy();
	};
	/** What the filter as set now keeps, tested on the spot. */
	const expected = () => {
		const test = createFilterPredicate({
			root: vm.filter.filterGroup,
			scope: 'current',
			showFiles: true,
			visible: () => true,
			context: { workspace, metadata: { readyValue: () => undefined }, metadataFieldType: () => undefined }
		});
		return names(files.filter(test)).sort();
	};
	return { files, cells, workspace, vm, done, expected };
}

describe('a long listing is filtered and grouped in slices', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
		HeldWorker.all = [];
	});

	it.each([
		{ what: 'a Select is an option', add: (vm: ViewManager) => vm.filter.addCondition(STAGE.id, 'is', 'o1') },
		{ what: 'a Number above a value, empties left out', add: (vm: ViewManager) => vm.filter.addCondition(PRICE.id, 'gt', 40) },
		{
			what: 'a Select and a name together',
			add: (vm: ViewManager) => {
				vm.filter.addCondition(STAGE.id, 'is_not', 'o0');
				vm.filter.addCondition('name', 'contains', '7');
			}
		}
	])('$what: the rows shown stay until the pass is done, then are those a pass on the spot keeps', async ({ add }) => {
		const { vm, done, expected } = setUp();
		add(vm);
		flushSync();
		// The pass has not run yet: every row is still shown.
		expect(vm.displayOrderFiles).toHaveLength(COUNT);
		const want = expected();
		await until(() => vm.displayOrderFiles.length === want.length);
		expect(names(vm.displayOrderFiles).sort()).toEqual(want);
		vm.filter.clear();
		flushSync();
		expect(vm.displayOrderFiles).toHaveLength(COUNT);
		done();
	});

	it('a value changed while the pass runs is filtered with its new value', async () => {
		const { files, cells, vm, done } = setUp();
		vm.filter.addCondition(STAGE.id, 'is', 'o1');
		flushSync();
		await idle();
		// Mid-pass: the first file moves into the filter and one that was in moves out.
		cells.stage.set(files[0].path, { selectedOptions: ['o1'] });
		cells.stage.set(files[1].path, { selectedOptions: ['o2'] });
		flushSync();
		const want = Math.floor(COUNT / 3);
		await until(() => vm.displayOrderFiles.length === want);
		expect(vm.displayOrderFiles[0].name).toBe('f00000');
		expect(names(vm.displayOrderFiles)).not.toContain('f00001');
		done();
	});

	it('groups by a Select as a grouping on the spot does, shows ungrouped meanwhile, and follows a changed value', async () => {
		const { files, cells, workspace, vm, done } = setUp();
		vm.group.groupBy = STAGE.id;
		flushSync();
		expect(vm.isGrouped).toBe(false);
		expect(vm.displayOrderFiles).toHaveLength(COUNT);
		const summary = (groups: { label: string; files: FileEntry[] }[]) => groups.map((g) => `${g.label} ${g.files.length} ${g.files[0]?.name}`);
		await until(() => vm.isGrouped);
		expect(summary(vm.groupedFiles)).toEqual(summary(groupFiles(files, STAGE.id, 'asc', workspace)));
		cells.stage.set(files[0].path, { selectedOptions: ['o2'] });
		flushSync();
		// The groups shown stay until the new ones are made.
		expect(vm.isGrouped).toBe(true);
		await until(() => vm.groupedFiles.find((g) => g.label === 'Done')!.files[0] === files[0]);
		expect(summary(vm.groupedFiles)).toEqual(summary(groupFiles(files, STAGE.id, 'asc', workspace)));
		vm.group.groupBy = null;
		flushSync();
		expect(vm.isGrouped).toBe(false);
		done();
	});

	it('a filter set back to none before its pass ends shows every row at once', async () => {
		const { vm, done } = setUp();
		vm.filter.addCondition(STAGE.id, 'is', 'o1');
		flushSync();
		vm.filter.filterGroup = emptyFilterGroup();
		flushSync();
		for (let i = 0; i < 20; i++) await idle();
		flushSync();
		expect(vm.displayOrderFiles).toHaveLength(COUNT);
		done();
	});
});

describe('runInSlices', () => {
	it.each([
		{ what: 'runs every index in order, none in the calling task', stopAfter: null, throwAt: null, visited: 300, finished: true },
		{ what: 'stopped, visits nothing more', stopAfter: 0, throwAt: null, visited: 0, finished: false },
		{ what: 'fails with what a visit threw', stopAfter: null, throwAt: 5, visited: 6, finished: 'boom' }
	])('$what', async ({ stopAfter, throwAt, visited, finished }) => {
		const seen: number[] = [];
		const run = runInSlices(300, (i) => {
			seen.push(i);
			if (i === throwAt) throw new Error('boom');
		});
		expect(seen).toEqual([]);
		if (stopAfter !== null) run.stop();
		const outcome = await run.done.catch((err: Error) => err.message);
		expect(outcome).toBe(finished);
		expect(seen).toEqual(Array.from({ length: visited }, (_, i) => i));
	});
});
