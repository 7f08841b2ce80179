// @vitest-environment node
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { BULK_RENAME_DEFAULT_OPTIONS, buildBulkRenamePreview, type BulkRenamePreviewInput } from './bulk-rename-preview';
import { PreviewTimeoutError, WorkerPreviewRunner } from './bulk-rename-preview-runner';
import { compactPreview } from './bulk-rename-preview-wire';

/** A worker that answers on demand, as the preview worker would; `hang` never answers. */
class FakeWorker {
	static made: FakeWorker[] = [];
	onmessage: ((e: MessageEvent) => void) | null = null;
	onerror: ((e: ErrorEvent) => void) | null = null;
	inbox: { id: number; input: BulkRenamePreviewInput }[] = [];
	terminated = false;
	constructor() {
		FakeWorker.made.push(this);
	}
	postMessage(message: { id: number; input: BulkRenamePreviewInput }) {
		this.inbox.push(structuredClone(message));
	}
	answer() {
		const { id, input } = this.inbox.shift()!;
		this.onmessage?.({ data: { id, preview: compactPreview(buildBulkRenamePreview(input)) } } as MessageEvent);
	}
	terminate() {
		this.terminated = true;
	}
}

const input = (pattern: string): BulkRenamePreviewInput => ({
	files: [{ name: 'a.txt', path: '/d/a.txt', is_dir: false, extra: 'stays home' } as never],
	pattern,
	template: 'b',
	options: { ...BULK_RENAME_DEFAULT_OPTIONS },
	platform: 'linux',
	metadata: new Map(),
	loading: new Set()
});

beforeEach(() => {
	vi.useFakeTimers();
	FakeWorker.made = [];
});
afterEach(() => vi.useRealTimers());

it('answers with the caller’s files, replaces a waiting request, and stops a worker that runs past 2 s', async () => {
	const runner = new WorkerPreviewRunner(() => new FakeWorker() as unknown as Worker);
	const first = runner.run(input('a'));
	const replaced = runner.run(input('x'));
	const latest = runner.run(input('^a$'));
	const worker = FakeWorker.made[0];
	expect(worker.inbox.map((m) => m.input.pattern)).toEqual(['a']);
	expect(Object.keys(worker.inbox[0].input.files[0])).toEqual(['name', 'path', 'is_dir']);
	expect(await replaced).toBeNull();
	worker.answer();
	const answered = await first;
	expect(answered?.rows.map((r) => [r.proposedName, r.status])).toEqual([['b.txt', 'changed']]);
	expect(answered?.rows[0].file).toHaveProperty('extra', 'stays home');

	// The latest request now runs; it never answers.
	expect(worker.inbox.map((m) => m.input.pattern)).toEqual(['^a$']);
	const timedOut = latest.catch((err) => err);
	await vi.advanceTimersByTimeAsync(1999);
	expect(worker.terminated).toBe(false);
	await vi.advanceTimersByTimeAsync(1);
	expect(await timedOut).toBeInstanceOf(PreviewTimeoutError);
	expect((await timedOut).message).toBe('The expression took too long');
	expect(worker.terminated).toBe(true);

	// The next request gets a fresh worker.
	const after = runner.run(input('a'));
	expect(FakeWorker.made).toHaveLength(2);
	FakeWorker.made[1].answer();
	expect((await after)?.renameRows).toHaveLength(1);
	runner.destroy();
	expect(FakeWorker.made[1].terminated).toBe(true);
});
