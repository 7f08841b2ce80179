// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFileEntry, type FileEntry } from '../file-entry';
import type { FileMetadata, MetadataProvider } from '$lib/plugins/types';
import { BULK_RENAME_DEFAULT_OPTIONS } from './bulk-rename-preview';
import { EXPRESSION_TOO_LONG, inlinePreviewRunner, PreviewTimeoutError, type BulkRenamePreviewRunner } from './bulk-rename-preview-runner';
import { BulkRenameState, type BulkRenameBackendOutcome, type BulkRenameConfig, type BulkRenameStateEnvironment } from './bulk-rename-state.svelte';

const files = (...names: string[]) => names.map((n) => makeFileEntry(n, `/d/${n}`));

function deferred<T>() {
	let resolve!: (v: T) => void;
	const promise = new Promise<T>((r) => (resolve = r));
	return { promise, resolve };
}

interface Harness {
	env: BulkRenameStateEnvironment;
	calls: { name: string; args?: Record<string, unknown> }[];
	replies: Record<string, (args?: Record<string, unknown>) => unknown>;
	frames: (() => void)[];
	config: BulkRenameConfig;
}

function harness(extra: Partial<BulkRenameStateEnvironment> = {}): Harness {
	const calls: Harness['calls'] = [];
	const replies: Harness['replies'] = {
		validate_bulk_rename_paths_cmd: (args) => ({ status: 'committed', renamed: args?.paths })
	};
	const frames: (() => void)[] = [];
	const config: BulkRenameConfig = { pattern: '', template: '', options: { ...BULK_RENAME_DEFAULT_OPTIONS } };
	const env: BulkRenameStateEnvironment = {
		invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
			calls.push({ name, args });
			return (await replies[name]?.(args)) as T;
		},
		runner: inlinePreviewRunner,
		config,
		requestFrame: (cb) => frames.push(cb),
		cancelFrame: (handle) => void (frames[handle - 1] = () => {}),
		...extra
	};
	return { env, calls, replies, frames, config };
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const statuses = (s: BulkRenameState) => s.rows.map((r) => `${r.proposedName}:${r.status}`);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('BulkRenameState', () => {
	it('checks the plan once, 150 ms after the last change, and shows a refusal as the plan error', async () => {
		const h = harness();
		const state = new BulkRenameState(files('a.txt', 'b.txt'), 'linux', h.env);
		await settle();
		state.setPattern('a');
		state.setTemplate('x');
		await settle();
		expect(statuses(state)).toEqual(['x.txt:changed', 'b.txt:unchanged']);
		expect(state.validating).toBe(true);
		expect(state.canRename).toBe(false);
		await vi.advanceTimersByTimeAsync(149);
		expect(h.calls).toEqual([]);
		h.replies.validate_bulk_rename_paths_cmd = () => ({ status: 'failed', message: 'Destination is occupied outside this rename: /d/x.txt', phase: 'validation', recovery: [] });
		await vi.advanceTimersByTimeAsync(1);
		expect(h.calls).toEqual([{ name: 'validate_bulk_rename_paths_cmd', args: { paths: [{ source: '/d/a.txt', destination: '/d/x.txt' }] } }]);
		expect(state.planError).toBe('Destination is occupied outside this rename: /d/x.txt');
		expect(state.error).toBe(state.planError);
		expect(state.validating).toBe(false);
		expect(state.canRename).toBe(false);
		// The configuration outlives the dialog.
		expect(h.config).toMatchObject({ pattern: 'a', template: 'x' });
	});

	it('drops the answer of a check a later change made stale', async () => {
		const h = harness();
		const first = deferred<unknown>();
		h.replies.validate_bulk_rename_paths_cmd = () => first.promise;
		const state = new BulkRenameState(files('a.txt', 'b.txt'), 'linux', h.env);
		state.setPattern('a');
		state.setTemplate('x');
		await vi.advanceTimersByTimeAsync(150);
		expect(h.calls).toHaveLength(1);
		h.replies.validate_bulk_rename_paths_cmd = (args) => ({ status: 'committed', renamed: args?.paths });
		state.setTemplate('y');
		first.resolve({ status: 'failed', message: 'stale refusal', phase: 'validation', recovery: [] });
		await settle();
		expect(state.planError).toBeNull();
		await vi.advanceTimersByTimeAsync(150);
		expect(state.planError).toBeNull();
		expect(state.canRename).toBe(true);
		expect(state.paths).toEqual([{ source: '/d/a.txt', destination: '/d/y.txt' }]);
	});

	it('loads metadata with four workers, rebuilds once a frame, and stops a load a new template made stale', async () => {
		const pending = new Map<string, ReturnType<typeof deferred<FileMetadata>>>();
		const extractMetadata = vi.fn((entry: { path: string }) => {
			const d = deferred<FileMetadata>();
			pending.set(entry.path, d);
			return d.promise;
		});
		const provider: MetadataProvider = { type: 'metadata', id: 'quorex.metadata.base', name: 'Base', extract: () => ({}), schema: { fields: [{ key: 'created', type: 'date' }] } };
		const h = harness({ metadata: { extractMetadata, getProvider: () => provider } });
		const list = files('a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg', 'f.jpg');
		const state = new BulkRenameState(list, 'linux', h.env);
		state.setPattern('^');
		state.setTemplate('{{file.metadata.created}}_');
		await settle();
		expect(extractMetadata).toHaveBeenCalledTimes(4);
		expect(state.loadingCount).toBe(6);
		expect(state.rows.every((r) => r.status === 'loading')).toBe(true);

		pending.get('/d/a.jpg')!.resolve({ raw: {}, extracted: { created: Date.UTC(2024, 0, 2) } });
		pending.get('/d/b.jpg')!.resolve({ raw: {}, extracted: {} });
		await settle();
		expect(h.frames).toHaveLength(1);
		expect(extractMetadata).toHaveBeenCalledTimes(6);
		h.frames[0]();
		await settle();
		expect(statuses(state).slice(0, 3)).toEqual(['2024-01-02_a.jpg:changed', 'null:invalid', 'null:loading']);
		expect(state.validating).toBe(false);

		// A new template starts a new load; answers of the old one change nothing.
		const old = ['/d/c.jpg', '/d/d.jpg', '/d/e.jpg', '/d/f.jpg'].map((path) => pending.get(path)!);
		state.setTemplate('{{file.metadata.created}}-');
		await settle();
		const calls = extractMetadata.mock.calls.length;
		expect(calls).toBe(10);
		for (const d of old) d.resolve({ raw: {}, extracted: { created: 0 } });
		await settle();
		expect(state.loadingCount).toBe(6);
		expect(extractMetadata.mock.calls.length).toBe(calls);
		state.destroy();
	});

	it('stops a runaway expression with the pattern error and keeps the rows excluded', async () => {
		const runner: BulkRenamePreviewRunner = { run: () => Promise.reject(new PreviewTimeoutError()), destroy: () => {} };
		const h = harness({ runner });
		const state = new BulkRenameState(files('a.txt', 'b.txt'), 'linux', h.env);
		state.setPattern('(a+)+$');
		await settle();
		expect(state.patternError).toBe(EXPRESSION_TOO_LONG);
		expect(state.rows.map((r) => [r.status, r.message])).toEqual([
			['invalid', EXPRESSION_TOO_LONG],
			['invalid', EXPRESSION_TOO_LONG]
		]);
		expect(state.canRename).toBe(false);
	});

	it('runs only a ready plan, and reports recovery and command errors', async () => {
		const h = harness();
		const state = new BulkRenameState(files('a.txt', 'b.txt'), 'linux', h.env);
		expect(await state.execute()).toEqual({ status: 'failed', message: 'Bulk Rename is not ready', phase: 'validation', recovery: [] });
		state.setPattern('^');
		state.setTemplate('n-');
		await vi.advanceTimersByTimeAsync(150);
		expect(state.canRename).toBe(true);

		const recovery = [{ originalPath: '/d/a.txt', currentPath: '/d/.quorex-bulk-rename-x-0-0', error: 'Could not restore the original path: denied' }];
		h.replies.bulk_rename_paths_cmd = () => ({ status: 'failed', message: 'Could not commit /d/n-b.txt: busy', phase: 'rollback', recovery });
		await state.execute();
		expect(state.executionError).toBe('Could not commit /d/n-b.txt: busy 1 item(s) need recovery.');
		expect(state.recovery).toEqual(recovery);

		h.replies.bulk_rename_paths_cmd = () => {
			throw 'channel closed';
		};
		expect(await state.execute()).toEqual({ status: 'failed', message: 'channel closed', phase: 'commit', recovery: [] });
		expect(state.executionError).toBe('channel closed');

		const renamed = [
			{ source: '/d/a.txt', destination: '/d/n-a.txt' },
			{ source: '/d/b.txt', destination: '/d/n-b.txt' }
		];
		h.replies.bulk_rename_paths_cmd = () => ({ status: 'committed', renamed });
		expect(await state.execute()).toEqual<BulkRenameBackendOutcome>({ status: 'committed', renamed });
		expect(h.calls.filter((c) => c.name === 'bulk_rename_paths_cmd').at(-1)?.args).toEqual({ paths: renamed });
		expect(state.executing).toBe(false);
	});
});
