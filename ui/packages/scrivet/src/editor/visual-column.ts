// The character position of a line whose horizontal coordinate is nearest to a requested one.

/** Offsets `from`..`to` of one line; `leftOf` gives an offset's horizontal coordinate (null when unknown). The first of equals wins. */
export function nearestColumnOffset(from: number, to: number, x: number, leftOf: (offset: number) => number | null): number {
	let best = from;
	let bestDistance = Infinity;
	for (let pos = from; pos <= to; pos++) {
		const left = leftOf(pos);
		if (left === null) continue;
		const d = Math.abs(left - x);
		if (d < bestDistance) {
			best = pos;
			bestDistance = d;
		}
	}
	return best;
}
