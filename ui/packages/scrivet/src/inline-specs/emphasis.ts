// Emphasis spans by the usual delimiter-run procedure, one line at a time.

export interface EmphasisSpan {
	line: number;
	/** Offsets into the whole text. */
	start: number;
	end: number;
	kind: 'emphasis' | 'strong';
	inner: string;
}

const SPACE = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]/;
const PUNCT = /[!-/:-@[-`{-~\u2000-\u206f\u2e00-\u2e7f]/;

interface Run {
	ch: string;
	pos: number; // start of the remaining characters
	len: number; // remaining length
	origLen: number;
	canOpen: boolean;
	canClose: boolean;
	active: boolean;
}

function isSpace(c: string | undefined): boolean {
	return c === undefined || SPACE.test(c);
}
function isPunct(c: string | undefined): boolean {
	return c !== undefined && PUNCT.test(c);
}

/** Whether a delimiter run between `before` and `after` (undefined at a line's edge) is left- and right-flanking. */
export function flanking(before: string | undefined, after: string | undefined): { left: boolean; right: boolean } {
	return {
		left: !isSpace(after) && (!isPunct(after) || isSpace(before) || isPunct(before)),
		right: !isSpace(before) && (!isPunct(before) || isSpace(after) || isPunct(after))
	};
}

function lineSpans(text: string, lineStart: number, lineIndex: number, out: EmphasisSpan[], whole: string): void {
	const runs: Run[] = [];
	for (let i = 0; i < text.length; ) {
		const c = text[i];
		if (c === '\\') {
			i += 2;
			continue;
		}
		if (c !== '*' && c !== '_') {
			i++;
			continue;
		}
		let j = i;
		while (j < text.length && text[j] === c) j++;
		const before = i > 0 ? text[i - 1] : undefined;
		const after = j < text.length ? text[j] : undefined;
		const { left, right } = flanking(before, after);
		let canOpen: boolean, canClose: boolean;
		if (c === '*') {
			canOpen = left;
			canClose = right;
		} else {
			canOpen = left && (!right || isPunct(before));
			canClose = right && (!left || isPunct(after));
		}
		if (canOpen || canClose) runs.push({ ch: c, pos: i, len: j - i, origLen: j - i, canOpen, canClose, active: true });
		i = j;
	}
	if (runs.length < 2) return;
	// Lower bounds per (closer can open, first length mod 3), shared by both characters.
	const bottom = new Map<string, number>();
	let ci = 0;
	while (ci < runs.length) {
		const closer = runs[ci];
		if (!closer.active || !closer.canClose) {
			ci++;
			continue;
		}
		const key = `${closer.canOpen}:${closer.origLen % 3}`;
		const floor = bottom.get(key) ?? -1;
		let oi = ci - 1;
		let found = -1;
		for (; oi > floor; oi--) {
			const o = runs[oi];
			if (!o.active || o.ch !== closer.ch || !o.canOpen) continue;
			const odd =
				(o.canClose || closer.canOpen) && closer.origLen % 3 !== 0 && (o.origLen + closer.origLen) % 3 === 0;
			if (odd) continue;
			found = oi;
			break;
		}
		if (found >= 0) {
			const o = runs[found];
			const use = o.len >= 2 && closer.len >= 2 ? 2 : 1;
			const start = o.pos + o.len - use;
			const end = closer.pos + use;
			out.push({
				line: lineIndex,
				start: lineStart + start,
				end: lineStart + end,
				kind: use === 2 ? 'strong' : 'emphasis',
				inner: whole.slice(lineStart + start + use, lineStart + end - use)
			});
			for (let k = found + 1; k < ci; k++) runs[k].active = false;
			o.len -= use;
			closer.len -= use;
			closer.pos += use;
			if (o.len === 0) o.active = false;
			if (closer.len === 0) {
				closer.active = false;
				ci++;
			}
		} else {
			bottom.set(key, ci - 1);
			if (!closer.canOpen) closer.active = false;
			ci++;
		}
	}
}

export function parseEmphasis(text: string): EmphasisSpan[] {
	const out: EmphasisSpan[] = [];
	if (!/[*_]/.test(text)) return out;
	let lineStart = 0;
	let line = 0;
	for (let i = 0; i <= text.length; i++) {
		if (i === text.length || text[i] === '\n') {
			let lineEnd = i;
			if (lineEnd > lineStart && text[lineEnd - 1] === '\r') lineEnd--;
			lineSpans(text.slice(lineStart, lineEnd), lineStart, line, out, text);
			lineStart = i + 1;
			line++;
		}
	}
	return out;
}
