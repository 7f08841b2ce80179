// Picture ratios learnt from thumbnails, keyed by path and modification time, applied once per frame.
import { clampRatio } from './masonry-layout';

export const MAX_RATIOS = 2000;

type Frame = (run: () => void) => number;

export const ratioKey = (file: { path: string; modified?: number | null }) => `${file.path}\u0000${file.modified ?? ''}`;

export class MasonryRatios {
	#ratios = $state.raw<ReadonlyMap<string, number>>(new Map());
	#queued = new Map<string, number>();
	#frame = 0;
	readonly #requestFrame: Frame;

	constructor(requestFrame: Frame = (run) => requestAnimationFrame(run)) {
		this.#requestFrame = requestFrame;
	}

	get(file: { path: string; modified?: number | null }): number | undefined {
		return this.#ratios.get(ratioKey(file));
	}

	/** Queues a thumbnail's natural size; `beforeApply` runs in the frame, before the layout changes. */
	report(file: { path: string; modified?: number | null }, width: number, height: number, beforeApply?: () => void): void {
		if (!(width > 0) || !(height > 0)) return;
		const key = ratioKey(file);
		const ratio = clampRatio(width / height);
		if (this.#ratios.get(key) === ratio && !this.#queued.has(key)) return;
		this.#queued.set(key, ratio);
		if (this.#frame) return;
		this.#frame = this.#requestFrame(() => {
			this.#frame = 0;
			beforeApply?.();
			const next = new Map(this.#ratios);
			for (const [k, r] of this.#queued) {
				next.delete(k);
				next.set(k, r);
			}
			this.#queued.clear();
			// The oldest entries go first.
			for (const k of next.keys()) {
				if (next.size <= MAX_RATIOS) break;
				next.delete(k);
			}
			this.#ratios = next;
		});
	}

	get size(): number {
		return this.#ratios.size;
	}
}
