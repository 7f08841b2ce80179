import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CellMap } from '$lib/workspace/interface/cell-map.svelte';
import type { FileEntry } from '../file-entry';
import { afterFirstPaint, entry, HeldWorker, quietPane } from './test-entries';
import { ViewManager } from './view-manager.svelte';
import type { PropertyDef, PropertyValue, WorkspaceFields } from './workspace-fields';

const PRICE: PropertyDef = { id: 'price', name: 'price', type: 'number' } as PropertyDef;

/** A Workspace whose values live in a cell map, as the pane's are: one signal per cell, one revision per property. */
function cellWorkspace() {
	const cells = new CellMap<PropertyValue>((key) => key.slice(key.indexOf('\u0000') + 1));
	const key = (fileId: string, propertyId: string) => `${fileId}\u0000${propertyId}`;
	const workspace: WorkspaceFields = {
		isInWorkspace: true,
		properties: [PRICE],
		getProperty: (id) => (id === PRICE.id ? PRICE : undefined),
		fileIdForPath: (path) => path,
		getPropertyValueByFileId: (fileId, id) => cells.get(key(fileId, id)),
		getPropertyValue: () => undefined,
		valuesRevision: (id) => cells.revisionOf(id)
	};
	return { workspace, set: (file: FileEntry, value: PropertyValue) => cells.set(key(file.path, PRICE.id), value) };
}

function paneWith(files: FileEntry[], workspace: WorkspaceFields) {
	return { ...quietPane(() => files), workspace: () => workspace };
}

const names = (files: readonly FileEntry[]) => files.map((f) => f.name);

describe('a sort by a Workspace property follows values that change after it', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
		HeldWorker.all = [];
	});

	it('on the calling thread: a value set later moves its file', () => {
		const files = ['a', 'b', 'c'].map((n) => entry(n));
		const { workspace, set } = cellWorkspace();
		set(files[0], { valueNumber: 2 });
		set(files[1], { valueNumber: 1 });
		const vm = new ViewManager(paneWith(files, workspace));
		vm.sort.criteria = [{ property: PRICE.id, order: 'desc' }];
		const cleanup = $effect.root(() => {
			$effect(() => void vm.sortedFiles);
		});
		flushSync();
		// The empty value counts as 0.
		expect(names(vm.sortedFiles)).toEqual(['a', 'b', 'c']);
		set(files[2], { valueNumber: 5 });
		flushSync();
		expect(names(vm.sortedFiles)).toEqual(['c', 'a', 'b']);
		set(files[0], { valueNumber: 0.5 });
		flushSync();
		expect(names(vm.sortedFiles)).toEqual(['c', 'b', 'a']);
		cleanup();
		vm.destroy();
	});

	it('on the worker: a value set after the sort was sent sends a new one with it', async () => {
		vi.stubGlobal('Worker', HeldWorker);
		const files = Array.from({ length: 5_200 }, (_, i) => entry(`f${String(i).padStart(5, '0')}`));
		const { workspace, set } = cellWorkspace();
		// Every other file has a price, the rest are empty.
		files.forEach((f, i) => i % 2 === 0 && set(f, { valueNumber: i }));
		const vm = new ViewManager(paneWith(files, workspace));
		vm.sort.criteria = [{ property: PRICE.id, order: 'desc' }];
		const cleanup = $effect.root(() => {
			$effect(() => void vm.sortedFiles);
		});
		flushSync();
		// Before the worker answers, the first screen is already in its final order.
		expect(names(vm.sortedFiles.slice(0, 3))).toEqual(['f05198', 'f05196', 'f05194']);
		await afterFirstPaint();
		HeldWorker.all.at(-1)!.answer();
		await afterFirstPaint();
		expect(names(vm.sortedFiles.slice(0, 2))).toEqual(['f05198', 'f05196']);
		// Empty values tie at 0 and keep name order after the priced files.
		expect(vm.sortedFiles.at(-1)!.name).toBe('f05199');

		set(files[1], { valueNumber: 1_000_000 });
		flushSync();
		await afterFirstPaint();
		const worker = HeldWorker.all.at(-1)!;
		expect(worker.inbox).toHaveLength(1);
		worker.answer();
		await afterFirstPaint();
		expect(names(vm.sortedFiles.slice(0, 2))).toEqual(['f00001', 'f05198']);
		cleanup();
		vm.destroy();
	});

	it('on the worker: values still being fetched are waited for, and only their sort is sent', async () => {
		vi.stubGlobal('Worker', HeldWorker);
		const files = Array.from({ length: 5_200 }, (_, i) => entry(`f${String(i).padStart(5, '0')}`));
		// Cell states as the repository holds them: every price is being fetched.
		const states = new CellMap<{ status: string; value?: PropertyValue | null }>((key) => key.slice(key.indexOf('\u0000') + 1));
		const key = (fileId: string) => `${fileId}\u0000${PRICE.id}`;
		for (const f of files) states.set(key(f.path), { status: 'loading' });
		const workspace: WorkspaceFields = {
			isInWorkspace: true,
			properties: [PRICE],
			getProperty: (id) => (id === PRICE.id ? PRICE : undefined),
			fileIdForPath: (path) => path,
			getPropertyValueByFileId: (fileId) => {
				const s = states.get(key(fileId));
				return s?.status === 'ready' ? (s.value ?? undefined) : undefined;
			},
			getPropertyValueStateByFileId: (fileId) => states.get(key(fileId)),
			getPropertyValue: () => undefined,
			valuesRevision: (id) => states.revisionOf(id)
		};
		const vm = new ViewManager(paneWith(files, workspace));
		const cleanup = $effect.root(() => {
			$effect(() => void vm.sortedFiles);
		});
		flushSync();
		await afterFirstPaint();
		// The listing's own sort by name.
		HeldWorker.all.at(-1)!.answer();
		await afterFirstPaint();
		const before = HeldWorker.all.flatMap((w) => w.inbox).length;
		vm.sort.criteria = [{ property: PRICE.id, order: 'desc' }];
		flushSync();
		await afterFirstPaint();
		// Nothing is sent while the values are on their way; the rows keep their order.
		expect(HeldWorker.all.flatMap((w) => w.inbox).length).toBe(before);
		expect(names(vm.sortedFiles.slice(0, 2))).toEqual(['f00000', 'f00001']);
		files.forEach((f, i) => states.set(key(f.path), { status: 'ready', value: { valueNumber: i % 7 === 3 ? 100 : 1 } }));
		flushSync();
		await afterFirstPaint();
		const sent = HeldWorker.all.flatMap((w) => w.inbox);
		expect(sent.length).toBe(before + 1);
		HeldWorker.all.at(-1)!.answer();
		await afterFirstPaint();
		expect(names(vm.sortedFiles.slice(0, 2))).toEqual(['f00003', 'f00010']);
		cleanup();
		vm.destroy();
	});
});

