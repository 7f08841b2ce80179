// Binary-comparable keys that order printable ASCII text exactly as the locale collator does, so
// large listings sort by plain string comparison. Text outside printable ASCII has no key.
const FIRST = 0x20;
const LAST = 0x7e;
const SEPARATOR = 0x01;

interface Weights {
	primary: number[];
	tertiary: number[];
}

let weights: Weights | null = null;

function buildWeights(collator: Intl.Collator): Weights {
	const chars: string[] = [];
	for (let c = FIRST; c <= LAST; c++) chars.push(String.fromCharCode(c));
	const base = new Intl.Collator(collator.resolvedOptions().locale, { sensitivity: 'base', numeric: false });
	const sorted = [...chars].sort((a, b) => collator.compare(a, b));
	const primary: number[] = [];
	const tertiary: number[] = [];
	let rank = 0;
	let tier = 0;
	sorted.forEach((ch, i) => {
		if (i > 0 && base.compare(sorted[i - 1], ch) !== 0) {
			rank++;
			tier = 0;
		} else if (i > 0) {
			tier++;
		}
		const code = ch.charCodeAt(0) - FIRST;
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
		codes[i] = weights.primary[code - FIRST];
		codes[n + 1 + i] = weights.tertiary[code - FIRST];
	}
	codes[n] = SEPARATOR;
	// One flat string: comparisons then run over contiguous characters.
	return String.fromCharCode(...codes);
}
