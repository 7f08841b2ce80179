import type { EditorBlock } from '../../model/types';
import { serializeInlineNodes } from '../../writer/inline-writer';
import { inlineNodesToPlainText } from '../../inline/plain';
import { buildRichInlinesForRange } from '../../inline/build-inlines';
import type { RichInlineContext } from '../../inline/context';

export const ATX_HEADING = /^(\s*)(#{1,6})([ \t]+)(.*)$/;

export interface HeaderBlockData {
	level: number;
	text: string;
	lineIndex: number;
}

export type HeaderBlock = HeaderBlockData;

export function stripClosingHashes(content: string): string {
	return content.replace(/\s+#+\s*$/, '').trimEnd();
}

export function parseHeadingLine(line: string): { level: number; text: string; bodyOffset: number } | null {
	const m = ATX_HEADING.exec(line);
	if (!m) return null;
	const raw = m[4];
	const text = stripClosingHashes(raw).trim();
	const lead = raw.length - raw.trimStart().length;
	return { level: m[2].length, text, bodyOffset: m[1].length + m[2].length + m[3].length + lead };
}

export function headingMarkdown(level: number, text: string): string {
	return `${'#'.repeat(level)} ${text}`;
}

export function serializeHeadingBlock(block: EditorBlock): string {
	if (block.type !== 'heading') throw new Error('serializeHeadingBlock expects a heading block');
	const body = block.inlines && block.inlines.length > 0 ? serializeInlineNodes(block.inlines) : block.data.text;
	return headingMarkdown(block.data.level, body);
}

export function headingBodySourceRange(source: string, block: EditorBlock): { start: number; end: number } {
	const text: string = block.data.text;
	const slice = source.slice(block.sourceRange.start, block.sourceRange.end).replace(/\r?\n$|\r$/, '');
	const p = parseHeadingLine(slice);
	if (p) {
		const start = block.sourceRange.start + p.bodyOffset;
		return { start, end: start + text.length };
	}
	const end = block.sourceRange.start + slice.length;
	return { start: end - text.length, end };
}

/** The heading's inline nodes, read over its body on its own line. */
export function applyHeadingInlineSecondPass(block: EditorBlock, source: string, _insideBlockquote: boolean, rich: RichInlineContext): EditorBlock {
	const r = headingBodySourceRange(source, block);
	return { ...block, inlines: buildRichInlinesForRange(source, r.start, r.end, rich) };
}

export function headingFingerprint(block: EditorBlock): string {
	return block.inlines ? inlineNodesToPlainText(block.inlines) : block.data.text;
}
