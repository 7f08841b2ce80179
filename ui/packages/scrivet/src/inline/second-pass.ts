// The inline pass over a read document: each text-bearing block gets its `inlines`.
import type { EditorBlock, EditorDocument } from '../model/types';
import { lineAt, splitLinesWithOffsets } from '../model/lines';
import { copyOfList } from '../model/moved-list';
import { buildDetachedInlines, buildRichInlinesForRange } from './build-inlines';
import { createRichInlineContext, type RichInlineContext } from './context';
import { paragraphBlockToPlainText } from '../block-specs/paragraph/syntax';
import { listItemBodySourceSlice } from '../block-specs/list-item/syntax';
import { isRowlessQuote, parseBlockquoteLine } from '../block-specs/blockquote/syntax';
import { buildRichInlinesForRange as build } from './build-inlines';
import { getBlockSpec } from '../block-syntax-registry';

interface PassContext {
	source: string;
	rich: RichInlineContext;
	lineText: (line: number) => { text: string; start: number };
}

function firstLine(pc: PassContext, b: EditorBlock): { text: string; start: number } {
	// A block read from the text starts where its first line starts: that line is read from there,
	// without splitting the whole text into lines.
	const at = b.sourceRange.start;
	const prev = at > 0 ? pc.source.charCodeAt(at - 1) : 10;
	if (at >= 0 && at <= pc.source.length && (prev === 10 || prev === 13)) return { text: lineAt(pc.source, at), start: at };
	return pc.lineText(b.sourceRange.startLine);
}

function annotate(pc: PassContext, b: EditorBlock, insideQuote: boolean, insideLane = false): EditorBlock {
	let out: EditorBlock = b;
	if (b.sourceRange.synthetic || b.sourceRange.start < 0) {
		// A detached block has no place to read from.
	} else
		switch (b.type) {
			case 'listItem': {
				const l = firstLine(pc, b);
				const r = listItemBodySourceSlice(pc.source, b, l.start, l.text);
				out = { ...b, inlines: build(pc.source, r.start, r.end, pc.rich) };
				break;
			}
			case 'blockquote': {
				if (isRowlessQuote(b)) {
					out = { ...b, inlines: [] };
					break;
				}
				if (Array.isArray(b.data?.lines) && b.data.lines.length > 1) {
					out = { ...b, inlines: buildDetachedInlines(paragraphBlockToPlainText(b.data)) };
					break;
				}
				const l = firstLine(pc, b);
				const p = parseBlockquoteLine(l.text);
				if (!p) break;
				const start = l.start + p.markerLength;
				out = { ...b, inlines: build(pc.source, start, start + p.text.trimEnd().length, pc.rich) };
				break;
			}
			case 'callout':
			case 'toggle':
			case 'column':
				break;
			default: {
				const spec = getBlockSpec(b.type);
				if (!spec) console.error(`applyInlineSecondPass: missing BlockSpec for type "${b.type}"`);
				// A lane paragraph's later lines carry the lane's indentation: they are read from its lines.
				else if (spec.applyInlineSecondPass) out = spec.applyInlineSecondPass(b, pc.source, insideQuote || (insideLane && b.type === 'paragraph' && (b.data?.lines?.length ?? 0) > 1), pc.rich);
			}
		}
	if (out.children) {
		// A toggle's body lines carry the prefixes of the quote or callout it sits in, if any.
		const flag = b.type === 'blockquote' || b.type === 'callout' ? true : insideQuote;
		const lane = insideLane || b.type === 'column';
		out = { ...out, children: out.children.map((c) => annotate(pc, c, flag, lane)) };
	}
	return out;
}

function passContext(source: string, lineAnchor: { offset: number; line: number } | null = null): PassContext {
	// The lines are split only when a block asks for one (list items and quotes read their first line).
	let lines: ReturnType<typeof splitLinesWithOffsets> | null = null;
	return {
		source,
		rich: createRichInlineContext(source, lineAnchor),
		lineText: (n) => {
			lines ??= splitLinesWithOffsets(source);
			return { text: lines[n]?.line ?? '', start: lines[n]?.start ?? 0 };
		}
	};
}

/** The inline pass over the top-level blocks of one text, one block at a time (a text read a part at a time). */
export function inlinePassOf(source: string): (block: EditorBlock) => EditorBlock {
	const pc = passContext(source);
	return (b) => annotate(pc, b, false);
}

export function applyInlineSecondPass(doc: EditorDocument): EditorDocument {
	const pc = passContext(doc.source);
	return { ...doc, blocks: doc.blocks.map((b) => annotate(pc, b, false)) };
}

/**
 * The inline pass on some top-level blocks only. `lineAnchor` (the number of "\n" before an offset at or
 * before those blocks) spares counting the lines of the whole text.
 */
export function applyInlineSecondPassToBlockIndices(doc: EditorDocument, indices: number[], lineAnchor: { offset: number; line: number } | null = null): EditorDocument {
	if (indices.length === 0) return doc;
	const pc = passContext(doc.source, lineAnchor);
	const blocks = copyOfList(doc.blocks);
	for (const i of indices) if (blocks[i]) blocks[i] = annotate(pc, blocks[i], false);
	return { ...doc, blocks };
}

export { buildRichInlinesForRange };
