// Tiles' heavy content mounts a few at a time, one frame's budget each, so a fast scroll never
// builds a whole screen of tiles in one long task. A tile that leaves before its turn is dropped.
import { flushSync } from 'svelte';

type Frame = (run: () => void) => number;

export class MountPacer {
	#queue = new Map<number, () => void>();
	#next = 0;
	#frame = 0;
	readonly #budgetMs: number;
	readonly #requestFrame: Frame;
	readonly #cancelFrame: (id: number) => void;
	readonly #now: () => number;
	readonly #flush: () => void;

	constructor({
		budgetMs = 10,
		requestFrame = (run) => requestAnimationFrame(run),
		cancelFrame = (id) => cancelAnimationFrame(id),
		now = () => performance.now(),
		flush = () => flushSync()
	}: { budgetMs?: number; requestFrame?: Frame; cancelFrame?: (id: number) => void; now?: () => number; flush?: () => void } = {}) {
		this.#budgetMs = budgetMs;
		this.#requestFrame = requestFrame;
		this.#cancelFrame = cancelFrame;
		this.#now = now;
		this.#flush = flush;
	}

	/** Runs `mount` in a coming frame, in the order asked; the answer withdraws the request. */
	request(mount: () => void): () => void {
		const id = this.#next++;
		this.#queue.set(id, mount);
		this.#schedule();
		return () => void this.#queue.delete(id);
	}

	get pending(): number {
		return this.#queue.size;
	}

	dispose(): void {
		this.#queue.clear();
		if (this.#frame) this.#cancelFrame(this.#frame);
		this.#frame = 0;
	}

	#schedule(): void {
		if (this.#frame || this.#queue.size === 0) return;
		this.#frame = this.#requestFrame(() => this.#run());
	}

	// Each mount is drawn before the clock is read, so the budget counts the drawing too.
	#run(): void {
		this.#frame = 0;
		const start = this.#now();
		for (const [id, mount] of this.#queue) {
			this.#queue.delete(id);
			mount();
			this.#flush();
			if (this.#now() - start >= this.#budgetMs) break;
		}
		this.#schedule();
	}
}
