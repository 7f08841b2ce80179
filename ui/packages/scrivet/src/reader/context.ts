import type { EditorBlock, EditorBlockType, SourceRange } from '../model/types';
import { stableBlockId } from '../model/ids';
import { afterLineTerminator, type LineWithOffsets } from '../model/lines';

export interface Fence {
	openLine: number;
	closeLine: number;
	language: string | null;
	code: string;
}

/** What every recogniser reads: the text, its lines and the closed fences of the whole text. */
export interface ReadContext {
	source: string;
	lines: LineWithOffsets[];
	fences: Map<number, Fence>;
	fileName: string | null;
	structureWarnings: string[];
}

export function lineSpanRange(ctx: ReadContext, first: number, last: number): SourceRange {
	return {
		start: ctx.lines[first].start,
		end: afterLineTerminator(ctx.source, ctx.lines[last]),
		startLine: first,
		endLine: last
	};
}

export function makeBlock(type: EditorBlockType, range: SourceRange, data: unknown, children?: EditorBlock[]): EditorBlock {
	const b: EditorBlock = { type, id: stableBlockId(type, range), sourceRange: range, data };
	if (children) b.children = children;
	return b;
}

export const FENCE_OPEN = /^\s*(`{3,})(.*)$/;
export const FENCE_CLOSE = /^\s*(`{3,})\s*$/;

export function fenceLanguage(info: string): string | null {
	const t = info.trim();
	return t === '' ? null : t.split(/\s+/)[0];
}
