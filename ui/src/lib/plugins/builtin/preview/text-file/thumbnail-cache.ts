// Module-wide caches of drawn thumbnails: a least-recently-used map of key to picture, and the
// renders in progress so concurrent tiles of one key share one render.

export class ThumbnailCache {
	#entries = new Map<string, string>();
	#pending = new Map<string, Promise<unknown>>();

	constructor(readonly limit: number) {}

	get size(): number {
		return this.#entries.size;
	}

	/** A hit makes the key the newest. */
	get(key: string): string | undefined {
		const value = this.#entries.get(key);
		if (value === undefined) return undefined;
		this.#entries.delete(key);
		this.#entries.set(key, value);
		return value;
	}

	set(key: string, value: string): void {
		this.#entries.delete(key);
		this.#entries.set(key, value);
		while (this.#entries.size > this.limit) this.#entries.delete(this.#entries.keys().next().value as string);
	}

	/** Runs `render` once per key at a time; later callers join the run in progress. */
	share<T>(key: string, render: () => Promise<T>): Promise<T> {
		const running = this.#pending.get(key) as Promise<T> | undefined;
		if (running) return running;
		const run = render().finally(() => this.#pending.delete(key));
		this.#pending.set(key, run);
		return run;
	}
}

/** Path, size and modified time joined by NUL: a changed file misses every cache. */
export const contentKey = (file: { path: string; size?: number; modified?: number | null }) =>
	`${file.path}\0${file.size ?? ''}\0${file.modified ?? ''}`;
