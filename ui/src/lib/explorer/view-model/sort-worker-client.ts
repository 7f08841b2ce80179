// Sorts of large listings on a worker, so the window keeps answering while they run.
import type { FileEntry } from '../file-entry';
import { applySortOrder, encodeListing, transferablesOf, type SortJob } from './sort-job';
import { createComparator, type SortContext, type SortCriteria } from './sorting';

/** Lists shorter than this sort on the calling thread. */
export const OFF_THREAD_SORT_MIN = 5_000;

/** How many leading entries the provisional order puts in their final place. */
export const PROVISIONAL_HEAD = 256;

interface Queued {
	files: readonly FileEntry[];
	job: SortJob;
	resolve(sorted: FileEntry[] | null): void;
	reject(err: Error): void;
}

type WorkerFactory = () => Worker;

const defaultFactory: WorkerFactory = () => new Worker(new URL('./sort-worker.ts', import.meta.url), { type: 'module' });

/**
 * One worker, one sort at a time. A sort asked for while another runs waits, and a later request
 * replaces a waiting one (which then answers null), so bursts of listings never pile up.
 */
export class OffThreadSorter {
	#factory: WorkerFactory;
	#worker: Worker | null = null;
	#running: (Queued & { id: number }) | null = null;
	#waiting: Queued | null = null;
	#nextId = 1;
	// The listing the worker holds, so sorting it again sends only the criteria.
	#sent: readonly FileEntry[] | null = null;

	constructor(factory: WorkerFactory = defaultFactory) {
		this.#factory = factory;
	}

	static get supported(): boolean {
		return typeof Worker !== 'undefined';
	}

	/** The files in sorted order; null when a later request replaced this one before it ran. */
	sort(files: readonly FileEntry[], job: SortJob): Promise<FileEntry[] | null> {
		return new Promise((resolve, reject) => {
			this.#waiting?.resolve(null);
			this.#waiting = { files, job, resolve, reject };
			this.#pump();
		});
	}

	destroy(): void {
		this.#worker?.terminate();
		this.#worker = null;
		this.#sent = null;
		const gone = new Error('sort worker stopped');
		this.#running?.reject(gone);
		this.#waiting?.reject(gone);
		this.#running = this.#waiting = null;
	}

	#pump() {
		if (this.#running || !this.#waiting) return;
		const next = { ...this.#waiting, id: this.#nextId++ };
		this.#waiting = null;
		this.#running = next;
		try {
			const worker = this.#ensureWorker();
			const job = next.job.listing || this.#holds(next.files) ? next.job : { ...next.job, listing: encodeListing(next.files) };
			if (job.listing) this.#sent = next.files;
			worker.postMessage({ id: next.id, job }, transferablesOf(job));
		} catch (err) {
			this.#fail(err instanceof Error ? err : new Error(String(err)));
		}
	}

	#holds(files: readonly FileEntry[]): boolean {
		const sent = this.#sent;
		if (!sent || sent.length !== files.length) return false;
		for (let i = 0; i < files.length; i++) if (sent[i] !== files[i]) return false;
		return true;
	}

	#ensureWorker(): Worker {
		if (this.#worker) return this.#worker;
		const worker = this.#factory();
		worker.onmessage = (event: MessageEvent<{ id: number; order?: Int32Array; error?: string }>) => {
			const running = this.#running;
			if (!running || running.id !== event.data.id) return;
			this.#running = null;
			if (event.data.order) running.resolve(applySortOrder(running.files, event.data.order));
			else running.reject(new Error(event.data.error ?? 'sort failed'));
			this.#pump();
		};
		worker.onerror = (event) => {
			event.preventDefault?.();
			this.#fail(new Error(event.message || 'sort worker failed'));
		};
		worker.onmessageerror = () => this.#fail(new Error('sort worker message could not be read'));
		this.#worker = worker;
		return worker;
	}

	#fail(err: Error) {
		this.#worker?.terminate();
		this.#worker = null;
		this.#sent = null;
		this.#running?.reject(err);
		this.#waiting?.reject(err);
		this.#running = this.#waiting = null;
	}
}

/**
 * What a large list shows while its sort runs elsewhere: the first `head` entries of the final
 * order, found in one pass, then the rest as listed. Entries that are neither folder nor file are
 * left out, as the full sort does.
 */
export function provisionalOrder(
	files: readonly FileEntry[],
	criteria: readonly SortCriteria[],
	context: SortContext,
	head = PROVISIONAL_HEAD
): FileEntry[] {
	const compare = createComparator(criteria, context, 'uncached');
	const listed = files.filter((f) => f.is_dir || f.is_file);
	const top: FileEntry[] = [];
	for (const entry of listed) {
		if (top.length === head && compare(entry, top[head - 1]) >= 0) continue;
		let lo = 0;
		let hi = top.length;
		while (lo < hi) {
			const mid = (lo + hi) >> 1;
			if (compare(entry, top[mid]) < 0) hi = mid;
			else lo = mid + 1;
		}
		top.splice(lo, 0, entry);
		if (top.length > head) top.pop();
	}
	const placed = new Set(top);
	return top.concat(listed.filter((f) => !placed.has(f)));
}
