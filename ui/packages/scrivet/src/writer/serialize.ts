// Blocks back to Markdown: canonical forms, and the preserving writer that copies untouched blocks and gaps.
import type { EditorBlock, EditorDocument } from '../model/types';
import { isSourceAnchored } from '../model/types';
import { listRunEnd } from '../model/tree';
import { listsApartJoin } from '../model/lists-apart';
import { serializeParagraphBlock } from '../block-specs/paragraph/syntax';
import { serializeHeadingBlock } from '../block-specs/heading/syntax';
import { listBullet, serializeListItem, serializeListRegion } from '../block-specs/list-item/syntax';
import { parseBlockquoteLine, readBodyLine, serializeBlockquoteBlock } from '../block-specs/blockquote/syntax';
import { serializeTableBlock } from '../block-specs/table/syntax';
import { serializeCodeFenceBlock } from '../block-specs/code-fence/syntax';
import { serializeHorizontalRuleBlock } from '../block-specs/horizontal-rule/syntax';
import { serializeCalloutBlock } from '../block-specs/callout/syntax';
import { serializeToggleBlock } from '../block-specs/toggle/syntax';
import { serializeColumnsBlock } from '../block-specs/columns/syntax';
import { serializeTocBlock } from '../block-specs/toc/syntax';
import { serializeHtmlBlock } from '../block-specs/html-block/syntax';
import { serializeFrontmatterBlock } from '../block-specs/frontmatter/syntax';
import { serializeFileEmbedBlock } from '../block-specs/file-embed/syntax';
import { serializeBookmarkBlock } from '../block-specs/bookmark/syntax';

export { serializeInlineNodes } from './inline-writer';

/** A block of a quote's, callout's or toggle's body: a line there reads as no rule, heading or HTML block. */
function writeContainerRow(block: EditorBlock, source: string | undefined): string {
	return block.type === 'paragraph' ? serializeParagraphBlock(block, (b) => writeBlock(b, source), 'containerRow') : writeBlock(block, source);
}

/** Children of a titled container, by group; a run of list items is one group. */
function writeContainerGroup(group: EditorBlock[], source: string | undefined, fence?: number): string {
	if (group[0].type === 'listItem') return serializeListRegion(group, source, (b) => writeBlock(b, source));
	const b = group[0];
	if (b.type === 'toggle' && fence !== undefined) return serializeToggleBlock(b, (g, f) => writeContainerGroup(g, source, f), fence);
	if (b.type === 'blockquote' && fence === undefined) {
		// Inside a callout every same-depth child quote gets its blank marker line.
		return serializeBlockquoteBlock(b, (c) => writeContainerRow(c, source), source, true);
	}
	return writeContainerRow(b, source);
}

export function serializeEditorBlock(block: EditorBlock, source?: string): string {
	const text = writeBlock(block, source);
	const container = block.type === 'blockquote' || block.type === 'callout' || block.type === 'toggle';
	if (!container || source === undefined || !isSourceAnchored(block)) return text;
	return keepReadLineSpellings(text, source.slice(block.sourceRange.start, block.sourceRange.end));
}

/** What a line says to the reader: its indent, its quote markers' count and the text they leave. */
function lineMeaning(line: string): string {
	const q = parseBlockquoteLine(line);
	if (!q) return `0:${line}`;
	// Above the last marker only whether the next marker follows directly counts (a quote opens there).
	const levels: (string | boolean | null)[] = [];
	for (let d = 1; d < q.depth; d++) levels.push(readBodyLine(line, d)?.startsWith('>') ?? null);
	levels.push(readBodyLine(line, q.depth));
	return `${q.depth}:${JSON.stringify([/^[ \t]*/.exec(line)![0], q.text, levels])}`;
}

/**
 * A rewritten container's lines that say what a line of its source said keep the source's spelling
 * (`>>` stays `>>`, `>x` stays `>x`, CR LF stays): the rows a person did not touch keep their bytes.
 */
export function keepReadLineSpellings(written: string, read: string): string {
	const src = read.split('\n');
	// Source lines by meaning, in order; `next` only moves on, as the lines taken do.
	const at = new Map<string, { lines: number[]; next: number }>();
	src.forEach((l, j) => {
		const m = lineMeaning(l.replace(/\r$/, ''));
		const seen = at.get(m);
		if (seen) seen.lines.push(j);
		else at.set(m, { lines: [j], next: 0 });
	});
	const out = written.split('\n');
	let k = 0;
	for (let i = 0; i < out.length; i++) {
		const seen = at.get(lineMeaning(out[i]));
		if (!seen) continue;
		while (seen.next < seen.lines.length && seen.lines[seen.next] < k) seen.next++;
		if (seen.next === seen.lines.length) continue;
		const j = seen.lines[seen.next];
		out[i] = i === out.length - 1 ? src[j].replace(/\r$/, '') : src[j];
		k = j + 1;
	}
	return out.join('\n');
}

