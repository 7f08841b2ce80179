// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PropertyDef } from '../model/workspace-fields';
import type { WorkspaceCellDelta, WorkspaceChannel, WorkspaceOpenSnapshot } from '../model/workspace-types';
import { ARRANGED_VALUES_KEPT_MS, NOT_RETURNED, WorkspaceRepository } from './workspace-repository.svelte';

type Handler = (args: Record<string, unknown>) => unknown;

/** A fake channel: each command answers through a handler; calls are recorded. */
function fakeChannel(handlers: Record<string, Handler>) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const listeners = new Map<string, (payload: unknown) => void>();
	return {
		calls,
		callsOf: (name: string) => calls.filter((c) => c.name === name),
		emit: (event: string, payload: unknown) => listeners.get(event)?.(payload),
		invoke: (async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			const h = handlers[name];
			if (!h) throw new Error(`no handler for ${name}`);
			return h(args);
		}) as WorkspaceChannel['invoke'],
		listen: (async (event: string, handler: (payload: unknown) => void) => {
			listeners.set(event, handler);
			return () => listeners.delete(event);
		}) as NonNullable<WorkspaceChannel['listen']>
	};
}

const prop = (id: string, type = 'text', config: PropertyDef['config'] = null): PropertyDef => ({ id, name: id, displayName: id.toUpperCase(), type, config });
const at = { start: 0, end: 0 };

function snapshot(id: string, root: string, properties: PropertyDef[], files = ['a', 'b']): WorkspaceOpenSnapshot {
	return {
		descriptor: { workspaceId: id, rootPath: root },
		schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
		properties,
		files: files.map((f) => ({ id: `${id}-${f}`, path: `${root}/${f}.txt`, filename: `${f}.txt`, status: 'active' })),
		storageMode: 'local'
	};
}

const deferred = <T>() => {
	let resolve!: (v: T) => void;
	let reject!: (e: unknown) => void;
	const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
	return { promise, resolve, reject };
};

/** Answers every asked cell with valueText "<fileId>/<propertyId>". */
const echoCells = (args: Record<string, unknown>) => {
	const request = args.request as { cells: { fileId: string; propertyId: string }[] };
	return { cells: request.cells.map((c) => ({ ...c, value: { valueText: `${c.fileId}/${c.propertyId}` } })) };
};

const delta = (fileId: string, propertyId: string, version: number, valueText: string | null, extra: Partial<WorkspaceCellDelta> = {}): WorkspaceCellDelta => ({
	workspaceId: 'w1',
	fileId,
	propertyId,
	operation: valueText === null ? 'clear' : 'set',
	value: valueText === null ? null : { valueText },
	mutationVersion: version,
	...extra
});

