import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { FileEntry } from '../file-entry';
import { ListingChanges } from '../directory-runtime/listing-changes';
import { markFirstRowsOnly, markWholeAfter } from '../directory-runtime/listing-encoding';
import { sortFiles, type SortContext, type SortCriteria } from './sorting';
import { afterFirstPaint, entry, HeldWorker, quietPane } from './test-entries';
import { ViewManager } from './view-manager.svelte';
import { NO_METADATA, NO_WORKSPACE } from './workspace-fields';
import { hiddenGlobsReady } from '../visibility';

// The settings load the glob engine before they publish a pattern with glob syntax.
await hiddenGlobsReady(['*']);

const settle = afterFirstPaint;
const paths = (files: readonly FileEntry[]) => files.map((f) => f.path);
const plain: SortContext = { foldersFirst: true, workspace: NO_WORKSPACE, metadata: NO_METADATA };

const paneOn = (listing: { files: FileEntry[] }) => quietPane(() => listing.files);

// 5,200 unique names (enough to sort on the worker) in a scrambled listing order, a folder every 50.
const folder = Array.from({ length: 5_200 }, (_, i) => {
	const n = (i * 7919) % 5_200;
	return entry(n % 50 === 0 ? `dir ${n}` : `file ${n}.txt`, { is_dir: n % 50 === 0, size: (n % 11) * 10, modified: n * 1000 });
});
// The same folder as a change event brings it: as differences (the unchanged entries the same
// objects), or whole (every entry a new object).
const brought = { differences: (files: FileEntry[]) => [...files], whole: (files: FileEntry[]) => files.map((f) => ({ ...f })) };

describe('a large listing shown by its first rows before it is whole', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
		HeldWorker.all = [];
	});

	it('keeps the first rows, the same objects in the same places, when the whole listing follows, and sorts the rest on the worker', async () => {
		vi.stubGlobal('Worker', HeldWorker);
		const criteria: SortCriteria[] = [{ property: 'size', order: 'desc' }];
		const final = sortFiles(folder, criteria, plain);
		const first = final.slice(0, 256);
		markFirstRowsOnly(first);
		let files = $state.raw(first);
		const vm = new ViewManager(quietPane(() => files));
		vm.sort.criteria = criteria;
		expect(vm.sortedFiles).toEqual(first);
		vm.selectSingle(first[3]);

		const whole = [...folder];
		markWholeAfter(whole, first);
		files = whole;
		flushSync();
		// Before the worker answers: the first rows as they were, then every other entry.
		expect(vm.sortedFiles.slice(0, 256).every((f, i) => f === first[i])).toBe(true);
		expect(vm.sortedFiles).toHaveLength(folder.length);
		expect(new Set(vm.sortedFiles).size).toBe(folder.length);
		expect(vm.selection.selectedPaths).toEqual([first[3].path]);
		await settle();
		HeldWorker.all.at(-1)!.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(paths(final));
		vm.destroy();
	});
});

describe('a listing change while the worker sorts', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
		HeldWorker.all = [];
	});

	it.each<[string, keyof typeof brought, SortCriteria[]]>([
		['name ascending', 'differences', [{ property: 'name', order: 'asc' }]],
		['name ascending', 'whole', [{ property: 'name', order: 'asc' }]],
		['size descending', 'differences', [{ property: 'size', order: 'desc' }]],
		['size descending', 'whole', [{ property: 'size', order: 'desc' }]]
	])('keeps every row in its sorted place, past the first screen too, until the worker answers (%s, listing brought as %s)', async (_, form, criteria) => {
		vi.stubGlobal('Worker', HeldWorker);
		const listing = $state({ files: folder });
		const vm = new ViewManager(paneOn(listing));
		vm.sort.criteria = criteria;
		void vm.sortedFiles;
		await settle();
		const worker = HeldWorker.all.at(-1)!;
		worker.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(paths(sortFiles(folder, criteria, plain)));

		// A few entries go, come and change; the rest are new objects with the same facts.
		const next = brought[form](folder).filter((f) => f.name !== 'file 4321.txt' && f.name !== 'dir 1500');
		next.push(entry('file 4321.5.txt', { size: 35, modified: 1 }), entry('aaa new', { is_dir: true }), entry('zzz new.txt', { size: 999 }));
		next[10] = { ...next[10], size: next[10].size + 5 };
		listing.files = next;
		flushSync();
		const expected = paths(sortFiles(next, criteria, plain));
		// Sampled before the worker answers: the whole order, not only its head.
		expect(worker.inbox).toHaveLength(0);
		expect(paths(vm.sortedFiles)).toEqual(expected);
		await settle();
		worker.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(expected);
		vm.destroy();
	}, 30_000);

	it.each<[string, SortCriteria[], FileEntry[], boolean]>([
		[
			'puts a few changes in their sorted place without asking the worker',
			[{ property: 'size', order: 'desc' }],
			[entry('file 4321.5.txt', { size: 30 }), entry('aaa new', { is_dir: true }), entry('zzz new.txt', { size: 999 })],
			false
		],
		// The same name in another Unicode form: the collator calls them equal, and a full sort could
		// place them the other way.
		['asks the worker when a change ties with its neighbour', [{ property: 'name', order: 'asc' }], [entry('cafe\u0301.txt')], true]
	])('a listing brought up to date by changes %s', async (_, criteria, added, asksWorker) => {
		vi.stubGlobal('Worker', HeldWorker);
		const base = [...folder, entry('caf\u00e9.txt')];
		// Held raw, as the pane holds a listing: its entries are the objects the host made.
		let files = $state.raw(base);
		const vm = new ViewManager(quietPane(() => files));
		vm.sort.criteria = criteria;
		void vm.sortedFiles;
		await settle();
		const worker = HeldWorker.all.at(-1)!;
		worker.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(paths(sortFiles(base, criteria, plain)));

		// As the directory runtime host brings it: the unchanged entries stay the same objects.
		const changes = new ListingChanges();
		changes.add(['/t/dir 1500', '/t/file 4321.txt'], [{ ...base[10], size: base[10].size + 5 }, ...added]);
		const next = changes.applyTo(base);
		files = next;
		flushSync();
		expect(paths(vm.sortedFiles)).toEqual(paths(sortFiles(next, criteria, plain)));
		await settle();
		expect(worker.inbox.length).toBe(asksWorker ? 1 : 0);
		vm.destroy();
	}, 30_000);
});

