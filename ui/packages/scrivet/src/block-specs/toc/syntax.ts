import type { EditorBlock } from '../../model/types';
import { parseHeadingLine } from '../heading/syntax';
import type { ReadContext } from '../../reader/context';

export const TOC_LINE = /^\s*::toc\s*$/i;

export interface TocEntry {
	level: number;
	text: string;
}

/** Heading-like lines of the document, outside fences and front matter. */
export function tocEntries(ctx: ReadContext, skipUntilLine: number): TocEntry[] {
	const out: TocEntry[] = [];
	for (let i = skipUntilLine; i < ctx.lines.length; i++) {
		const f = ctx.fences.get(i);
		if (f) {
			i = f.closeLine;
			continue;
		}
		const h = parseHeadingLine(ctx.lines[i].line);
		if (h) out.push({ level: h.level, text: h.text });
	}
	return out;
}

export function serializeTocBlock(block: EditorBlock): string {
	if (block.type !== 'toc') throw new Error('serializeTocBlock expects a toc block');
	return '::toc';
}