describe('workspace repository: opening and fetching', () => {
	it('opens one record for two paths of one workspace and fetches each missing cell once', async () => {
		const channel = fakeChannel({
			get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')]),
			get_workspace_cells_cmd: echoCells
		});
		const repo = new WorkspaceRepository(channel);
		const first = await repo.acquireByPath('/ws');
		const second = await repo.acquireByPath('/ws/');
		const third = await repo.acquireByPath('/other-link');
		expect(first).toBe(second);
		expect(third).toBe(first);
		expect(first.references).toBe(3);
		expect(channel.callsOf('get_workspace_open_snapshot_cmd')).toHaveLength(2);

		const cell = { fileId: 'w1-a', propertyId: 'p' };
		const [r1, r2] = await Promise.all([first.request([cell, cell], 'presentation'), first.request([cell], 'semantic')]);
		expect(channel.callsOf('get_workspace_cells_cmd')).toHaveLength(1);
		expect(r1).toEqual({ requestedCells: 1, fetchedCells: 1, cacheHits: 0 });
		expect(r2.fetchedCells).toBe(0);
		expect(first.value('w1-a', 'p')).toEqual({ valueText: 'w1-a/p' });
		expect(await first.request([cell], 'presentation')).toEqual({ requestedCells: 1, fetchedCells: 0, cacheHits: 1 });
		expect(first.properties[0].name).toBe('P');
	});

	it('drops a reply for a cell invalidated while its fetch ran, and the follow-up fetches it again', async () => {
		const replies = [deferred<unknown>()];
		let calls = 0;
		const channel = fakeChannel({
			get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')]),
			get_workspace_cells_cmd: (args) => (calls++ === 0 ? replies[0].promise.then(() => ({ cells: [{ fileId: 'w1-a', propertyId: 'p', value: { valueText: 'stale' } }] })) : echoCells(args))
		});
		const record = await new WorkspaceRepository(channel).acquireByPath('/ws');
		const done = record.request([{ fileId: 'w1-a', propertyId: 'p' }], 'presentation');
		await Promise.resolve();
		record.invalidate('w1-a', 'p');
		expect(record.state('w1-a', 'p').status).toBe('unknown');
		replies[0].resolve(undefined);
		await done;
		expect(record.value('w1-a', 'p')).toEqual({ valueText: 'w1-a/p' });
		expect(channel.callsOf('get_workspace_cells_cmd')).toHaveLength(2);
	});

	it('marks a cell failing four times as an error with the last message, and the next demand fetches it again', async () => {
		vi.useFakeTimers();
		try {
			let fail = true;
			const channel = fakeChannel({
				get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')]),
				get_workspace_cells_cmd: (args) => {
					if (fail) throw new Error('disk unplugged');
					return echoCells(args);
				}
			});
			const record = await new WorkspaceRepository(channel).acquireByPath('/ws');
			const done = record.request([{ fileId: 'w1-a', propertyId: 'p' }], 'presentation');
			await vi.advanceTimersByTimeAsync(100 + 250 + 500);
			await done;
			expect(channel.callsOf('get_workspace_cells_cmd')).toHaveLength(4);
			expect(record.state('w1-a', 'p')).toEqual({ status: 'error', error: 'disk unplugged' });
			fail = false;
			await record.replaceDemand('pane:presentation', [{ fileId: 'w1-a', propertyId: 'p' }], 'presentation');
			expect(record.value('w1-a', 'p')).toEqual({ valueText: 'w1-a/p' });
		} finally {
			vi.useRealTimers();
		}
	});

	it('gives up on a cell the core never returns with the fixed message', async () => {
		vi.useFakeTimers();
		try {
			const channel = fakeChannel({
				get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')]),
				get_workspace_cells_cmd: () => ({ cells: [] })
			});
			const record = await new WorkspaceRepository(channel).acquireByPath('/ws');
			const done = record.request([{ fileId: 'w1-a', propertyId: 'p' }], 'presentation');
			await vi.advanceTimersByTimeAsync(1000);
			await done;
			expect(record.state('w1-a', 'p')).toEqual({ status: 'error', error: NOT_RETURNED });
		} finally {
			vi.useRealTimers();
		}
	});

	it('passes a failed open on and keeps no record for it', async () => {
		const channel = fakeChannel({ get_workspace_open_snapshot_cmd: () => Promise.reject('Not a Workspace Folder: /x') });
		const repo = new WorkspaceRepository(channel);
		await expect(repo.acquireByPath('/x')).rejects.toBe('Not a Workspace Folder: /x');
		expect(repo.recordByPath('/x')).toBeUndefined();
	});
});

