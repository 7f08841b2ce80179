import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { FileEntry } from '../file-entry';
import { applySortOrder, encodeSortJob, runSortJob, SortJobRunner, type SortJob } from './sort-job';
import { OffThreadSorter, provisionalOrder } from './sort-worker-client';
import { sortFiles, type SortContext, type SortCriteria } from './sorting';
import { afterFirstPaint, entry, quietPane, workspaceWith } from './test-entries';
import { ViewManager } from './view-manager.svelte';
import { NO_METADATA, NO_WORKSPACE, type MetadataFields, type PropertyDef } from './workspace-fields';

// A seeded shuffle, so a failure names the same order every run.
function shuffled<T>(list: T[], seed = 7): T[] {
	const out = [...list];
	let s = seed;
	for (let i = out.length - 1; i > 0; i--) {
		s = (s * 1103515245 + 12345) % 2 ** 31;
		const j = s % (i + 1);
		[out[i], out[j]] = [out[j], out[i]];
	}
	return out;
}

const STEMS = ['file', 'File', 'FILE', 'école', 'ecole', 'Éclair', 'résumé', 'resume', 'IMG_', 'img-', 'Ölfass', '日本', 'a b', 'a_b', 'IMG_20240101_', 'img_20240101-'];
const EXTS = ['txt', 'TXT', 'jpg', 'md', 'tar.gz', ''];

/** 10,000 entries: numbered names in mixed case and accents, same-named folders, tied sizes and dates. */
function fixture(): FileEntry[] {
	const list: FileEntry[] = [];
	for (let i = 0; i < 10_000; i++) {
		const dir = i % 17 === 0;
		const ext = EXTS[i % EXTS.length];
		const name = `${STEMS[i % STEMS.length]}${i % 1000}${dir || !ext ? '' : '.' + ext}`;
		list.push(entry(`${name}`, { is_dir: dir, size: (i % 13) * 100, modified: i % 5 === 0 ? null : (i % 49) * 1000, created: (i % 7) * 10 }));
	}
	return shuffled(list);
}

// Ready metadata values with many ties and some missing.
const metadata: MetadataFields = {
	readyValue: (e, id) => {
		if (id !== 'meta:audio:bpm') return undefined;
		const n = e.name.length % 6;
		return n === 0 ? undefined : { value: n * 10, type: 'number' };
	}
};

const stage: PropertyDef = { id: 'stage', name: 'Stage', type: 'select', options: [{ id: 'late', value: 'Late' }, { id: 'early', value: 'Early' }] };
const files = fixture();
const stageValues = Object.fromEntries(files.filter((_, i) => i % 3 !== 0).map((f, i) => [f.name, { selectedOptions: [i % 2 ? 'early' : 'late'] }]));
const workspace = workspaceWith(stage, stageValues);

const paths = (list: FileEntry[]) => list.map((f) => f.path);

describe('sorting on the worker', () => {
	it.each<[string, SortCriteria[], boolean]>([
		['name ascending', [{ property: 'name', order: 'asc' }], true],
		['name descending, folders among files', [{ property: 'name', order: 'desc' }], false],
		['size descending, ties by name', [{ property: 'size', order: 'desc' }], true],
		['modified then created', [{ property: 'modified', order: 'asc' }, { property: 'created', order: 'desc' }], true],
		['kind, extension and file type', [{ property: 'type', order: 'asc' }, { property: 'extension', order: 'desc' }, { property: 'fileType', order: 'asc' }], true],
		['a metadata field with ties and missing values', [{ property: 'meta:audio:bpm', order: 'desc' }], true],
		['a Workspace select property, then size', [{ property: 'stage', order: 'asc' }, { property: 'size', order: 'asc' }], false],
		['an unknown field ties to names', [{ property: 'nothing', order: 'desc' }], true]
	])('gives the same order as sorting here: %s', (_name, criteria, foldersFirst) => {
		const context: SortContext = { foldersFirst, workspace, metadata };
		const here = sortFiles(files, criteria, context);
		const job = structuredClone(encodeSortJob(files, criteria, context));
		expect(paths(applySortOrder(files, runSortJob(job)))).toEqual(paths(here));
	});

	it('leaves out entries that are neither folder nor file', () => {
		const odd = [entry('b'), { ...entry('a'), is_file: false }, entry('c')];
		const context: SortContext = { foldersFirst: true, workspace: NO_WORKSPACE, metadata: NO_METADATA };
		expect(paths(applySortOrder(odd, runSortJob(encodeSortJob(odd, [{ property: 'name', order: 'asc' }], context))))).toEqual(['/t/b', '/t/c']);
		expect(runSortJob(encodeSortJob([], [{ property: 'name', order: 'asc' }], context))).toHaveLength(0);
	});

	it.each<[string, SortCriteria[], boolean]>([
		['names descending, folders first', [{ property: 'name', order: 'desc' }], true],
		['names ascending, folders among files', [{ property: 'name', order: 'asc' }], false],
		['no criteria', [], true],
		['names, then size', [{ property: 'name', order: 'asc' }, { property: 'size', order: 'desc' }], true],
		['size, then names', [{ property: 'size', order: 'asc' }, { property: 'name', order: 'desc' }], false]
	])('puts the head of the final order first while the sort runs, and keeps every entry: %s', (_name, criteria, foldersFirst) => {
		const context: SortContext = { foldersFirst, workspace: NO_WORKSPACE, metadata: NO_METADATA };
		const final = paths(sortFiles(files, criteria, context));
		for (const head of [1, 50, 400]) {
			const early = paths(provisionalOrder(files, criteria, context, head));
			expect(early.slice(0, head)).toEqual(final.slice(0, head));
			expect([...early].sort()).toEqual([...final].sort());
		}
	});
});

