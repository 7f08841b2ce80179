// Common beginnings and ends of two long texts. Pieces that double in length are compared until one
// differs, then that piece is halved down to a short one: a long text costs a few comparisons of long
// pieces (compared by the engine as a whole) instead of one a kilobyte.
const FIRST = 1024;
const LAST = 64;

/** Length of the common beginning of two texts. */
export function commonPrefixLength(a: string, b: string): number {
	const n = Math.min(a.length, b.length);
	// a[0, i) equals b[0, i).
	let i = 0;
	for (let step = FIRST; i < n; step *= 2) {
		const end = Math.min(i + step, n);
		if (a.slice(i, end) === b.slice(i, end)) {
			i = end;
			continue;
		}
		// They differ before `end`.
		let hi = end;
		while (hi - i > LAST) {
			const mid = (i + hi) >> 1;
			if (a.slice(i, mid) === b.slice(i, mid)) i = mid;
			else hi = mid;
		}
		break;
	}
	while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i++;
	return i;
}

/** Length of the common end of two texts, at most `max`. */
export function commonSuffixLength(a: string, b: string, max: number): number {
	const n = Math.min(max, a.length, b.length);
	// The last k characters are equal.
	let k = 0;
	for (let step = FIRST; k < n; step *= 2) {
		const end = Math.min(k + step, n);
		if (a.slice(a.length - end, a.length - k) === b.slice(b.length - end, b.length - k)) {
			k = end;
			continue;
		}
		let hi = end;
		while (hi - k > LAST) {
			const mid = (k + hi) >> 1;
			if (a.slice(a.length - mid, a.length - k) === b.slice(b.length - mid, b.length - k)) k = mid;
			else hi = mid;
		}
		break;
	}
	while (k < n && a.charCodeAt(a.length - 1 - k) === b.charCodeAt(b.length - 1 - k)) k++;
	return k;
}
