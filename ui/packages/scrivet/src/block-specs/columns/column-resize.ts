// Resizing two neighbouring lanes: the pair keeps its total; neither lane gets narrower than the
// smaller of 0.12 and a third of the pair.
export const COLUMN_KEY_STEP = 0.02;
export const MIN_COMMITTED_SHARE = 0.01;

export function resizeColumnPair(shares: readonly number[], k: number, delta: number): number[] {
	if (k < 0 || k + 1 >= shares.length) return [...shares];
	const total = shares[k] + shares[k + 1];
	const min = Math.min(0.12, total / 3);
	const left = Math.min(total - min, Math.max(min, shares[k] + delta));
	const out = [...shares];
	out[k] = left;
	out[k + 1] = total - left;
	return out;
}

/** The shares as written: each at least 0.01, together 1. */
export function commitColumnShares(shares: readonly number[]): number[] {
	const raised = shares.map((s) => Math.max(MIN_COMMITTED_SHARE, Number.isFinite(s) ? s : 0));
	const sum = raised.reduce((a, b) => a + b, 0);
	return raised.map((s) => s / sum);
}

export function columnKeyDelta(key: string): number {
	return key === 'ArrowLeft' ? -COLUMN_KEY_STEP : key === 'ArrowRight' ? COLUMN_KEY_STEP : 0;
}

/** The lanes' shares as read, an equal share where a lane has none. */
export function laneShares(lanes: readonly { data?: { widthRatio?: unknown } }[]): number[] {
	return lanes.map((l) => Number(l.data?.widthRatio) || 1 / Math.max(1, lanes.length));
}

/** A grid column template giving each lane its share (at least 0.01) as a fraction unit. */
export function columnGridTemplate(lanes: readonly { data?: { widthRatio?: unknown } }[]): string {
	return laneShares(lanes)
		.map((s) => `${Math.max(MIN_COMMITTED_SHARE, s)}fr`)
		.join(' ');
}
