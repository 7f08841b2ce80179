// The reading of background icon sets' glyph texts off the page's thread.
import { fetchBytes } from './glyph-index';

/** Starts the reading worker, or answers null where there are no workers. */
type WorkerFactory = () => Worker | null;
const defaultReaderFactory: WorkerFactory = () =>
	typeof Worker === 'undefined' ? null : new Worker(new URL('./glyph-read-worker.ts', import.meta.url), { type: 'module' });

/**
 * Reads the bytes of background sets on a worker: a body of megabytes read on the page's thread
 * takes it in tasks of their own as the bytes arrive, whatever the page is drawing meanwhile. With
 * no worker (or one that fails to start) the page reads them itself.
 */
export class GlyphByteReader {
	#factory: WorkerFactory;
	#worker: Worker | null = null;
	#failed = false;
	#reads = new Map<number, { url: string; resolve: (bytes: ArrayBuffer) => void; reject: (error: Error) => void }>();
	#nextId = 1;

	constructor(factory: WorkerFactory = defaultReaderFactory) {
		this.#factory = factory;
	}

	read(url: string): Promise<ArrayBuffer> {
		const worker = this.#workerOrNull();
		if (!worker) return fetchBytes(url);
		// The worker resolves a relative address against its own script's.
		const absolute = globalThis.location ? new URL(url, globalThis.location.href).href : url;
		const id = this.#nextId++;
		return new Promise((resolve, reject) => {
			this.#reads.set(id, { url, resolve, reject });
			worker.postMessage({ id, url: absolute });
		});
	}

	#workerOrNull(): Worker | null {
		if (this.#worker || this.#failed) return this.#worker;
		try {
			this.#worker = this.#factory();
		} catch {
			this.#worker = null;
		}
		if (!this.#worker) {
			this.#failed = true;
			return null;
		}
		this.#worker.onmessage = (event: MessageEvent<{ id: number; bytes?: ArrayBuffer; error?: string }>) => {
			const read = this.#reads.get(event.data.id);
			if (!read) return;
			this.#reads.delete(event.data.id);
			if (event.data.bytes) read.resolve(event.data.bytes);
			else read.reject(new Error(event.data.error ?? 'icon glyphs: no reply'));
			// Nothing more to read: the thread goes until the next set.
			if (this.#reads.size === 0) this.#stop();
		};
		// A worker that cannot start hands its reads back to the page.
		this.#worker.onerror = () => {
			this.#failed = true;
			this.#stop();
			const reads = [...this.#reads.values()];
			this.#reads.clear();
			for (const read of reads) fetchBytes(read.url).then(read.resolve, read.reject);
		};
		return this.#worker;
	}

	#stop(): void {
		this.#worker?.terminate();
		this.#worker = null;
	}
}

/** The reader of the page's background sets. */
export const backgroundGlyphReader = new GlyphByteReader();
