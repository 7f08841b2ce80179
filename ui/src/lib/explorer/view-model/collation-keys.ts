// Binary-comparable keys that order printable ASCII text exactly as the locale collator does, so
// large listings sort by plain string comparison. Text outside printable ASCII has no key.
const FIRST = 0x20;
const LAST = 0x7e;
const SEPARATOR = 0x01;

/** Weights indexed by character code; zero outside printable ASCII. */
interface Weights {
	primary: Uint16Array;
	tertiary: Uint16Array;
}

let weights: Weights | null = null;

function buildWeights(collator: Intl.Collator): Weights {
	const chars: string[] = [];
	for (let c = FIRST; c <= LAST; c++) chars.push(String.fromCharCode(c));
	const base = new Intl.Collator(collator.resolvedOptions().locale, { sensitivity: 'base', numeric: false });
	const sorted = [...chars].sort((a, b) => collator.compare(a, b));
	const primary = new Uint16Array(LAST + 1);
	const tertiary = new Uint16Array(LAST + 1);
	let rank = 0;
	let tier = 0;
	sorted.forEach((ch, i) => {
		if (i > 0 && base.compare(sorted[i - 1], ch) !== 0) {
			rank++;
			tier = 0;
		} else if (i > 0) {
			tier++;
		}
		const code = ch.charCodeAt(0);
		primary[code] = 0x100 + rank;
		tertiary[code] = 0x100 + tier;
	});
	return { primary, tertiary };
}

/** The key of a text, or null when it holds a character outside printable ASCII. */
export function asciiCollationKey(text: string, collator: Intl.Collator): string | null {
	weights ??= buildWeights(collator);
	const n = text.length;
	const codes = new Array<number>(2 * n + 1);
	for (let i = 0; i < n; i++) {
		const code = text.charCodeAt(i);
		if (code < FIRST || code > LAST) return null;
		codes[i] = weights.primary[code];
		codes[n + 1 + i] = weights.tertiary[code];
	}
	codes[n] = SEPARATOR;
	// One flat string: comparisons then run over contiguous characters.
	return String.fromCharCode(...codes);
}

/** Whether every character of the text is printable ASCII. */
export const isPrintableAscii = (text: string) => !/[^\x20-\x7e]/.test(text);

/** The characters a prefix key holds: 96 ** 8 stays below 2 ** 53, so the number is exact. */
export const PREFIX_KEY_CHARS = 8;
const PREFIX_BASE = 96;

/**
 * A number ordered as the texts' keys are, made of the first eight characters' primary weights:
 * of two texts with different numbers, the one with the greater number sorts after the other;
 * equal numbers tell nothing. NaN for a text outside printable ASCII, unless `printable` says it
 * is known to be inside. `start` and `end` read a part of `text` as the text; a `start` past `end`
 * reads an ended text.
 */
export function asciiPrefixKey(text: string, collator: Intl.Collator, start = 0, end = text.length, printable = false): number {
	weights ??= buildWeights(collator);
	if (!printable) {
		for (let i = start; i < end; i++) {
			const code = text.charCodeAt(i);
			if (code < FIRST || code > LAST) return NaN;
		}
	}
	const primary = weights.primary;
	const stop = end - start < PREFIX_KEY_CHARS ? end : start + PREFIX_KEY_CHARS;
	let key = 0;
	let i = start;
	// Ranks 1 to 95; 0 past the text's end, where the shorter text sorts first.
	for (; i < stop; i++) key = key * PREFIX_BASE + primary[text.charCodeAt(i)] - 0xff;
	for (; i < start + PREFIX_KEY_CHARS; i++) key *= PREFIX_BASE;
	return key;
}

/**
 * The order of the two texts' keys without building them (for one pass over a large list), or
 * null when either holds a character outside printable ASCII.
 */
export function compareAsciiCollation(a: string, b: string, collator: Intl.Collator): number | null {
	weights ??= buildWeights(collator);
	const { primary, tertiary } = weights;
	const la = a.length;
	const lb = b.length;
	const n = la < lb ? la : lb;
	let order = 0;
	let i = 0;
	// Up to the first primary difference; both texts' rest is then only checked for its range.
	for (; i < n; i++) {
		const ca = a.charCodeAt(i);
		const cb = b.charCodeAt(i);
		if (ca < FIRST || ca > LAST || cb < FIRST || cb > LAST) return null;
		if (ca !== cb && primary[ca] !== primary[cb]) {
			order = primary[ca] < primary[cb] ? -1 : 1;
			i++;
			break;
		}
	}
	for (let j = i; j < la; j++) {
		const c = a.charCodeAt(j);
		if (c < FIRST || c > LAST) return null;
	}
	for (let j = i; j < lb; j++) {
		const c = b.charCodeAt(j);
		if (c < FIRST || c > LAST) return null;
	}
	if (order !== 0) return order;
	return lengthThenCase(a, b, tertiary);
}

/** Two texts of equal primary weights: the shorter first (its separator sorts before any weight), then by case. */
function lengthThenCase(a: string, b: string, tertiary: Uint16Array): number {
	const la = a.length;
	if (la !== b.length) return la < b.length ? -1 : 1;
	for (let k = 0; k < la; k++) {
		const ta = tertiary[a.charCodeAt(k)];
		const tb = tertiary[b.charCodeAt(k)];
		if (ta !== tb) return ta < tb ? -1 : 1;
	}
	return 0;
}
