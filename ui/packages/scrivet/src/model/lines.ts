export interface LineWithOffsets {
	line: string;
	start: number;
	/** Offset of the terminator, or the text end. */
	end: number;
}

export function splitLinesWithOffsets(text: string): LineWithOffsets[] {
	const out: LineWithOffsets[] = [];
	let lineStart = 0;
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