/** A worker that answers in the same thread when the test says so. */
class FakeWorker {
	static all: FakeWorker[] = [];
	static broken = false;
	onmessage: ((e: MessageEvent) => void) | null = null;
	onerror: ((e: ErrorEvent) => void) | null = null;
	onmessageerror: (() => void) | null = null;
	inbox: { id: number; job: SortJob }[] = [];
	runner = new SortJobRunner();
	terminated = false;
	constructor() {
		FakeWorker.all.push(this);
	}
	postMessage(message: { id: number; job: SortJob }) {
		this.inbox.push(structuredClone(message));
		if (FakeWorker.broken) queueMicrotask(() => this.onerror?.({ message: 'boom', preventDefault() {} } as ErrorEvent));
	}
	answer() {
		const { id, job } = this.inbox.shift()!;
		this.onmessage?.({ data: { id, order: this.runner.run(job) } } as MessageEvent);
	}
	terminate() {
		this.terminated = true;
	}
}

const nameAsc: SortCriteria[] = [{ property: 'name', order: 'asc' }];
const plain: SortContext = { foldersFirst: true, workspace: NO_WORKSPACE, metadata: NO_METADATA };
const small = [entry('b'), entry('a'), entry('c')];

describe('OffThreadSorter', () => {
	afterEach(() => {
		FakeWorker.all = [];
		FakeWorker.broken = false;
	});

	it('runs one sort at a time and replaces a waiting request with the latest', async () => {
		const sorter = new OffThreadSorter(() => new FakeWorker() as unknown as Worker);
		const first = sorter.sort(small, encodeSortJob(small, nameAsc, plain));
		const replaced = sorter.sort(small, encodeSortJob(small, nameAsc, plain));
		const latest = sorter.sort(small, encodeSortJob(small, [{ property: 'name', order: 'desc' }], plain));
		const worker = FakeWorker.all[0];
		expect(worker.inbox).toHaveLength(1);
		worker.answer();
		expect((await first)!.map((f) => f.name)).toEqual(['a', 'b', 'c']);
		expect(await replaced).toBeNull();
		worker.answer();
		expect((await latest)!.map((f) => f.name)).toEqual(['c', 'b', 'a']);
	});

	it('sends a listing the worker already holds only once', async () => {
		const sorter = new OffThreadSorter(() => new FakeWorker() as unknown as Worker);
		const bare = (files: FileEntry[], order: 'asc' | 'desc') => encodeSortJob(files, [{ property: 'name', order }], plain, undefined, false);
		const sent: boolean[] = [];
		const run = async (files: FileEntry[], order: 'asc' | 'desc') => {
			const done = sorter.sort(files, bare(files, order));
			const worker = FakeWorker.all[0];
			sent.push(worker.inbox[0].job.listing !== null);
			worker.answer();
			return (await done)!.map((f) => f.name);
		};
		expect(await run(small, 'asc')).toEqual(['a', 'b', 'c']);
		expect(await run([...small], 'desc')).toEqual(['c', 'b', 'a']);
		expect(await run(small.slice(1), 'asc')).toEqual(['a', 'c']);
		expect(sent).toEqual([true, false, true]);
	});

	it('fails every request when the worker breaks', async () => {
		FakeWorker.broken = true;
		const sorter = new OffThreadSorter(() => new FakeWorker() as unknown as Worker);
		await expect(sorter.sort(small, encodeSortJob(small, nameAsc, plain))).rejects.toThrow('boom');
		expect(FakeWorker.all[0].terminated).toBe(true);
	});
});

describe('the view manager with a sort worker', () => {
	afterEach(() => {
		vi.unstubAllGlobals();
		vi.restoreAllMocks();
		FakeWorker.all = [];
		FakeWorker.broken = false;
	});

	const pane = (listing: FileEntry[]) => quietPane(() => listing);

	const settle = afterFirstPaint;

	it('shows a new listing\'s first rows at once and keeps the shown order for a new sort until the worker answers', async () => {
		vi.stubGlobal('Worker', FakeWorker);
		const vm = new ViewManager(pane(files));
		const ascending = sortFiles(files, nameAsc, plain);
		const first = paths(vm.sortedFiles);
		expect(first.slice(0, 100)).toEqual(paths(ascending.slice(0, 100)));
		await settle();
		const worker = FakeWorker.all[0];
		expect(worker.inbox).toHaveLength(1);

		vm.toggleSortOrder();
		flushSync();
		expect(paths(vm.sortedFiles)).toEqual(first);
		await settle();
		// The answer for the old order is dropped.
		worker.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(first);

		worker.answer();
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(paths(sortFiles(files, [{ property: 'name', order: 'desc' }], plain)));
		vm.destroy();
		expect(worker.terminated).toBe(true);
	});

	it('sorts here when the worker fails, and keeps small lists here from the start', async () => {
		vi.stubGlobal('Worker', FakeWorker);
		vi.spyOn(console, 'warn').mockImplementation(() => {});
		FakeWorker.broken = true;
		const vm = new ViewManager(pane(files));
		void vm.sortedFiles;
		await settle();
		expect(paths(vm.sortedFiles)).toEqual(paths(sortFiles(files, nameAsc, plain)));

		FakeWorker.all = [];
		FakeWorker.broken = false;
		const few = new ViewManager(pane(small));
		expect(few.sortedFiles.map((f) => f.name)).toEqual(['a', 'b', 'c']);
		expect(FakeWorker.all).toHaveLength(0);
	});
});