describe('workspace repository: deltas and writes', () => {
	let repo: WorkspaceRepository;
	let channel: ReturnType<typeof fakeChannel>;
	beforeEach(() => {
		channel = fakeChannel({ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')]), get_workspace_cells_cmd: echoCells });
		repo = new WorkspaceRepository(channel);
	});

	it.each([
		['a newer version applies, an older one is dropped', [delta('w1-a', 'p', 5, 'five'), delta('w1-a', 'p', 3, 'three')], 1, 'five'],
		['version 0 applies to a cell never seen', [delta('w1-a', 'p', 0, 'zero')], 1, 'zero'],
		['the same version twice applies once', [delta('w1-a', 'p', 2, 'x'), delta('w1-a', 'p', 2, 'y')], 1, 'x'],
		['another workspace is skipped', [delta('w1-a', 'p', 1, 'x', { workspaceId: 'w2' })], 0, undefined],
		['a delta without id is matched by its path', [delta('w1-a', 'p', 1, 'by-path', { workspaceId: undefined, workspacePath: '/ws/' })], 1, 'by-path']
	])('%s', async (_, deltas, applied, text) => {
		const record = await repo.acquireByPath('/ws');
		expect(record.applyCanonicalDeltas(deltas)).toBe(applied);
		expect(record.value('w1-a', 'p')?.valueText).toBe(text);
	});

	it('tells whether it holds a value of a property: a cleared or pending cell holds none', async () => {
		const record = await repo.acquireByPath('/ws');
		expect(record.holdsValuesOf('p')).toBe(false);
		record.applyCanonicalDeltas([{ ...delta('w1-a', 'p', 1, null), operation: 'clear' }, { ...delta('w1-b', 'p', 1, null), value: { rollupPending: true } }]);
		expect(record.holdsValuesOf('p')).toBe(false);
		record.applyCanonicalDeltas([delta('w1-c', 'p', 1, 'set')]);
		expect(record.holdsValuesOf('p')).toBe(true);
		expect(record.holdsValuesOf('q')).toBe(false);
	});

	it('removes a pending cell nobody demands without fetching, and refetches a demanded one', async () => {
		const record = await repo.acquireByPath('/ws');
		record.applyCanonicalDeltas([delta('w1-a', 'p', 1, 'old'), delta('w1-b', 'p', 1, 'old')]);
		await record.replaceDemand('pane:presentation', [{ fileId: 'w1-b', propertyId: 'p' }], 'presentation');
		const pending = (f: string) => ({ ...delta(f, 'p', 2, null), operation: 'set', value: { rollupPending: true } });
		record.applyCanonicalDeltas([pending('w1-a'), pending('w1-b')]);
		expect(record.state('w1-a', 'p').status).toBe('unknown');
		expect(record.state('w1-b', 'p').status).toBe('loading');
		await vi.waitFor(() => expect(record.value('w1-b', 'p')).toEqual({ valueText: 'w1-b/p' }));
		expect((channel.callsOf('get_workspace_cells_cmd').at(-1)!.args.request as { cells: unknown[] }).cells).toEqual([{ fileId: 'w1-b', propertyId: 'p' }]);
	});

	it('runs two quick writes of one cell in order; the first failing leaves the second value', async () => {
		const record = await repo.acquireByPath('/ws');
		const key = { fileId: 'w1-a', propertyId: 'p' };
		const first = deferred<never>();
		const secondReply = deferred<{ cell: WorkspaceCellDelta; dependentDeltas: WorkspaceCellDelta[] }>();
		const second = vi.fn(() => secondReply.promise);
		const w1 = record.mutateCell(key, { valueText: 'one' }, () => first.promise);
		const w2 = record.mutateCell(key, { valueText: 'two' }, second);
		await Promise.resolve();
		expect(second).not.toHaveBeenCalled();
		expect(record.value('w1-a', 'p')?.valueText).toBe('two');
		first.reject(new Error('read-only'));
		await expect(w1).rejects.toThrow('read-only');
		expect(record.value('w1-a', 'p')?.valueText).toBe('two');
		expect(second).toHaveBeenCalledOnce();
		secondReply.resolve({ cell: delta('w1-a', 'p', 7, 'second'), dependentDeltas: [] });
		await w2;
		expect(record.value('w1-a', 'p')?.valueText).toBe('second');
	});

	it('rolls a failed write back to the previous state, an unknown cell to no entry', async () => {
		const record = await repo.acquireByPath('/ws');
		record.applyCanonicalDeltas([delta('w1-a', 'p', 1, 'kept')]);
		const fail = () => Promise.reject(new Error('no'));
		await expect(record.mutateCell({ fileId: 'w1-a', propertyId: 'p' }, { valueText: 'x' }, fail)).rejects.toThrow();
		await expect(record.mutateCell({ fileId: 'w1-b', propertyId: 'p' }, { valueText: 'x' }, fail)).rejects.toThrow();
		expect(record.value('w1-a', 'p')?.valueText).toBe('kept');
		expect(record.cells.has('w1-b\u0000p')).toBe(false);
	});

	it('makes no call for an empty batch and keeps the last value of a duplicated key', async () => {
		const record = await repo.acquireByPath('/ws');
		const task = vi.fn(async () => ({ cells: [delta('w1-a', 'p', 3, 'last')], dependentDeltas: [delta('w1-b', 'p', 3, 'dep')] }));
		expect(await record.mutateCells([], task)).toEqual({ cells: [], dependentDeltas: [] });
		expect(task).not.toHaveBeenCalled();
		const key = { fileId: 'w1-a', propertyId: 'p' };
		const done = record.mutateCells([{ key, value: { valueText: 'first' } }, { key, value: { valueText: 'mid' } }], task);
		expect(record.value('w1-a', 'p')?.valueText).toBe('mid');
		await done;
		expect(record.value('w1-a', 'p')?.valueText).toBe('last');
		expect(record.value('w1-b', 'p')?.valueText).toBe('dep');
	});
});

describe('workspace repository: cells nobody shows', () => {
	const cell = (fileId: string) => ({ fileId, propertyId: 'p' });
	const asked = (channel: ReturnType<typeof fakeChannel>) =>
		channel.callsOf('get_workspace_cells_cmd').flatMap((c) => (c.args.request as { cells: { fileId: string }[] }).cells.map((k) => k.fileId));
	const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

	it('drops a value once its last owner lets go, keeps one that moves to another owner in the same task, and fetches a dropped one again', async () => {
		const channel = fakeChannel({ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')], ['a', 'b', 'c']), get_workspace_cells_cmd: echoCells });
		const record = await new WorkspaceRepository(channel).acquireByPath('/ws');
		await record.replaceDemand('pane:presentation', [cell('w1-a'), cell('w1-b')], 'presentation');
		await record.replaceDemand('pane:semantic', [cell('w1-c')], 'semantic');
		// Scrolled: b leaves the screen for the overscan, a leaves both; the sort still holds c.
		void record.replaceDemand('pane:presentation', [], 'presentation');
		void record.replaceDemand('pane:overscan', [cell('w1-b')], 'overscan');
		await settled();
		expect([record.state('w1-a', 'p').status, record.value('w1-b', 'p'), record.value('w1-c', 'p')]).toEqual(['unknown', { valueText: 'w1-b/p' }, { valueText: 'w1-c/p' }]);
		expect(record.cells.size).toBe(2);
		await record.replaceDemand('pane:presentation', [cell('w1-a')], 'presentation');
		expect(record.value('w1-a', 'p')).toEqual({ valueText: 'w1-a/p' });
		expect(asked(channel)).toEqual(['w1-a', 'w1-b', 'w1-c', 'w1-a']);
	});

	it('drops a value let go while its fetch ran once the answer is in, and keeps one being written', async () => {
		const reply = deferred<unknown>();
		const channel = fakeChannel({ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')]), get_workspace_cells_cmd: (args) => reply.promise.then(() => echoCells(args)) });
		const record = await new WorkspaceRepository(channel).acquireByPath('/ws');
		const fetched = record.replaceDemand('pane:presentation', [cell('w1-a')], 'presentation');
		void record.replaceDemand('pane:presentation', [], 'presentation');
		await settled();
		reply.resolve(null);
		await fetched;
		await settled();
		expect(record.state('w1-a', 'p').status).toBe('unknown');

		const write = deferred<{ cell: WorkspaceCellDelta; dependentDeltas: WorkspaceCellDelta[] }>();
		record.applyCanonicalDeltas([delta('w1-b', 'p', 1, 'shown')]);
		await record.replaceDemand('pane:presentation', [cell('w1-b')], 'presentation');
		const written = record.mutateCell(cell('w1-b'), { valueText: 'typed' }, () => write.promise);
		void record.replaceDemand('pane:presentation', [], 'presentation');
		await settled();
		expect(record.value('w1-b', 'p')).toEqual({ valueText: 'typed' });
		write.resolve({ cell: delta('w1-b', 'p', 2, 'saved'), dependentDeltas: [] });
		await written;
		expect(record.value('w1-b', 'p')).toEqual({ valueText: 'saved' });
	});
	it('holds the values asked for with the snapshot, so the view demanding them asks nothing, and lets them go when none does', async () => {
		vi.useFakeTimers();
		try {
			const opened = { ...snapshot('w1', '/ws', [prop('p'), prop('q')], ['a', 'b']) };
			const channel = fakeChannel({
				get_workspace_open_snapshot_cmd: (args) =>
					args.valuesOf
						? {
								...opened,
								values: [
									{ propertyId: 'p', cells: [{ valueText: 'pa' }, null] },
									// A column that does not match the files is passed over.
									{ propertyId: 'q', cells: [{ valueText: 'x' }] }
								]
							}
						: opened,
				get_workspace_cells_cmd: echoCells
			});
			const repo = new WorkspaceRepository(channel);
			const record = await repo.acquireByPath('/ws', ['p', 'p']);
			expect(channel.callsOf('get_workspace_open_snapshot_cmd')[0].args).toEqual({ selector: { path: '/ws' }, valuesOf: ['p'] });
			expect(record.snapshot).not.toHaveProperty('values');
			expect(record.value('w1-a', 'p')).toEqual({ valueText: 'pa' });
			expect(record.state('w1-b', 'p')).toEqual({ status: 'ready', value: null });
			expect(record.state('w1-a', 'q').status).toBe('unknown');
			expect(record.holdsValuesOf('p')).toBe(true);
			const result = await record.replaceDemand('pane:active-view', [cell('w1-a'), cell('w1-b')], 'semantic');
			expect(result).toMatchObject({ fetchedCells: 0, cacheHits: 2 });
			expect(channel.callsOf('get_workspace_cells_cmd')).toHaveLength(0);
			// Demanded, they stay past the while; let go, they go after it.
			await vi.advanceTimersByTimeAsync(ARRANGED_VALUES_KEPT_MS);
			expect(record.value('w1-a', 'p')).toEqual({ valueText: 'pa' });
			void record.replaceDemand('pane:active-view', [], 'semantic');
			await vi.advanceTimersByTimeAsync(ARRANGED_VALUES_KEPT_MS);
			expect(record.cells.size).toBe(0);
			// Held but never demanded: let go after the while too.
			const other = await new WorkspaceRepository(channel).acquireByPath('/ws', ['p']);
			expect(other.holdsValuesOf('p')).toBe(true);
			await vi.advanceTimersByTimeAsync(ARRANGED_VALUES_KEPT_MS);
			expect(other.cells.size).toBe(0);
			// Asked for nothing, the snapshot is asked as before.
			await new WorkspaceRepository(channel).acquireByPath('/ws', []);
			expect(channel.callsOf('get_workspace_open_snapshot_cmd').at(-1)!.args).toEqual({ selector: { path: '/ws' } });
			record.dispose();
			other.dispose();
		} finally {
			vi.useRealTimers();
		}
	});
	it('never reads back a value held with the snapshot once it changed, was dropped or failed to save, and finds it by a renamed path', async () => {
		const opened = snapshot('w1', '/ws', [prop('p')], ['a', 'b', 'c', 'd']);
		const channel = fakeChannel({
			get_workspace_open_snapshot_cmd: () => ({ ...opened, values: [{ propertyId: 'p', cells: ['a', 'b', 'c', 'd'].map((f) => ({ valueText: `held ${f}` })) }] }),
			get_workspace_cells_cmd: echoCells
		});
		const record = await new WorkspaceRepository(channel).acquireByPath('/ws', ['p']);
		record.applyCanonicalDeltas([delta('w1-a', 'p', 1, 'changed'), delta('w1-b', 'p', 1, null)]);
		record.invalidate('w1-c', 'p');
		await expect(record.mutateCell(cell('w1-d'), { valueText: 'typed' }, () => Promise.reject(new Error('disk full')))).rejects.toThrow('disk full');
		const read = (f: string) => [record.state(`w1-${f}`, 'p'), record.valueByPath(`/ws/${f}.txt`, 'p')];
		expect(['a', 'b', 'c', 'd'].map(read)).toEqual([
			[{ status: 'ready', value: { valueText: 'changed' } }, { valueText: 'changed' }],
			[{ status: 'ready', value: null }, undefined],
			[{ status: 'unknown' }, undefined],
			[{ status: 'ready', value: { valueText: 'held d' } }, { valueText: 'held d' }]
		]);
		record.updateFiles(record.workspaceFiles.map((f) => (f.id === 'w1-d' ? { ...f, path: '/ws/renamed.txt', filename: 'renamed.txt' } : f)));
		expect([record.valueByPath('/ws/renamed.txt', 'p'), record.valueByPath('/ws/d.txt', 'p')]).toEqual([{ valueText: 'held d' }, undefined]);
		// The property's values asked again: the held ones go too.
		record.invalidateProperty('p');
		expect([record.holdsValuesOf('p'), record.state('w1-d', 'p').status]).toEqual([false, 'unknown']);
		record.dispose();
	});
	it('keeps the values a view arranged by a while after it lets go, so arranging by them again asks nothing', async () => {
		vi.useFakeTimers();
		try {
			const channel = fakeChannel({ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p')], ['a', 'b']), get_workspace_cells_cmd: echoCells });
			const record = await new WorkspaceRepository(channel).acquireByPath('/ws');
			const both = [cell('w1-a'), cell('w1-b')];
			// A filter by p, cleared, then a group by p: the values are still there.
			await record.replaceDemand('pane:active-view', both, 'semantic');
			void record.replaceDemand('pane:active-view', [], 'semantic');
			await vi.advanceTimersByTimeAsync(ARRANGED_VALUES_KEPT_MS - 1);
			expect(record.value('w1-a', 'p')).toEqual({ valueText: 'w1-a/p' });
			await record.replaceDemand('pane:active-view', both, 'semantic');
			expect(asked(channel)).toEqual(['w1-a', 'w1-b']);
			// Let go for good: dropped once the while is over, and asked again when wanted.
			void record.replaceDemand('pane:active-view', [], 'semantic');
			await vi.advanceTimersByTimeAsync(ARRANGED_VALUES_KEPT_MS);
			expect(record.cells.size).toBe(0);
			await record.replaceDemand('pane:active-view', [cell('w1-a')], 'semantic');
			expect(asked(channel)).toEqual(['w1-a', 'w1-b', 'w1-a']);
			record.dispose();
			expect(vi.getTimerCount()).toBe(0);
		} finally {
			vi.useRealTimers();
		}
	});
});

describe('workspace repository: clocks and derived cells', () => {
	afterEach(() => vi.useRealTimers());

	it('fetches a "today" Formula again at local midnight and on focus, and runs no timer without such a demand', async () => {
		vi.useFakeTimers();
		vi.setSystemTime(new Date(2026, 5, 15, 23, 59, 0));
		const today = prop('f', 'formula', { formula: { ast: { kind: 'call', id: 'formula.root', span: at, functionName: 'today', arguments: [] }, dependencies: [] } });
		const later = prop('g', 'formula', { formula: { ast: { kind: 'property', id: 'formula.root', span: at, propertyId: 'f', propertyName: 'f' }, dependencies: ['f'] } });
		const channel = fakeChannel({ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p'), today, later]), get_workspace_cells_cmd: echoCells });
		const record = await new WorkspaceRepository(channel).acquireByPath('/ws');
		await record.replaceDemand('pane:presentation', [{ fileId: 'w1-a', propertyId: 'p' }], 'presentation');
		expect(vi.getTimerCount()).toBe(0);
		await record.replaceDemand('pane:presentation', [{ fileId: 'w1-a', propertyId: 'g' }], 'presentation');
		const fetches = () => channel.callsOf('get_workspace_cells_cmd').length;
		const before = fetches();
		await vi.advanceTimersByTimeAsync(60_000);
		expect(fetches()).toBe(before + 1);
		record.clockResumed();
		await vi.advanceTimersByTimeAsync(0);
		expect(fetches()).toBe(before + 2);
		record.releaseDemandOwners('pane:');
		expect(vi.getTimerCount()).toBe(0);
	});

	it('drops Rollups of every workspace that relates to a changed Name, and Formulas reading them', async () => {
		const target = snapshot('w2', '/target', [prop('n')], ['t']);
		const relation = prop('rel', 'relation', { targetCollection: '/target' });
		const rollup = prop('names', 'rollup', { rollupRelationPropertyId: 'rel' });
		const formula = prop('count', 'formula', { formula: { dependencies: ['names'] } });
		const channel = fakeChannel({
			get_workspace_open_snapshot_cmd: (args) => ((args.selector as { path: string }).path === '/target' ? target : snapshot('w1', '/ws', [prop('p'), relation, rollup, formula])),
			get_workspace_cells_cmd: echoCells
		});
		const repo = new WorkspaceRepository(channel);
		const source = await repo.acquireByPath('/ws');
		await repo.acquireByPath('/target');
		await source.request(['p', 'names', 'count'].map((propertyId) => ({ fileId: 'w1-a', propertyId })), 'semantic');
		channel.emit('workspace-catalog-reconciled', { workspaceId: 'w2', result: {} });
		expect(source.state('w1-a', 'names').status).toBe('unknown');
		expect(source.state('w1-a', 'count').status).toBe('unknown');
		expect(source.state('w1-a', 'p').status).toBe('ready');
	});

	it('drops the Relation cells naming a workspace whose members moved, in it and in every workspace relating to it', async () => {
		const target = snapshot('w2', '/target', [prop('n'), prop('self', 'relation', { targetWorkspaceId: 'w2' })], ['t']);
		const relation = prop('rel', 'relation', { targetCollection: '/target' });
		const other = prop('elsewhere', 'relation', { targetWorkspaceId: 'w9' });
		const formula = prop('first', 'formula', { formula: { dependencies: ['rel'] } });
		const channel = fakeChannel({
			get_workspace_open_snapshot_cmd: (args) => ((args.selector as { path: string }).path === '/target' ? target : snapshot('w1', '/ws', [prop('p'), relation, other, formula])),
			get_workspace_cells_cmd: echoCells
		});
		const repo = new WorkspaceRepository(channel);
		const source = await repo.acquireByPath('/ws');
		const held = await repo.acquireByPath('/target');
		await source.request(['p', 'rel', 'elsewhere', 'first'].map((propertyId) => ({ fileId: 'w1-a', propertyId })), 'semantic');
		await held.request(['n', 'self'].map((propertyId) => ({ fileId: 'w2-t', propertyId })), 'semantic');
		channel.emit('workspace-catalog-reconciled', { workspaceId: 'w2', result: {} });
		expect(['p', 'rel', 'elsewhere', 'first'].map((id) => source.state('w1-a', id).status)).toEqual(['ready', 'unknown', 'ready', 'unknown']);
		expect(['n', 'self'].map((id) => held.state('w2-t', id).status)).toEqual(['ready', 'unknown']);
	});

	it('drops the Relation cells naming a workspace when a refresh finds one of its members at another path, and keeps them when none moved', async () => {
		let files = [{ id: 'w2-t', path: '/target/t.md', filename: 't.md' }];
		const target = () => ({ ...snapshot('w2', '/target', [prop('n')], ['t']), files });
		const relation = prop('rel', 'relation', { targetWorkspaceId: 'w2' });
		const channel = fakeChannel({
			get_workspace_open_snapshot_cmd: (args) => {
				const selector = args.selector as { path?: string; workspaceId?: string };
				return selector.path === '/target' || selector.workspaceId === 'w2' ? target() : snapshot('w1', '/ws', [prop('p'), relation]);
			},
			get_workspace_cells_cmd: echoCells
		});
		const repo = new WorkspaceRepository(channel);
		const source = await repo.acquireByPath('/ws');
		const held = await repo.acquireByPath('/target');
		await source.request([{ fileId: 'w1-a', propertyId: 'rel' }], 'semantic');
		await repo.refresh(held);
		expect(source.state('w1-a', 'rel').status).toBe('ready');
		files = [{ id: 'w2-t', path: '/target/renamed.md', filename: 'renamed.md' }];
		await repo.refresh(held);
		expect(source.state('w1-a', 'rel').status).toBe('unknown');
	});

	it('reads the Relation and Rollup cells naming a workspace again when it is opened anew, as its data put back from the Trash is', async () => {
		let gone = true;
		const relation = prop('rel', 'relation', { targetWorkspaceId: 'w2' });
		const rollup = prop('count', 'rollup', { rollupRelationPropertyId: 'rel', rollupSourcePropertyId: 'name' });
		const channel = fakeChannel({
			get_workspace_open_snapshot_cmd: (args) =>
				(args.selector as { path?: string }).path === '/target' ? snapshot('w2', '/target', [prop('n')], ['t']) : snapshot('w1', '/ws', [prop('p'), relation, rollup]),
			get_workspace_cells_cmd: (args) => {
				const { cells } = args.request as { cells: { fileId: string; propertyId: string }[] };
				return { cells: cells.map((c) => ({ ...c, value: { valueText: gone ? 'Unavailable' : 'found' } })) };
			}
		});
		const repo = new WorkspaceRepository(channel);
		const source = await repo.acquireByPath('/ws');
		await source.replaceDemand('pane:1', ['rel', 'count', 'p'].map((propertyId) => ({ fileId: 'w1-a', propertyId })), 'semantic');
		gone = false;
		const target = await repo.acquireByPath('/target');
		await vi.waitFor(() => expect(['rel', 'count'].map((id) => source.value('w1-a', id)?.valueText)).toEqual(['found', 'found']));
		expect(source.value('w1-a', 'p')?.valueText).toBe('Unavailable');
		// Acquired again while held: nothing is read again.
		gone = true;
		await repo.acquireByPath('/target');
		repo.release(target);
		expect(source.value('w1-a', 'rel')?.valueText).toBe('found');
	});

	it('drops the dependents of a changed cell for that file only', async () => {
		const formula = prop('f', 'formula', { formula: { dependencies: ['p'] } });
		const channel = fakeChannel({ get_workspace_open_snapshot_cmd: () => snapshot('w1', '/ws', [prop('p'), formula]), get_workspace_cells_cmd: echoCells });
		const repo = new WorkspaceRepository(channel);
		const record = await repo.acquireByPath('/ws');
		await record.request(['w1-a', 'w1-b'].map((fileId) => ({ fileId, propertyId: 'f' })), 'semantic');
		repo.invalidateDerivedForDeltas([delta('w1-a', 'p', 4, 'new')]);
		expect(record.state('w1-a', 'f').status).toBe('unknown');
		expect(record.state('w1-b', 'f').status).toBe('ready');
		// The same version again is not seen twice.
		await record.request([{ fileId: 'w1-a', propertyId: 'f' }], 'semantic');
		repo.invalidateDerivedForDeltas([delta('w1-a', 'p', 4, 'new')]);
		expect(record.state('w1-a', 'f').status).toBe('ready');
	});
});
