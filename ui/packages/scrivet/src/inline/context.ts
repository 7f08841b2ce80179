import { collectDefinitionsAndExcluded, type LinkDefinition } from '../inline-specs/link-definitions';
import { BracketSearchMemo } from '../inline-specs/links';

export interface RichInlineContext {
	source: string;
	defs: Map<string, LinkDefinition>;
	excluded: { start: number; end: number }[];
	/** Shared across calls on one source so repeated failed bracket searches stay cheap. */
	bracketMemo: BracketSearchMemo;
	lineStarts: number[];
}

export function createRichInlineContext(source: string): RichInlineContext {
	const { defs, excluded } = collectDefinitionsAndExcluded(source);
	const lineStarts = [0];
	for (let i = 0; i < source.length; i++) if (source.charCodeAt(i) === 10) lineStarts.push(i + 1);
	return { source, defs, excluded, bracketMemo: new BracketSearchMemo(source), lineStarts };
}

/** Number of "\n" before the offset. */
export function lineOf(ctx: RichInlineContext, offset: number): number {
	let lo = 0;
	let hi = ctx.lineStarts.length - 1;
	while (lo < hi) {
		const mid = (lo + hi + 1) >> 1;
		if (ctx.lineStarts[mid] <= offset) lo = mid;
		else hi = mid - 1;
	}
	return lo;
}
