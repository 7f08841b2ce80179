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

export function sourceLineAndCharacterCount(text: string): { lineCount: number; characterCount: number } {
	// Counted the way the split counts, without building the lines: every key press pays for this.
	let lineCount = 1;
	for (let i = 0; i < text.length; i++) {
		const c = text.charCodeAt(i);
		if (c === 10) lineCount++;
		else if (c === 13) {
			lineCount++;
			if (text.charCodeAt(i + 1) === 10) i++;
		}
	}
	return { lineCount, characterCount: text.length };
}

/** Number of "\n" before an offset. */
export function lineFeedsBefore(text: string, offset: number): number {
	let n = 0;
	for (let i = 0; i < offset && i < text.length; i++) if (text.charCodeAt(i) === 10) n++;
	return n;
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