function writeBlock(block: EditorBlock, source?: string): string {
	const child = (b: EditorBlock) => writeBlock(b, source);
	switch (block.type) {
		case 'paragraph': return serializeParagraphBlock(block, child);
		case 'heading': return serializeHeadingBlock(block);
		case 'listItem': return serializeListItem(block, source, child);
		case 'blockquote': return serializeBlockquoteBlock(block, (b) => writeContainerRow(b, source), source);
		case 'table': return serializeTableBlock(block);
		case 'codeFence': return serializeCodeFenceBlock(block);
		case 'horizontalRule': return serializeHorizontalRuleBlock();
		case 'callout': return serializeCalloutBlock(block, (g) => writeContainerGroup(g, source));
		case 'toggle': return serializeToggleBlock(block, (g, f) => writeContainerGroup(g, source, f));
		case 'columns': return serializeColumnsBlock(block, (kids) => joinLaneBody(kids, source));
		case 'toc': return serializeTocBlock(block);
		case 'htmlBlock': return serializeHtmlBlock(block);
		case 'frontmatter': return serializeFrontmatterBlock(block);
		case 'fileEmbed': return serializeFileEmbedBlock(block);
		case 'bookmark': return serializeBookmarkBlock(block);
		default:
			return source !== undefined && isSourceAnchored(block) ? source.slice(block.sourceRange.start, block.sourceRange.end) : '';
	}
}

function joinLaneBody(kids: EditorBlock[], source: string | undefined): string {
	let s = '';
	kids.forEach((k, i) => {
		if (i > 0) s += kids[i - 1].type === 'listItem' && k.type === 'listItem' ? '\n' : '\n\n';
		s += serializeEditorBlock(k, source);
	});
	return s;
}

export function serializeTopLevelBlockSpan(blocks: EditorBlock[], start: number, end: number, source?: string): string {
	const write = (b: EditorBlock) => serializeEditorBlock(b, source);
	let out = '';
	let i = start;
	let lastItem: string | null = null;
	while (i < end) {
		if (blocks[i].type === 'listItem') {
			// A list that starts apart from the list above stays apart: it is a run of its own.
			const j = listRunEnd(blocks, i, end);
			const run = blocks.slice(i, j);
			const bullet = listBullet(run, source);
			const items = run.map((b) => serializeListItem(b, source, write, bullet));
			if (i > start) out += lastItem !== null ? listsApartJoin(lastItem, items[0]) : '\n\n';
			out += items.join('\n');
			lastItem = items[items.length - 1];
			i = j;
		} else {
			const b = blocks[i++];
			const md = write(b);
			if (i - 1 > start) out += '\n\n';
			out += md;
			// Empty lines read as blank lines elsewhere: a list below them would join the list above.
			if (b.type !== 'paragraph' || md.trim() !== '') lastItem = null;
		}
	}
	return out;
}

export function serializeMarkdownDocument(doc: EditorDocument): string {
	if (doc.blocks.length === 0) return '';
	return serializeTopLevelBlockSpan(doc.blocks, 0, doc.blocks.length, doc.source);
}

export function serializeMarkdownDocumentPreserving(doc: EditorDocument, dirty: ReadonlySet<string>): string {
	const { blocks, source } = doc;
	if (blocks.length === 0) return source;
	const kept = (b: EditorBlock) => isSourceAnchored(b) && !dirty.has(b.id);
	const body = (b: EditorBlock) => (kept(b) ? source.slice(b.sourceRange.start, b.sourceRange.end) : serializeEditorBlock(b, source));
	let out = '';
	const first = blocks[0];
	if (isSourceAnchored(first)) out += source.slice(0, first.sourceRange.start);
	let prevBody = '';
	blocks.forEach((b, i) => {
		const text = body(b);
		if (i > 0) {
			const left = blocks[i - 1];
			if (isSourceAnchored(left) && isSourceAnchored(b) && left.sourceRange.end <= b.sourceRange.start) {
				out += source.slice(left.sourceRange.end, b.sourceRange.start);
				// A rewritten left block lost its line terminator; the copied gap alone would glue the lines.
				if (!kept(left) && !/[\r\n]$/.test(prevBody)) out += lineBreakOf(source, left);
			} else out += prevBody.endsWith('\n') ? '\n' : '\n\n';
		}
		out += text;
		prevBody = text;
	});
	const last = blocks[blocks.length - 1];
	if (isSourceAnchored(last)) {
		const tail = source.slice(last.sourceRange.end);
		if (!kept(last) && !/[\r\n]$/.test(prevBody)) out += source.slice(last.sourceRange.start, last.sourceRange.end).match(/\r\n$|\n$|\r$/)?.[0] ?? '';
		out += tail;
	}
	return out;
}

function lineBreakOf(source: string, b: EditorBlock): string {
	return source.slice(b.sourceRange.start, b.sourceRange.end).match(/\r\n$|\n$|\r$/)?.[0] ?? '';
}

/** Keeps the slice's own line break (CR LF stays CR LF) when the written Markdown has none. */
export function normalizeBlockSliceReplacement(source: string, start: number, end: number, replacement: string): string {
	if (end > start && source[end - 1] === '\n' && replacement !== '' && !replacement.endsWith('\n')) {
		return replacement + (end - 2 >= start && source[end - 2] === '\r' ? '\r\n' : '\n');
	}
	return replacement;
}

export function replaceBlockSourceRange(source: string, start: number, end: number, replacement: string): string {
	return source.slice(0, start) + normalizeBlockSliceReplacement(source, start, end, replacement) + source.slice(end);
}
