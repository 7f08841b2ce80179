// A selection over several rows (Shift+Up/Down, a drag across rows) as a range of the source: the text
// between its two ends is what a copy takes and what Delete, typing or a cut replace.
import type { EditorBlock, EditorDocument, InlineNode } from '../model/types';
import { findBlockLocation } from '../model/tree';
import { inlineNodesToPlainText } from '../inline/plain';
import { serializeEditorBlock } from '../writer/serialize';
import { buildCaretStops, CODE_KINDS, indexOfStop, type CaretAddress } from './caret-stops';

type Bias = 'start' | 'end';

const CONTAINERS = new Set(['emphasis', 'strong', 'strikethrough', 'highlight', 'link']);

/**
 * The source offset of a plain offset in inline nodes. At a node's edge the start of a selection takes
 * the node's marks along (before them) and its end takes them too (after them); inside an atom the
 * selection widens over it.
 */
function plainToSource(nodes: InlineNode[], plain: number, bias: Bias): number | null {
	let pos = 0;
	for (const n of nodes) {
		const len = inlineNodesToPlainText([n]).length;
		if (bias === 'start' && plain === pos) return n.sourceRange.start;
		if (plain < pos + len) {
			const at = plain - pos;
			if (n.type === 'text') return n.sourceRange.end - n.sourceRange.start === len ? n.sourceRange.start + at : bias === 'start' ? n.sourceRange.start : n.sourceRange.end;
			if (CONTAINERS.has(n.type) && 'children' in n) return plainToSource(n.children, at, bias) ?? n.sourceRange.start;
			return bias === 'start' ? n.sourceRange.start : n.sourceRange.end;
		}
		if (plain === pos + len && bias === 'end') return n.sourceRange.end;
		pos += len;
	}
	return nodes.length && plain >= pos ? nodes[nodes.length - 1].sourceRange.end : null;
}

