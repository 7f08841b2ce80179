// Where previews are built: on a module worker in the window, stopped when an expression runs too long.
import {
	buildBulkRenamePreview,
	type BulkRenameFile,
	type BulkRenamePreview,
	type BulkRenamePreviewInput
} from './bulk-rename-preview';
import { expandPreview, type CompactPreview } from './bulk-rename-preview-wire';

export const PREVIEW_TIME_LIMIT_MS = 2000;
export const EXPRESSION_TOO_LONG = 'The expression took too long';

export class PreviewTimeoutError extends Error {
	constructor() {
		super(EXPRESSION_TOO_LONG);
	}
}

/** A preview for the input's files; null when a later request replaced this one before it ran. */
export interface BulkRenamePreviewRunner {
	run<F extends BulkRenameFile>(input: BulkRenamePreviewInput<F>): Promise<BulkRenamePreview<F> | null>;
	destroy(): void;
}

/** Builds on the calling thread: tests, and pages without workers. */
export const inlinePreviewRunner: BulkRenamePreviewRunner = {
	run: async (input) => buildBulkRenamePreview(input),
	destroy: () => {}
};

interface Request {
	input: BulkRenamePreviewInput<BulkRenameFile>;
	resolve(preview: BulkRenamePreview<BulkRenameFile> | null): void;
	reject(err: Error): void;
}

type WorkerFactory = () => Worker;

const defaultFactory: WorkerFactory = () => new Worker(new URL('./bulk-rename-preview-worker.ts', import.meta.url), { type: 'module' });

/**
 * One worker, one preview at a time; a request made while one runs waits, and a later one
 * replaces it (the replaced answers null). A preview that runs past the limit ends the worker
 * and fails with `PreviewTimeoutError`; the next request starts a fresh worker.
 */
export class WorkerPreviewRunner implements BulkRenamePreviewRunner {
	#factory: WorkerFactory;
	#limitMs: number;
	#worker: Worker | null = null;
	#running: (Request & { id: number; timer: ReturnType<typeof setTimeout> }) | null = null;
	#waiting: Request | null = null;
	#nextId = 1;

	constructor(factory: WorkerFactory = defaultFactory, limitMs = PREVIEW_TIME_LIMIT_MS) {
		this.#factory = factory;
		this.#limitMs = limitMs;
	}

	run<F extends BulkRenameFile>(input: BulkRenamePreviewInput<F>): Promise<BulkRenamePreview<F> | null> {
		return new Promise((resolve, reject) => {
			this.#waiting?.resolve(null);
			this.#waiting = { input, resolve: resolve as Request['resolve'], reject };
			this.#pump();
		});
	}

	destroy(): void {
		this.#stopWorker();
		const gone = new Error('preview worker stopped');
		this.#running?.reject(gone);
		this.#waiting?.reject(gone);
		if (this.#running) clearTimeout(this.#running.timer);
		this.#running = this.#waiting = null;
	}

	#pump() {
		if (this.#running || !this.#waiting) return;
		const request = this.#waiting;
		this.#waiting = null;
		const id = this.#nextId++;
		const timer = setTimeout(() => this.#finish(id, () => request.reject(new PreviewTimeoutError()), true), this.#limitMs);
		this.#running = { ...request, id, timer };
		try {
			const { files, ...rest } = request.input;
			// Only what the preview reads crosses to the worker.
			const slim = files.map((f) => ({ name: f.name, path: f.path, is_dir: f.is_dir }));
			this.#ensureWorker().postMessage({ id, input: { ...rest, files: slim } });
		} catch (err) {
			this.#finish(id, () => request.reject(err instanceof Error ? err : new Error(String(err))), true);
		}
	}

	#finish(id: number, settle: () => void, stop: boolean) {
		if (this.#running?.id !== id) return;
		clearTimeout(this.#running.timer);
		this.#running = null;
		if (stop) this.#stopWorker();
		settle();
		this.#pump();
	}

	#stopWorker() {
		this.#worker?.terminate();
		this.#worker = null;
	}

	#ensureWorker(): Worker {
		if (this.#worker) return this.#worker;
		const worker = this.#factory();
		worker.onmessage = (event: MessageEvent<{ id: number; preview?: CompactPreview; error?: string }>) => {
			const running = this.#running;
			if (!running || running.id !== event.data.id) return;
			const { preview, error } = event.data;
			this.#finish(
				running.id,
				() => (preview ? running.resolve(expandPreview(running.input.files, preview)) : running.reject(new Error(error ?? 'preview failed'))),
				false
			);
		};
		worker.onerror = (event) => {
			event.preventDefault?.();
			const running = this.#running;
			if (running) this.#finish(running.id, () => running.reject(new Error(event.message || 'preview worker failed')), true);
			else this.#stopWorker();
		};
		this.#worker = worker;
		return worker;
	}
}

export const createPreviewRunner = (): BulkRenamePreviewRunner =>
	typeof Worker !== 'undefined' ? new WorkerPreviewRunner() : inlinePreviewRunner;
