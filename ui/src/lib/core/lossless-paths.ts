// A name on disk that is not UTF-8 reaches the page as text with U+FFFD in it, and beside it
// its bytes percent-encoded ("path_encoded"). The page keeps the paths as text; this table
// gives each such text its bytes back wherever a path goes to the core: every command's path
// arguments (as "<key>Encoded" beside the text) and every header or route that carries one.

const ENCODED_KEY = 'path_encoded';
const MARK = '"' + ENCODED_KEY + '":"';
// A listing's columns give them as [text, bytes] pairs.
const COLUMNS_KEY = 'encodedPaths';
const COLUMNS_MARK = '"' + COLUMNS_KEY + '":[[';
// The rows of a few large listings; the oldest go first.
const LIMIT = 200_000;

const table = new Map<string, string>();

/** Keeps the bytes of `path` (its text form) given as `encoded`. */
export function rememberEncodedPath(path: string, encoded: string): void {
	if (table.has(path)) table.delete(path);
	table.set(path, encoded);
	if (table.size > LIMIT) table.delete(table.keys().next().value as string);
}

/**
 * The percent-encoded bytes of a path the core gave as lossy text, or of a path under such a
 * folder; undefined for any other.
 */
export function encodedPathOf(path: string): string | undefined {
	if (table.size === 0 || !path.includes('\uFFFD')) return undefined;
	const whole = table.get(path);
	if (whole !== undefined) return whole;
	for (let slash = path.lastIndexOf('/'); slash > 0; slash = path.lastIndexOf('/', slash - 1)) {
		const folder = table.get(path.slice(0, slash));
		if (folder !== undefined) return folder + path.slice(slash).replaceAll('%', '%25');
	}
	return undefined;
}

/** Whether a reply's or event's text may hold rows with encoded paths (a cheap look first). */
export function mayHoldEncodedPaths(text: string): boolean {
	return text.includes(MARK) || text.includes(COLUMNS_MARK);
}

/** Takes every `{path, path_encoded}` pair and listing columns' pairs found in a parsed reply or event payload. */
export function rememberEncodedPaths(value: unknown, depth = 0): void {
	if (value === null || typeof value !== 'object' || depth > 32) return;
	if (Array.isArray(value)) {
		for (const item of value) rememberEncodedPaths(item, depth + 1);
		return;
	}
	const record = value as Record<string, unknown>;
	const encoded = record[ENCODED_KEY];
	if (typeof encoded === 'string' && typeof record.path === 'string') rememberEncodedPath(record.path, encoded);
	const pairs = record[COLUMNS_KEY];
	if (Array.isArray(pairs)) {
		for (const pair of pairs) {
			if (Array.isArray(pair) && typeof pair[0] === 'string' && typeof pair[1] === 'string') rememberEncodedPath(pair[0], pair[1]);
		}
	}
	for (const key in record) {
		const item = record[key];
		if (item !== null && typeof item === 'object') rememberEncodedPaths(item, depth + 1);
	}
}

/**
 * The arguments with "<key>Encoded" beside every top-level path text (or list of them) whose
 * bytes differ from the text; the arguments themselves when there is none.
 */
export function withEncodedPaths(args: Record<string, unknown>): Record<string, unknown> {
	if (table.size === 0) return args;
	let out: Record<string, unknown> | null = null;
	for (const key of Object.keys(args)) {
		const value = args[key];
		let encoded: unknown;
		if (typeof value === 'string') {
			encoded = encodedPathOf(value);
		} else if (Array.isArray(value)) {
			const items = value.map((item) => (typeof item === 'string' ? (encodedPathOf(item) ?? null) : null));
			if (items.some((item) => item !== null)) encoded = items;
		}
		if (encoded === undefined) continue;
		out ??= { ...args };
		out[key + 'Encoded'] = encoded;
	}
	return out ?? args;
}

/** Clears the table (tests). */
export function forgetEncodedPaths(): void {
	table.clear();
}
