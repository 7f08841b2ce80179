export interface LineWithOffsets {
	line: string;
	start: number;
	/** Offset of the terminator, or the text end. */
	end: number;
}

export function splitLinesWithOffsets(text: string): LineWithOffsets[] {
	const out: LineWithOffsets[] = [];
	let lineStart = 0;
	// Without a CR every line ends at an LF, found by searching (a long note's reading starts here).
	if (!text.includes('\r')) {
		for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', lineStart)) {
			out.push({ line: text.slice(lineStart, i), start: lineStart, end: i });
			lineStart = i + 1;
		}
		out.push({ line: text.slice(lineStart), start: lineStart, end: text.length });
		return out;
	}
	for (let i = 0; i < text.length; i++) {
		const c = text.charCodeAt(i);
		if (c === 13 || c === 10) {
			out.push({ line: text.slice(lineStart, i), start: lineStart, end: i });
			if (c === 13 && text.charCodeAt(i + 1) === 10) i++;
			lineStart = i + 1;
		}
	}
	out.push({ line: text.slice(lineStart), start: lineStart, end: text.length });
	return out;
}

/** The offset just past the line's terminator, or the text length. */
export function afterLineTerminator(text: string, line: LineWithOffsets): number {
	const e = line.end;
	if (e >= text.length) return text.length;
	if (text.charCodeAt(e) === 13 && text.charCodeAt(e + 1) === 10) return e + 2;
	return e + 1;
}

function countOf(text: string, ch: string, from = 0, to = text.length): number {
	let n = 0;
	for (let i = text.indexOf(ch, from); i >= 0 && i < to; i = text.indexOf(ch, i + 1)) n++;
	return n;
}

export function sourceLineAndCharacterCount(text: string): { lineCount: number; characterCount: number } {
	// Counted the way the split counts (CR LF, LF and CR each end a line), without building the lines:
	// every key press pays for this.
	const lf = countOf(text, '\n');
	let lineCount = 1 + lf;
	if (text.includes('\r')) lineCount += countOf(text, '\r') - countOf(text, '\r\n');
	return { lineCount, characterCount: text.length };
}

/** The counts behind a text's line count: LF, CR and CR LF pairs (a pair counts where its CR is). */
export interface LineEndCounts {
	lf: number;
	cr: number;
	crlf: number;
}

export function lineEndCounts(text: string, from = 0, to = text.length): LineEndCounts {
	const lf = countOf(text, '\n', from, to);
	const cr = text.includes('\r') ? countOf(text, '\r', from, to) : 0;
	return { lf, cr, crlf: cr ? countOf(text, '\r\n', from, to) : 0 };
}

export function lineCountOf(c: LineEndCounts): number {
	return 1 + c.lf + c.cr - c.crlf;
}

/**
 * The counts of a text that differs from an earlier one only in [start, oldEnd) of the old text and
 * [start, newEnd) of the new: the rest of both is the same, so only those parts are counted again.
 */
export function lineEndCountsAfterEdit(before: LineEndCounts, oldText: string, newText: string, start: number, oldEnd: number, newEnd: number): LineEndCounts {
	const was = partCounts(oldText, start, oldEnd);
	const now = partCounts(newText, start, newEnd);
	return { lf: before.lf - was.lf + now.lf, cr: before.cr - was.cr + now.cr, crlf: before.crlf - was.crlf + now.crlf };
}

// A part longer than this is counted by searching: a whole text read in (a long note's first
// reading) would cost several milliseconds character by character.
const SEARCHED_PART = 2048;

/**
 * The counts of [start, end), a short part read character by character (a search for a CR would run
 * on to the end of a text that has none); a CR just before the part pairs with what the part begins with.
 */
function partCounts(text: string, start: number, end: number): LineEndCounts {
	if (end - start > SEARCHED_PART) {
		const counts = lineEndCounts(text, start, end);
		if (start > 0 && text.charCodeAt(start - 1) === 13 && text.charCodeAt(start) === 10) counts.crlf++;
		return counts;
	}
	let lf = 0;
	let cr = 0;
	let crlf = 0;
	for (let i = Math.max(0, start - 1); i < end; i++) {
		const c = text.charCodeAt(i);
		if (c === 13 && text.charCodeAt(i + 1) === 10) crlf++;
		if (i < start) continue;
		if (c === 10) lf++;
		else if (c === 13) cr++;
	}
	return { lf, cr, crlf };
}

/** Number of "\n" before an offset. */
export function lineFeedsBefore(text: string, offset: number): number {
	return countOf(text, '\n', 0, Math.min(offset, text.length));
}

/** Number of "\n" in [from, to). */
export function lineFeedsBetween(text: string, from: number, to: number): number {
	return countOf(text, '\n', from, Math.min(to, text.length));
}

/** The line that starts at `start`, without its terminator; reads no further than that line. */
export function lineAt(text: string, start: number): string {
	let e = start;
	while (e < text.length) {
		const c = text.charCodeAt(e);
		if (c === 10 || c === 13) break;
		e++;
	}
	return text.slice(start, e);
}

/** The line holding `offset`: where it starts and where its text ends (before its line break). */
export function lineBoundsAt(text: string, offset: number): { start: number; end: number } {
	const start = text.lastIndexOf('\n', offset - 1) + 1;
	let end = text.indexOf('\n', offset);
	if (end < 0) end = text.length;
	if (end > start && text[end - 1] === '\r') end--;
	return { start, end };
}
