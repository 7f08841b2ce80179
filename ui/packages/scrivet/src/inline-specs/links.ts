import { normalizeLinkLabel, type LinkDefinition } from './link-definitions';
import { safeHref } from './safe-href';

export interface LinkImageParse {
	isImage: boolean;
	start: number;
	end: number;
	/** Label content range (inside the brackets). */
	labelStart: number;
	labelEnd: number;
	/** True when the destination was written inline in parentheses. */
	inlineDestination: boolean;
	href: string | null;
	title: string | null;
	referenceLabel?: string;
}

/** Remembers the last closing-bracket search so a long run of "[" stays linear. */
export class BracketSearchMemo {
	private from = -1;
	private result = -1;
	constructor(private readonly text: string) {}

	/** The first "]" not escaped by a backslash at or after `from`, or -1. */
	nextClose(from: number): number {
		if (this.from >= 0 && from >= this.from && (this.result < 0 || from <= this.result)) return this.result;
		const t = this.text;
		let i = from;
		while (i < t.length) {
			const c = t.charCodeAt(i);
			if (c === 92) i += 2;
			else if (c === 93) break;
			else i++;
		}
		this.from = from;
		this.result = i < t.length ? i : -1;
		return this.result;
	}
}

function skipSpaces(t: string, i: number, end: number): number {
	while (i < end && (t[i] === ' ' || t[i] === '\t' || t[i] === '\n' || t[i] === '\r')) i++;
	return i;
}

function parseInlineDestination(t: string, i: number, end: number): { href: string; title: string | null; end: number } | null {
	// i is just past "(".
	i = skipSpaces(t, i, end);
	let dest = '';
	if (t[i] === '<') {
		const close = t.indexOf('>', i + 1);
		if (close < 0 || close >= end) return null;
		dest = t.slice(i + 1, close);
		i = close + 1;
	} else {
		// A bare address: balanced parentheses belong to it, and an escaped one is a character.
		const s = i;
		let depth = 0;
		while (i < end && !/\s/.test(t[i])) {
			const c = t[i];
			if (c === '\\' && i + 1 < end && /[!-/:-@[-`{-~]/.test(t[i + 1])) {
				i += 2;
				continue;
			}
			if (c === '(') depth++;
			else if (c === ')') {
				if (depth === 0) break;
				depth--;
			}
			i++;
		}
		if (depth !== 0) return null;
		dest = t.slice(s, i);
	}
	dest = dest.trim();
	i = skipSpaces(t, i, end);
	let title: string | null = null;
	const q = t[i];
	if (q === '"' || q === "'" || q === '(') {
		const closeCh = q === '(' ? ')' : q;
		let depth = 0;
		let j = i + 1;
		let buf = '';
		for (; j < end; j++) {
			const c = t[j];
			if (c === '\\' && j + 1 < end) {
				buf += t[j + 1];
				j++;
				continue;
			}
			if (q === '(' && c === '(') depth++;
			else if (c === closeCh) {
				if (depth === 0) break;
				depth--;
			}
			buf += c;
		}
		if (j >= end) return null;
		title = buf;
		i = skipSpaces(t, j + 1, end);
	}
	if (t[i] !== ')') return null;
	return { href: dest, title, end: i + 1 };
}

/** A link or image starting at `at` ("[" or "!["), ending before `limit`. */
export function tryParseLinkImageAt(
	t: string,
	at: number,
	limit: number,
	defs: Map<string, LinkDefinition>,
	memo: BracketSearchMemo
): LinkImageParse | null {
	const isImage = t[at] === '!';
	const open = isImage ? at + 1 : at;
	if (t[open] !== '[') return null;
	const close = memo.nextClose(open + 1);
	if (close < 0 || close >= limit) return null;
	const rawLabel = t.slice(open + 1, close);
	if (rawLabel.includes('\n') || rawLabel.includes('\r')) return null;
	const label = rawLabel.replace(/\\(.)/g, '$1');
	// The destination or the second label follows the label directly: "[a] (b)" is no link.
	const after = close + 1;
	const base = { isImage, start: at, labelStart: open + 1, labelEnd: close };
	let secondLabel = false;
	if (t[after] === '(') {
		const d = parseInlineDestination(t, after + 1, limit);
		if (d) return { ...base, end: d.end, inlineDestination: true, href: safeHref(d.href), title: d.title };
	}
	if (t[after] === '[') {
		const c2 = t.indexOf(']', after + 1);
		if (c2 >= 0 && c2 < limit) {
			const second = t.slice(after + 1, c2);
			if (!second.includes('\n')) {
				// A label followed by a second label is a full or collapsed reference or no link, never a shortcut.
				secondLabel = true;
				const ref = second === '' ? label : second;
				const def = defs.get(normalizeLinkLabel(ref));
				if (def) {
					return {
						...base, end: c2 + 1, inlineDestination: false, href: safeHref(def.url), title: def.title ?? null,
						referenceLabel: second === '' ? label : second
					};
				}
			}
		}
	}
	const def = secondLabel ? undefined : defs.get(normalizeLinkLabel(label));
	if (def && label.trim() !== '') {
		return { ...base, end: close + 1, inlineDestination: false, href: safeHref(def.url), title: def.title ?? null, referenceLabel: label };
	}
	return null;
}
