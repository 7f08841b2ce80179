// A file's line breaks as it stores them (LF, CR LF or a lone CR, in any mix), so that a text
// edited with LF alone is written back with every line the person did not change ending as before.

/** The lines of a text as read, and the break after each of them but the last. */
export interface StoredLineBreaks {
	lines: string[];
	breaks: string[];
	/** The break given to lines the file never had: its most frequent one (LF when it has none). */
	usual: string;
}

const BREAK = /\r\n|\r|\n/g;

/** CR LF and lone CR become LF. */
export const normalizeLineBreaks = (text: string) => text.replace(/\r\n?/g, '\n');

export function readLineBreaks(raw: string): StoredLineBreaks {
	const lines: string[] = [];
	const breaks: string[] = [];
	const counts = new Map<string, number>();
	let start = 0;
	for (const match of raw.matchAll(BREAK)) {
		lines.push(raw.slice(start, match.index));
		breaks.push(match[0]);
		counts.set(match[0], (counts.get(match[0]) ?? 0) + 1);
		start = match.index + match[0].length;
	}
	lines.push(raw.slice(start));
	let usual = '\n';
	for (const [text, count] of counts) if (count > (counts.get(usual) ?? 0)) usual = text;
	return { lines, breaks, usual };
}

/**
 * The LF text as the file stores it. Lines before and after the edited run keep their own breaks.
 * Inside it the run's last line ends as the old run's last line did and the others as the old
 * line at their place (else as that last one); lines only inserted end as the line before them.
 */
export function withStoredBreaks(text: string, stored: StoredLineBreaks): string {
	const lines = text.split('\n');
	const old = stored.lines;
	const most = Math.min(lines.length, old.length);
	let head = 0;
	while (head < most && lines[head] === old[head]) head++;
	let tail = 0;
	while (tail < most - head && lines[lines.length - 1 - tail] === old[old.length - 1 - tail]) tail++;
	const oldRunEnd = old.length - tail; // exclusive
	const newRunEnd = lines.length - tail;
	const breakAt = (index: number) => stored.breaks[index] ?? stored.usual;
	const runBreak = (i: number) => {
		if (oldRunEnd === head) return head > 0 ? breakAt(head - 1) : stored.usual;
		return breakAt(i === newRunEnd - 1 ? oldRunEnd - 1 : Math.min(i, oldRunEnd - 1));
	};
	const out: string[] = [];
	for (let i = 0; i < lines.length; i++) {
		out.push(lines[i]);
		if (i === lines.length - 1) break;
		if (i < head) out.push(breakAt(i));
		else if (i >= newRunEnd) out.push(breakAt(i - newRunEnd + oldRunEnd));
		else out.push(runBreak(i));
	}
	return out.join('');
}
