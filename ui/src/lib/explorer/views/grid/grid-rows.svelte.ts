// The Grid's virtual rows: estimated heights corrected by measurements batched per frame, the
// reader's place kept when a row above changes, and everything re-measured when the layout changes.
import { buildOffsets, computeVirtualRange } from 'brenmoor-ui';
import { OVERSCAN_ROWS, spanInSight } from '../cards/card-geometry';

export interface RowWindow {
	first: number;
	last: number;
}

type Frame = (run: () => void) => number;

export class GridRowHeights {
	#measured = $state.raw<ReadonlyMap<string, number>>(new Map());
	#pending = new Map<string, number>();
	#frame = 0;
	#layoutKey = '';
	readonly #requestFrame: Frame;
	readonly #cancelFrame: (id: number) => void;

	constructor(requestFrame: Frame = (run) => requestAnimationFrame(run), cancelFrame: (id: number) => void = (id) => cancelAnimationFrame(id)) {
		this.#requestFrame = requestFrame;
		this.#cancelFrame = cancelFrame;
	}

	/** Drops every measurement when the layout key changes. */
	setLayoutKey(key: string): void {
		if (key === this.#layoutKey) return;
		this.#layoutKey = key;
		this.#measured = new Map();
		this.#pending.clear();
		if (this.#frame) this.#cancelFrame(this.#frame);
		this.#frame = 0;
	}

	/** The offsets of `keys`, each row its measured height plus the gap, else the estimate. */
	offsets(keys: readonly string[], estimate: number, gap: number): Float64Array {
		const measured = this.#measured;
		return buildOffsets(keys.length, (i) => {
			const h = measured.get(keys[i]);
			return h === undefined ? estimate : h + gap;
		});
	}

	/**
	 * Queues a measured height; once per frame the queue is applied. `beforeApply` is told which
	 * heights change while the old ones still hold, so the view can keep the reader's place.
	 */
	measure(key: string, height: number, beforeApply?: (changed: ReadonlyMap<string, number>) => void): void {
		this.#pending.set(key, Math.max(1, Math.ceil(height)));
		if (this.#frame) return;
		this.#frame = this.#requestFrame(() => {
			this.#frame = 0;
			const pending = this.#pending;
			this.#pending = new Map();
			const changed = new Map([...pending].filter(([k, h]) => this.#measured.get(k) !== h));
			if (changed.size === 0) return;
			beforeApply?.(changed);
			this.#measured = new Map([...this.#measured, ...changed]);
		});
	}

	get measured(): ReadonlyMap<string, number> {
		return this.#measured;
	}
}

export function rowWindow(offsets: Float64Array, scrollTop: number, viewport: number): RowWindow | null {
	return computeVirtualRange({ count: offsets.length - 1, offset: scrollTop, size: viewport, overscan: OVERSCAN_ROWS, offsets });
}

/** The files of the mounted rows that overlap the `viewport` from `top`. */
export function rowsInSight<T>(mounted: readonly { row: { items: readonly T[] }; index: number }[], offsets: Float64Array, top: number, viewport: number): T[] {
	return mounted.filter(({ index }) => spanInSight(offsets[index], offsets[index + 1], top, top + viewport)).flatMap(({ row }) => row.items);
}

/** How far the scroll offset must move when rows wholly above it change height. */
export function anchorShift(offsets: Float64Array, keys: readonly string[], changed: ReadonlyMap<string, number>, estimate: number, gap: number, measured: ReadonlyMap<string, number>, scrollTop: number): number {
	let delta = 0;
	keys.forEach((key, i) => {
		const h = changed.get(key);
		if (h === undefined || offsets[i + 1] > scrollTop) return;
		const old = measured.get(key);
		delta += h + gap - (old === undefined ? estimate : old + gap);
	});
	return delta;
}
