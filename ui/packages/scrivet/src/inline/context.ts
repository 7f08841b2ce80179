import { collectDefinitionsAndExcluded, type LinkDefinition } from '../inline-specs/link-definitions';
import { BracketSearchMemo } from '../inline-specs/links';

export interface RichInlineContext {
	source: string;
	defs: Map<string, LinkDefinition>;
	excluded: { start: number; end: number }[];
	/** Shared across calls on one source so repeated failed bracket searches stay cheap. */
	bracketMemo: BracketSearchMemo;
	/** Offsets just after each "\n" (and 0), built on the first line lookup that needs them. */
	lineStarts: number[] | null;
	/** A known place: the number of "\n" before `offset`; lookups at or after it count from there. */
	lineAnchor: { offset: number; line: number } | null;
	lastLookup: { offset: number; line: number } | null;
}

export function createRichInlineContext(source: string, lineAnchor: { offset: number; line: number } | null = null): RichInlineContext {
	const { defs, excluded } = collectDefinitionsAndExcluded(source);
	return { source, defs, excluded, bracketMemo: new BracketSearchMemo(source), lineStarts: null, lineAnchor, lastLookup: null };
}

function countLineFeeds(text: string, from: number, to: number): number {
	let n = 0;
	for (let i = text.indexOf('\n', from); i >= 0 && i < to; i = text.indexOf('\n', i + 1)) n++;
	return n;
}

/** Number of "\n" before the offset. */
export function lineOf(ctx: RichInlineContext, offset: number): number {
	const a = ctx.lineAnchor;
	if (a && offset >= a.offset) {
		// Reading one block: count from the anchor, or from the previous lookup when that is nearer.
		const last = ctx.lastLookup;
		const from = last && last.offset >= a.offset && last.offset <= offset ? last : a;
		const line = from.line + countLineFeeds(ctx.source, from.offset, offset);
		ctx.lastLookup = { offset, line };
		return line;
	}
	if (!ctx.lineStarts) {
		const starts = [0];
		for (let i = ctx.source.indexOf('\n'); i >= 0; i = ctx.source.indexOf('\n', i + 1)) starts.push(i + 1);
		ctx.lineStarts = starts;
	}
	const ls = ctx.lineStarts;
	let lo = 0;
	let hi = ls.length - 1;
	while (lo < hi) {
		const mid = (lo + hi + 1) >> 1;
		if (ls[mid] <= offset) lo = mid;
		else hi = mid - 1;
	}
	return lo;
}