// The marks before a row's text on its first line: indentation, quote markers, a heading's hashes, a list marker and its box.
export const LINE_LEAD = /^[ \t]*(?:>[ \t]?)*(?:#{1,6}[ \t]+|(?:[-*+]|\d+[.)])[ \t]+(?:\[[ xX/>]\][ \t]+)?)?/;

function addressSource(source: string, block: EditorBlock, addr: CaretAddress, bias: Bias): number {
	const { start, end } = block.sourceRange;
	if (block.type === 'table' || CODE_KINDS.has(block.type) || addr.cell) return bias === 'start' ? start : end;
	const fromNodes = block.inlines?.length ? plainToSource(block.inlines, addr.plain, bias) : null;
	if (fromNodes !== null) return fromNodes;
	const textStart = start + (LINE_LEAD.exec(source.slice(start, end))?.[0].length ?? 0);
	if (addr.plain === 0) return Math.min(textStart, end);
	// Past the text: the end of the row's first line.
	const nl = source.indexOf('\n', textStart);
	return nl < 0 || nl > end ? end : nl;
}

/** The source offset of a plain offset in a text row (a paragraph, heading, list item or quote row). */
export function caretSourceOffsetInRow(source: string, block: EditorBlock, plain: number, bias: Bias): number {
	return addressSource(source, block, { blockId: block.id, plain }, bias);
}

export interface SourceSpan {
	start: number;
	end: number;
	/** The earlier end of the selection, where the caret goes after a replace. */
	first: CaretAddress;
}

/** The source range between the two ends of a selection over rows, or null when an end is gone. */
export function selectionAcrossSource(source: string, doc: EditorDocument, a: CaretAddress, b: CaretAddress): SourceSpan | null {
	const stops = buildCaretStops(doc.blocks);
	const ia = indexOfStop(stops, a.blockId, a.cell);
	const ib = indexOfStop(stops, b.blockId, b.cell);
	if (ia < 0 || ib < 0) return null;
	const [first, last] = ia < ib || (ia === ib && a.plain <= b.plain) ? [a, b] : [b, a];
	const fb = findBlockLocation(doc.blocks, first.blockId)?.block;
	const lb = findBlockLocation(doc.blocks, last.blockId)?.block;
	if (!fb || !lb) return null;
	const start = addressSource(source, fb, first, 'start');
	const end = addressSource(source, lb, last, 'end');
	if (end < start) return null;
	return { start, end, first };
}

/** The source with the span replaced; a line left empty keeps an empty row there. */
export function replaceSourceSpan(source: string, span: SourceSpan, text: string): { source: string; caret: number } {
	const before = source.slice(0, span.start);
	const after = source.slice(span.end);
	const lineStart = before.lastIndexOf('\n') + 1;
	const nl = after.indexOf('\n');
	const line = before.slice(lineStart) + text + (nl < 0 ? after : after.slice(0, nl));
	const fill = line === '' ? ' ' : '';
	return { source: before + fill + text + after, caret: span.start + fill.length + text.length };
}

/** A code or HTML block with its text replaced, written as Markdown with its line end. */
function codeBlockWith(block: EditorBlock, text: string): string {
	const data = block.type === 'htmlBlock' ? { ...block.data, html: text } : { ...block.data, code: text };
	return `${serializeEditorBlock({ ...block, data }, '')}\n`;
}

function codeText(block: EditorBlock): string {
	return String((block.type === 'htmlBlock' ? block.data?.html : block.data?.code) ?? '');
}

/**
 * A selection over rows with an end in a code or HTML block, replaced by a text: code joins with no
 * row, so each end keeps its block: the first end's block keeps what lies before it and takes the
 * text, the last end's keeps what lies after it, and the blocks between go. The new source and where
 * the caret goes (a source offset in the first end's block and the plain offset there), or null when
 * no end is in code or an end is gone.
 */
export function replaceAcrossCodeEnds(source: string, doc: EditorDocument, a: CaretAddress, b: CaretAddress, text: string): { source: string; caretSource: number; caretPlain: number } | null {
	const stops = buildCaretStops(doc.blocks);
	const ia = indexOfStop(stops, a.blockId, a.cell);
	const ib = indexOfStop(stops, b.blockId, b.cell);
	if (ia < 0 || ib < 0 || ia === ib) return null;
	const [first, last] = ia < ib ? [a, b] : [b, a];
	const fl = findBlockLocation(doc.blocks, first.blockId);
	const ll = findBlockLocation(doc.blocks, last.blockId);
	// Rows inside containers carry their container's line marks: those selections go by source.
	if (!fl || !ll || fl.parent || ll.parent) return null;
	const fb = fl.block;
	const lb = ll.block;
	if (!CODE_KINDS.has(fb.type) && !CODE_KINDS.has(lb.type)) return null;
	let head: string;
	if (CODE_KINDS.has(fb.type)) {
		const code = codeText(fb);
		head = codeBlockWith(fb, code.slice(0, Math.min(first.plain, code.length)) + text);
	} else {
		const cut = addressSource(source, fb, first, 'start');
		const textEnd = addressSource(source, fb, { blockId: fb.id, plain: Number.MAX_SAFE_INTEGER }, 'end');
		head = source.slice(fb.sourceRange.start, cut) + text + source.slice(Math.max(cut, textEnd), fb.sourceRange.end);
	}
	let tail: string;
	if (CODE_KINDS.has(lb.type)) {
		const code = codeText(lb);
		tail = codeBlockWith(lb, code.slice(Math.min(last.plain, code.length)));
	} else {
		const textStart = addressSource(source, lb, { blockId: lb.id, plain: 0 }, 'start');
		const cut = addressSource(source, lb, last, 'end');
		tail = source.slice(lb.sourceRange.start, textStart) + source.slice(Math.max(textStart, cut), lb.sourceRange.end);
	}
	const start = fb.sourceRange.start;
	const caretSource = start + (CODE_KINDS.has(fb.type) ? 1 : Math.max(0, head.length - 1));
	const caretPlain = first.plain + text.length;
	return { source: source.slice(0, start) + head + '\n' + tail + source.slice(lb.sourceRange.end), caretSource, caretPlain };
}
