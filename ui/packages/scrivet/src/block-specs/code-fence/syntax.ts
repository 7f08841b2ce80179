import type { EditorBlock } from '../../model/types';
import { FENCE_CLOSE, FENCE_OPEN, fenceLanguage, type Fence } from '../../reader/context';
import type { LineWithOffsets } from '../../model/lines';

// Only a line holding three backticks can open or close a fence: the others skip the patterns.
const mayFence = (line: string) => line.includes('```');

/** Pairs every opener with the next closer at least as long; unpaired openers are left out. */
export function scanClosedFences(lines: LineWithOffsets[]): { fences: Map<number, Fence>; unclosed: number[] } {
	const fences = new Map<number, Fence>();
	const unclosed: number[] = [];
	// Closer lines by backtick length, so an opener finds its closer without rescanning the text.
	const closers: { line: number; len: number }[] = [];
	for (let i = 0; i < lines.length; i++) {
		const m = mayFence(lines[i].line) && FENCE_CLOSE.exec(lines[i].line);
		if (m) closers.push({ line: i, len: m[1].length });
	}
	// A failed search for a closer of length >= L after line i fails for every later start too.
	const failedFrom = new Map<number, number>();
	let ci = 0;
	let i = 0;
	while (i < lines.length) {
		const m = mayFence(lines[i].line) && FENCE_OPEN.exec(lines[i].line);
		if (!m) {
			i++;
			continue;
		}
		const len = m[1].length;
		const known = [...failedFrom].some(([l, from]) => l <= len && from <= i);
		let close = -1;
		if (!known) {
			while (ci < closers.length && closers[ci].line <= i) ci++;
			for (let k = ci; k < closers.length; k++) if (closers[k].len >= len) { close = closers[k].line; break; }
		}
		if (close < 0) {
			if (!known) failedFrom.set(len, i);
			unclosed.push(i);
			i++;
			continue;
		}
		const code = lines.slice(i + 1, close).map((l) => l.line).join('\n');
		fences.set(i, { openLine: i, closeLine: close, language: fenceLanguage(m[2]), code });
		i = close + 1;
	}
	return { fences, unclosed };
}

/** The fence is one backtick longer than the longest backtick-only line of the code, so the code reads back unchanged. */
export function fenceFor(code: string): string {
	let longest = 0;
	for (const line of code.split('\n')) {
		const m = /^\s*(`{3,})/.exec(line);
		if (m) longest = Math.max(longest, m[1].length);
	}
	return '`'.repeat(Math.max(3, longest + 1));
}

export function serializeCodeFenceBlock(block: EditorBlock): string {
	if (block.type !== 'codeFence') throw new Error('serializeCodeFenceBlock expects a codeFence block');
	const code: string = block.data.code ?? '';
	const fence = fenceFor(code);
	return `${fence}${block.data.language ?? ''}\n${code}\n${fence}`;
}

export function codeFenceFingerprint(block: EditorBlock): string {
	return `codeFence:${block.sourceRange.startLine}:${block.sourceRange.endLine}`;
}