describe('rows moved in from another pane', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
		HeldWorker.all = [];
	});

	// Thousands of rows come in as the pane they left listed them: in its order when it sorted the same way.
	it.each<[string, boolean]>([
		['in order take their sorted places without asking the worker', false],
		['out of order are sorted on the worker', true]
	])('thousands of rows %s, and as many leave', async (_, scrambled) => {
		vi.stubGlobal('Worker', HeldWorker);
		const criteria: SortCriteria[] = [{ property: 'name', order: 'asc' }];
		let files = $state.raw(folder);
		const vm = new ViewManager(quietPane(() => files));
		vm.sort.criteria = criteria;
		void vm.sortedFiles;
		await settle();
		const worker = HeldWorker.all.at(-1)!;
		worker.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(paths(sortFiles(folder, criteria, plain)));

		const leaving = folder.filter((f) => f.name.startsWith('file 1'));
		const moved = sortFiles(Array.from({ length: 3_000 }, (_, i) => entry(`moved ${i}.txt`, { size: i })), criteria, plain);
		if (scrambled) moved.reverse();
		const changes = new ListingChanges();
		changes.add(leaving.map((f) => f.path), moved);
		files = changes.applyTo(folder);
		flushSync();
		const expected = paths(sortFiles(files, criteria, plain));
		const shownAtOnce = paths(vm.sortedFiles);
		if (!scrambled) expect(shownAtOnce).toEqual(expected);
		await settle();
		expect(worker.inbox.length).toBe(scrambled ? 1 : 0);
		if (scrambled) worker.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(expected);
		vm.destroy();
	}, 30_000);
});

describe('a listing brought up to date by changes, with entries filtered out', () => {
	const visible = (vm: ViewManager) => paths(vm.sortedFiles);
	const base = ['a.txt', 'b.txt', '.env', 'c.tmp', 'x', '.DS_Store', 'dir'].map((name) =>
		entry(name, { is_dir: name === 'dir', size: name.length })
	);

	it.each<[string, boolean, [string[], FileEntry[]][]]>([
		[
			'hidden and shown entries come, change, go and come back',
			true,
			[
				[[], [entry('.new'), entry('new.tmp'), entry('new.txt')]],
				[[], [entry('.env', { size: 9 }), entry('b.txt', { size: 9 }), entry('c.tmp', { size: 9 })]],
				[['/t/a.txt', '/t/.env', '/t/new.tmp'], [entry('d.txt')]],
				[[], [entry('a.txt'), entry('.env')]]
			]
		],
		[
			'a file hidden by "files off" turns into a folder where it stands',
			false,
			[
				[[], [entry('x', { is_dir: true, is_file: false })]],
				[[], [entry('x', { is_dir: false, is_file: true }), entry('y.txt')]]
			]
		]
	])('shows what filtering the whole listing shows: %s', (_, showFiles, steps) => {
		let files = $state.raw(base);
		const pane = { ...quietPane(() => files), preferences: () => ({ hidden_file_globs: ['*.tmp', '.DS_Store'] }) };
		const vm = new ViewManager(pane);
		vm.filter.showFiles = showFiles;
		flushSync();
		void vm.sortedFiles;
		for (const [removed, upserted] of steps) {
			const changes = new ListingChanges();
			changes.add(removed, upserted);
			const next = changes.applyTo(files);
			files = next;
			flushSync();
			const reference = new ViewManager({ ...quietPane(() => next), preferences: pane.preferences });
			reference.filter.showFiles = showFiles;
			flushSync();
			expect(visible(vm)).toEqual(visible(reference));
			reference.destroy();
		}
		vm.destroy();
	});
});