describe('a filter and a grouping by a Workspace property follow values that change after them', () => {
	const STAGE: PropertyDef = { id: 'stage', name: 'Stage', type: 'select', options: [{ id: 'o1', value: 'One' }, { id: 'o2', value: 'Two' }] } as PropertyDef;

	function stagedWorkspace() {
		const { workspace, set } = cellWorkspace();
		const stage = new CellMap<PropertyValue>();
		const both: WorkspaceFields = {
			...workspace,
			properties: [PRICE, STAGE],
			getProperty: (id) => (id === STAGE.id ? STAGE : workspace.getProperty(id)),
			getPropertyValueByFileId: (fileId, id) => (id === STAGE.id ? stage.get(fileId) : workspace.getPropertyValueByFileId(fileId, id)),
			valuesRevision: (id) => (id === STAGE.id ? stage.revision : workspace.valuesRevision!(id))
		};
		return { workspace: both, setPrice: set, setStage: (file: FileEntry, option: string) => stage.set(file.path, { valueText: option }) };
	}

	it.each([
		{ operator: 'gt', value: 1, before: ['b'], after: ['b', 'c'] },
		{ operator: 'is_empty', value: undefined, before: ['c'], after: [] },
		{ operator: 'lte', value: 1, before: ['a'], after: ['a'] }
	])('Price $operator $value keeps the rows its values give, before and after a value is set', ({ operator, value, before, after }) => {
		const files = ['a', 'b', 'c'].map((n) => entry(n));
		const { workspace, setPrice } = stagedWorkspace();
		setPrice(files[0], { valueNumber: 1 });
		setPrice(files[1], { valueNumber: 2 });
		const vm = new ViewManager(paneWith(files, workspace));
		vm.filter.addCondition(PRICE.id, operator, value);
		const cleanup = $effect.root(() => {
			$effect(() => void vm.displayOrderFiles);
		});
		flushSync();
		expect(names(vm.displayOrderFiles)).toEqual(before);
		setPrice(files[2], { valueNumber: 3 });
		flushSync();
		expect(names(vm.displayOrderFiles)).toEqual(after);
		cleanup();
		vm.destroy();
	});

	it('a group by a Select moves a file whose option changes', () => {
		const files = ['a', 'b', 'c'].map((n) => entry(n));
		const { workspace, setStage } = stagedWorkspace();
		setStage(files[0], 'o1');
		setStage(files[1], 'o2');
		const vm = new ViewManager(paneWith(files, workspace));
		vm.group.groupBy = STAGE.id;
		const cleanup = $effect.root(() => {
			$effect(() => void vm.groupedFiles);
		});
		flushSync();
		const groups = () => vm.groupedFiles.map((g) => `${g.label}: ${names(g.files).join(' ')}`);
		expect(groups()).toEqual(['One: a', 'Two: b', 'No Stage: c']);
		setStage(files[2], 'o1');
		setStage(files[1], 'o1');
		flushSync();
		expect(groups()).toEqual(['One: a b c']);
		cleanup();
		vm.destroy();
	});
});
