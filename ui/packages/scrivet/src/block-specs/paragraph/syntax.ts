import type { EditorBlock, InlineNode, ParagraphLine } from '../../model/types';
import { serializeRowInlineNodes, type RowPlace } from '../../writer/inline-writer';
import { inlineNodesToPlainText } from '../../inline/plain';
import { buildDetachedInlines, buildRichInlinesForRange } from '../../inline/build-inlines';
import type { RichInlineContext } from '../../inline/context';

export interface ParagraphBlockData {
	startLineIndex: number;
	lines: ParagraphLine[];
	firstLineIndent?: boolean;
}

export function peelLeadingTabFirstLineIndent(lines: string[]): { lines: string[]; indented: boolean } {
	if (lines.length > 0 && lines[0].startsWith('\t')) return { lines: [lines[0].slice(1), ...lines.slice(1)], indented: true };
	return { lines, indented: false };
}

/** Groups a run of lines into paragraphs: a line ending in two or more spaces continues into the next one. */
export function paragraphBlocksFromLines(lines: string[]): { firstIndex: number; lines: ParagraphLine[] }[] {
	const out: { firstIndex: number; lines: ParagraphLine[] }[] = [];
	let cur: ParagraphLine[] = [];
	let first = 0;
	lines.forEach((raw, i) => {
		const last = i === lines.length - 1;
		const m = /( {2,})$/.exec(raw);
		const soft = !last && m !== null;
		cur.push({ text: soft ? raw.slice(0, raw.length - m![1].length) : raw, softBreakAfter: soft });
		if (!soft) {
			out.push({ firstIndex: first, lines: cur });
			cur = [];
			first = i + 1;
		}
	});
	return out;
}

export function paragraphBlockToPlainText(data: ParagraphBlockData): string {
	if (data.lines.length === 1 && data.lines[0].text === ' ') return '';
	let s = '';
	data.lines.forEach((l, i) => {
		s += l.text;
		if (i < data.lines.length - 1) s += l.softBreakAfter ? '  \n' : '\n';
	});
	return s;
}

export function paragraphDisplayPlain(block: EditorBlock): string {
	const p = block.inlines ? inlineNodesToPlainText(block.inlines) : paragraphBlockToPlainText(block.data);
	return p === ' ' ? '' : p;
}

export function paragraphBlockFromPlainText(text: string, startLineIndex = 0): ParagraphBlockData {
	const parts = text.split('\n');
	const lines = parts.map((raw, i) => {
		const m = /( {2,})$/.exec(raw);
		const soft = i < parts.length - 1 && m !== null;
		return { text: soft ? raw.slice(0, raw.length - m![1].length) : raw, softBreakAfter: soft };
	});
	return { startLineIndex, lines };
}

/** As `paragraphBlockFromPlainText`, keeping the block's first-line indent. */
export function paragraphBlockFromPlainTextPreservingMeta(text: string, previous: ParagraphBlockData | undefined): ParagraphBlockData {
	const d = paragraphBlockFromPlainText(text, previous?.startLineIndex ?? 0);
	return previous?.firstLineIndent ? { ...d, firstLineIndent: true } : d;
}

export type ParagraphBlock = ParagraphBlockData;

/** `place`: the paragraph is a row of a list item or container, whose reader reads no other block at its start; its later lines open none anywhere. */
export function serializeParagraphBlock(block: EditorBlock, writeChild: (b: EditorBlock) => string, place?: RowPlace): string {
	if (block.type !== 'paragraph') throw new Error('serializeParagraphBlock expects a paragraph block');
	const data = block.data as ParagraphBlockData;
	const indent = data.firstLineIndent === true;
	let body: string;
	if (block.inlines && block.inlines.length > 0) {
		const w = serializeRowInlineNodes(block.inlines, place ?? 'paragraph');
		body = w === '' ? (indent ? '\t ' : ' ') : (indent ? '\t' : '') + w;
	} else {
		body = data.lines.map((l, i) => l.text + (i < data.lines.length - 1 ? (l.softBreakAfter ? '  \n' : '\n') : '')).join('');
		if (indent) body = '\t' + body;
		if (body === '') body = ' ';
		else if (body === '\t') body = '\t ';
	}
	const kids = (block.children ?? []).map((c) => indentLines(writeChild(c), '    '));
	return [body, ...kids].join('\n');
}

export function indentLines(text: string, prefix: string): string {
	return text.split('\n').map((l) => prefix + l).join('\n');
}

export function paragraphFingerprint(block: EditorBlock): string {
	const plain = block.inlines ? inlineNodesToPlainText(block.inlines) : paragraphBlockToPlainText(block.data);
	return block.data?.firstLineIndent ? `${plain}\u0000first-line-indent` : plain;
}

export function paragraphInlineRange(source: string, block: EditorBlock): { start: number; end: number } {
	let start = block.sourceRange.start + (block.data.firstLineIndent ? 1 : 0);
	let end = block.sourceRange.end;
	if (source.endsWith('\r\n', end)) end -= 2;
	else if (source[end - 1] === '\n' || source[end - 1] === '\r') end -= 1;
	if (start > end) start = end;
	return { start, end };
}

/**
 * The paragraph's inline nodes: over its exact body range, or, inside a quote or callout, over its plain
 * text (nodes with synthetic ranges).
 */
export function applyParagraphInlineSecondPass(block: EditorBlock, source: string, insideBlockquote: boolean, rich: RichInlineContext): EditorBlock {
	if (insideBlockquote) return { ...block, inlines: buildDetachedInlines(paragraphBlockToPlainText(block.data)) };
	const r = paragraphInlineRange(source, block);
	return { ...block, inlines: buildRichInlinesForRange(source, r.start, r.end, rich) };
}

/**
 * The second block's segments after the first's, the boundary a soft break, so that the joined
 * block reads back as one block.
 */
export function mergeParagraphBlockData(first: ParagraphBlockData, second: ParagraphBlockData): ParagraphBlockData {
	const lines = first.lines.map((l) => ({ ...l }));
	if (lines.length > 0) lines[lines.length - 1].softBreakAfter = true;
	return { ...first, lines: [...lines, ...second.lines.map((l) => ({ ...l }))] };
}

export type { InlineNode };
