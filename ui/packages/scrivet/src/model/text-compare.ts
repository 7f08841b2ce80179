// Common beginnings and ends of two long texts, compared a chunk at a time.
const CHUNK = 1024;

/** Length of the common beginning of two texts. */
export function commonPrefixLength(a: string, b: string): number {
	const n = Math.min(a.length, b.length);
	let i = 0;
	while (i + CHUNK <= n && a.slice(i, i + CHUNK) === b.slice(i, i + CHUNK)) i += CHUNK;
	while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i++;
	return i;
}

/** Length of the common end of two texts, at most `max`. */
export function commonSuffixLength(a: string, b: string, max: number): number {
	let k = 0;
	while (k + CHUNK <= max && a.slice(a.length - k - CHUNK, a.length - k) === b.slice(b.length - k - CHUNK, b.length - k)) k += CHUNK;
	while (k < max && a.charCodeAt(a.length - 1 - k) === b.charCodeAt(b.length - 1 - k)) k++;
	return k;
}
