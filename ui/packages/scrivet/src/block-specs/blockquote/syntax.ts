// Quotes and the shared reader of container bodies (quotes, callouts, toggles).
import { lineAt } from '../../model/lines';
import type { EditorBlock, ParagraphLine } from '../../model/types';
import { isSourceAnchored } from '../../model/types';
import { EMPTY_PARAGRAPH_MARKER, isBlankSeparatorLine } from '../../model/empty';
import { serializeRowInlineNodes } from '../../writer/inline-writer';
import { FENCE_CLOSE, FENCE_OPEN, fenceLanguage, lineSpanRange, makeBlock, type ReadContext } from '../../reader/context';
import { paragraphBlocksFromLines } from '../paragraph/syntax';
import { buildListItemForest, parseListLine, type RunLine } from '../list-item/syntax';
import { CALLOUT_OPEN, readNestedCallout } from '../callout/syntax';
import { parseToggleOpener, readNestedToggle } from '../toggle/syntax';
import { isListsApartLine, LISTS_APART_COMMENT, listsApartNeedsComment } from '../../model/lists-apart';

const MARKER_RUN = /^[ \t]*((?:>[ \t]?)+)/;

export interface QuoteLineInfo {
	depth: number;
	content: string;
	/** Offset of the content within the source. */
	contentStart: number;
	start: number;
	end: number;
	index: number;
}

export function parseBlockquoteLine(line: string): { depth: number; text: string; markerLength: number } | null {
	const m = MARKER_RUN.exec(line);
	if (!m) return null;
	let depth = 0;
	for (const c of m[1]) if (c === '>') depth++;
	return { depth, text: line.slice(m[0].length), markerLength: m[0].length };
}

/**
 * Whether a line read at quote depth `depth` opens a deeper quote: inside a quote the next marker
 * follows the last one directly, as in a row's own marker run, so " > x" there is a row's text.
 */
function opensQuote(line: string, depth: number): boolean {
	return depth === 0 ? /^[ \t]*>/.test(line) : line.startsWith('>');
}

/** A body line with `depth` quote markers removed, or null when the line does not carry them. */
export function readBodyLine(line: string, depth: number): string | null {
	if (depth === 0) return line;
	let s = line.replace(/^[ \t]+/, '');
	for (let k = 0; k < depth; k++) {
		if (s[0] !== '>') return null;
		s = s[1] === ' ' ? s.slice(2) : s.slice(1);
		if (k < depth - 1) s = s.replace(/^[ \t]+/, '');
	}
	return s;
}

/** Depth, content, offsets and index of one quote line. */
export function parseBlockquoteLineInfo(ctx: ReadContext, i: number): QuoteLineInfo {
	const l = ctx.lines[i];
	const p = parseBlockquoteLine(l.line);
	const range = lineSpanRange(ctx, i, i);
	if (!p) return { depth: 0, content: l.line, contentStart: l.start, start: range.start, end: range.end, index: i };
	return { depth: p.depth, content: p.text, contentStart: l.start + p.markerLength, start: range.start, end: range.end, index: i };
}

function quoteBlock(ctx: ReadContext, first: number, last: number, lines: ParagraphLine[] | null): EditorBlock {
	const data: { lines?: ParagraphLine[]; depth?: number } = {};
	// A paragraph of several soft-broken lines keeps them all, so writing it back loses none.
	if (lines && lines.length > 1) data.lines = lines;
	return makeBlock('blockquote', lineSpanRange(ctx, first, last), data);
}

export function buildBlockquoteAtDepth(ctx: ReadContext, infos: QuoteLineInfo[], depth: number): EditorBlock {
	let self: EditorBlock | null = null;
	const children: EditorBlock[] = [];
	let i = 0;
	while (i < infos.length) {
		const info = infos[i];
		if (info.depth < depth) break;
		if (info.depth > depth) {
			let j = i;
			while (j < infos.length && infos[j].depth > depth) j++;
			// A level that opens with a deeper quote has no text of its own: its rows follow as children.
			self ??= rowlessQuote(ctx, infos, depth);
			children.push(buildBlockquoteAtDepth(ctx, infos.slice(i, j), depth + 1));
			i = j;
			continue;
		}
		// A line holding only the empty-line marker is an empty row of this level.
		if (info.content === EMPTY_PARAGRAPH_MARKER) {
			const q = quoteBlock(ctx, info.index, info.index, null);
			if (!self) self = q;
			else children.push(q);
			i++;
			continue;
		}
		if (info.content.trim() === '') {
			i++;
			continue;
		}
		let j = i;
		while (j < infos.length && infos[j].depth === depth && infos[j].content.trim() !== '') j++;
		for (const g of paragraphBlocksFromLines(infos.slice(i, j).map((x) => x.content))) {
			const first = infos[i + g.firstIndex].index;
			const q = quoteBlock(ctx, first, first + g.lines.length - 1, g.lines);
			if (!self) self = q;
			else children.push(q);
		}
		i = j;
	}
	self ??= rowlessQuote(ctx, infos, depth);
	if (children.length) self.children = children;
	return self;
}

/** A quote level without a row of its own; its depth is kept, as its first line is a deeper one. */
function rowlessQuote(ctx: ReadContext, infos: QuoteLineInfo[], depth: number): EditorBlock {
	const q = quoteBlock(ctx, infos[0].index, infos[infos.length - 1].index, null);
	q.data = { depth };
	return q;
}

/** Whether the quote has no row of its own in the source (its level opens with a deeper quote). */
export function isRowlessQuote(block: EditorBlock): boolean {
	return typeof block.data?.depth === 'number';
}

/** A quote at line i inside a body of quote depth q (0 at the document level). */
export function tryParseContainerBlockquoteAt(ctx: ReadContext, i: number, end: number, q: number): { block: EditorBlock; next: number } | null {
	const first = readBodyLine(ctx.lines[i].line, q);
	if (first === null || !opensQuote(first, q)) return null;
	let regionEnd = i;
	while (regionEnd < end && readBodyLine(ctx.lines[regionEnd].line, q + 1) !== null) regionEnd++;
	if (regionEnd === i) return null;
	let sep = -1;
	for (let k = i; k < regionEnd; k++) {
		if (isBlankSeparatorLine(readBodyLine(ctx.lines[k].line, q + 1)!)) {
			sep = k;
			break;
		}
	}
	const headEnd = sep < 0 ? regionEnd : sep === i ? i + 1 : sep;
	const infos: QuoteLineInfo[] = [];
	for (let k = i; k < headEnd; k++) infos.push(parseBlockquoteLineInfo(ctx, k));
	const tree = buildBlockquoteAtDepth(ctx, infos, q + 1);
	if (sep >= 0) {
		const rest = parseContainerBodyBlocks(ctx, sep + 1, regionEnd, q + 1, true);
		if (rest.length) tree.children = [...(tree.children ?? []), ...rest];
	}
	tree.sourceRange = lineSpanRange(ctx, i, regionEnd - 1);
	tree.id = makeBlock('blockquote', tree.sourceRange, {}).id;
	return { block: tree, next: regionEnd };
}

export function closedBodyFence(ctx: ReadContext, i: number, end: number, depth: number): { block: EditorBlock; next: number } | null {
	const s = readBodyLine(ctx.lines[i].line, depth)!;
	const m = FENCE_OPEN.exec(s);
	if (!m) return null;
	const code: string[] = [];
	for (let k = i + 1; k < end; k++) {
		const t = readBodyLine(ctx.lines[k].line, depth);
		if (t === null) return null;
		const c = FENCE_CLOSE.exec(t);
		if (c && c[1].length >= m[1].length) {
			const data = { kind: 'fenced', language: fenceLanguage(m[2]), code: code.join('\n'), startLine: i };
			return { block: makeBlock('codeFence', lineSpanRange(ctx, i, k), data), next: k + 1 };
		}
		code.push(t);
	}
	return null;
}

function paragraphData(startLineIndex: number, lines: ParagraphLine[]) {
	return { startLineIndex, lines };
}

/** The body reader shared by quotes, callouts and toggles; `quoteParagraphs` turns plain paragraphs into quotes. */
export function parseContainerBodyBlocks(ctx: ReadContext, start: number, end: number, depth: number, quoteParagraphs: boolean): EditorBlock[] {
	const out: EditorBlock[] = [];
	let i = start;
	const startsOther = (k: number, s: string): boolean =>
		closedBodyFence(ctx, k, end, depth) !== null ||
		CALLOUT_OPEN.test(s) ||
		parseToggleOpener(s) !== null ||
		opensQuote(s, depth) ||
		parseListLine(s, k) !== null;
	while (i < end) {
		const s = readBodyLine(ctx.lines[i].line, depth);
		if (s === ' ' && quoteParagraphs) {
			out.push(quoteBlock(ctx, i, i, null));
			i++;
			continue;
		}
		if (s === ' ') {
			out.push(makeBlock('paragraph', lineSpanRange(ctx, i, i), paragraphData(i, [{ text: ' ', softBreakAfter: false }])));
			i++;
			continue;
		}
		if (s === null || isBlankSeparatorLine(s) || (s.trim() === LISTS_APART_COMMENT && isListsApartBodyLine(ctx, start, end, depth, i))) {
			i++;
			continue;
		}
		const fence = closedBodyFence(ctx, i, end, depth);
		if (fence) {
			out.push(fence.block);
			i = fence.next;
			continue;
		}
		if (CALLOUT_OPEN.test(s)) {
			const r = readNestedCallout(ctx, i, end, depth);
			out.push(r.block);
			i = r.next;
			continue;
		}
		if (parseToggleOpener(s)) {
			const r = readNestedToggle(ctx, i, end, depth);
			out.push(r.block);
			i = r.next;
			continue;
		}
		if (opensQuote(s, depth)) {
			const r = tryParseContainerBlockquoteAt(ctx, i, end, depth);
			if (r) {
				out.push(r.block);
				i = r.next;
				continue;
			}
		}
		const li = parseListLine(s, i);
		if (li) {
			const run: RunLine[] = [];
			let k = i;
			for (; k < end; k++) {
				const t = readBodyLine(ctx.lines[k].line, depth);
				if (t === null || t.trim() === '') break;
				const p = parseListLine(t, k);
				if (!p) break;
				run.push({ kind: 'item', p, range: lineSpanRange(ctx, k, k) });
			}
			const roots = buildListItemForest(run);
			// As at the top level: a run right after a run is a second list (a blank line parted them).
			if (roots.length > 0 && out[out.length - 1]?.type === 'listItem') roots[0].data.startsList = true;
			out.push(...roots);
			i = k;
			continue;
		}
		// A paragraph run; an unclosed fence line is plain text here, so it is kept.
		let k = i + 1;
		for (; k < end; k++) {
			const t = readBodyLine(ctx.lines[k].line, depth);
			if (t === null || isBlankSeparatorLine(t) || t === ' ' || ctx.fences.has(k) || startsOther(k, t)) break;
		}
		if (quoteParagraphs) {
			const infos: QuoteLineInfo[] = [];
			for (let x = i; x < k; x++) infos.push({ ...parseBlockquoteLineInfo(ctx, x), depth });
			const q = buildBlockquoteAtDepth(ctx, infos, depth);
			q.sourceRange = lineSpanRange(ctx, i, k - 1);
			q.id = makeBlock('blockquote', q.sourceRange, {}).id;
			out.push(q);
		} else {
			const texts: string[] = [];
			for (let x = i; x < k; x++) texts.push(readBodyLine(ctx.lines[x].line, depth)!);
			for (const g of paragraphBlocksFromLines(texts)) {
				const first = i + g.firstIndex;
				out.push(makeBlock('paragraph', lineSpanRange(ctx, first, first + g.lines.length - 1), paragraphData(first, g.lines)));
			}
		}
		i = k;
	}
	return out;
}

/** Whether body line `i` is the comment between two lists, judged on the body's lines as the top level judges its own. */
function isListsApartBodyLine(ctx: ReadContext, start: number, end: number, depth: number, i: number): boolean {
	const lines: { line: string }[] = [];
	// A line outside the body's markers is neither blank nor a list line.
	for (let k = start; k < end; k++) lines.push({ line: readBodyLine(ctx.lines[k].line, depth) ?? '\0' });
	return isListsApartLine(lines, i - start);
}

export function quoteDepthFromBlock(source: string, block: EditorBlock): number | null {
	if (isRowlessQuote(block)) return block.data.depth;
	if (block.sourceRange.synthetic || block.sourceRange.start < 0) return null;
	const line = lineAt(source, block.sourceRange.start);
	return parseBlockquoteLine(line)?.depth ?? null;
}

/** Whether a child is a quote deeper than its parent (a same-depth child quote continues the parent). */
export function isNestedQuoteChild(source: string, parent: EditorBlock, child: EditorBlock): boolean {
	if (child.type !== 'blockquote') return false;
	const p = quoteDepthFromBlock(source, parent);
	const c = quoteDepthFromBlock(source, child);
	return p !== null && c !== null && c > p;
}

/** The quote's own text: its inline nodes written, else its first line after the markers. */
export function blockquoteOwnBody(block: EditorBlock, source?: string): string {
	if (block.inlines) return serializeRowInlineNodes(block.inlines, 'containerRow');
	const lines: ParagraphLine[] | undefined = block.data?.lines;
	if (lines) return lines.map((l, i) => l.text + (i < lines.length - 1 ? (l.softBreakAfter ? '  \n' : '\n') : '')).join('');
	if (source !== undefined && block.sourceRange.start >= 0) {
		const line = lineAt(source, block.sourceRange.start);
		return (parseBlockquoteLine(line)?.text ?? line).trimEnd();
	}
	return '';
}

export function blockquotePrefix(lines: string): string {
	return lines.split('\n').map((l) => (l === '' ? '>' : `> ${l}`)).join('\n');
}

// A same-depth quote after a blank quote line came from the body reader; it keeps the blank line.
function followsBlankQuoteLine(source: string, block: EditorBlock): boolean {
	let start = block.sourceRange.start;
	// A block in a column lane starts after the lane's indentation.
	while (start > 0 && (source[start - 1] === '\t' || source[start - 1] === ' ')) start--;
	if (start <= 0) return false;
	let e = start;
	if (source[e - 1] === '\n') e--;
	if (source[e - 1] === '\r') e--;
	let s = e;
	while (s > 0 && source[s - 1] !== '\n' && source[s - 1] !== '\r') s--;
	const p = parseBlockquoteLine(source.slice(s, e));
	return p !== null && isBlankSeparatorLine(p.text);
}

/**
 * Whether a row without text is written as an empty line of its level (the marker), so that it is
 * read back as a row: one made in the editor, one read from the marker, or one whose text was taken away.
 */
function writesAsEmptyRow(block: EditorBlock, source?: string): boolean {
	if (block.sourceRange.synthetic || block.sourceRange.start < 0) return true;
	if (source === undefined || isRowlessQuote(block)) return false;
	const text = parseBlockquoteLine(lineAt(source, block.sourceRange.start))?.text;
	return text === EMPTY_PARAGRAPH_MARKER || (block.inlines !== undefined && text !== undefined && text.trim() !== '');
}

/**
 * A same-depth child quote is written at the same depth after a blank marker line, so that every
 * Markdown reader keeps it a row of its own (inside callouts too, `separateSameDepth`); where that
 * would read a row as another kind, after a blank marker line only where the source had one.
 * Deeper children are written nested.
 */
export function serializeBlockquoteBlock(
	block: EditorBlock,
	writeChild: (b: EditorBlock) => string,
	source?: string,
	separateSameDepth = false
): string {
	if (block.type !== 'blockquote') throw new Error('serializeBlockquoteBlock expects a blockquote block');
	return blockquotePrefix(quoteLevelLines(block, writeChild, source, separateSameDepth));
}

/** A quote's lines without its own markers: its rows, its own rows' rows, and its other children. */
function quoteLevelLines(block: EditorBlock, writeChild: (b: EditorBlock) => string, source: string | undefined, separateSameDepth: boolean): string {
	const parts: string[] = [];
	const own = blockquoteOwnBody(block, source);
	if (own !== '') parts.push(own);
	else if (writesAsEmptyRow(block, source)) parts.push(EMPTY_PARAGRAPH_MARKER);
	// Without text of its own, a first child that is no quote would be read back as the quote's text
	// (the marker line then parts it from that child: no second one).
	const lead = own === '' && !writesAsEmptyRow(block, source) && !!block.children?.length && block.children[0].type !== 'blockquote';
	if (lead) parts.push('');
	const myDepth = source !== undefined ? quoteDepthFromBlock(source, block) : null;
	const sameDepthRow = (c: EditorBlock) => {
		const cd = source !== undefined && c.type === 'blockquote' ? quoteDepthFromBlock(source, c) : null;
		// A row made in the editor has no depth of its own yet: it continues its parent's level.
		return c.type === 'blockquote' && myDepth !== null && (cd === myDepth || (cd === null && c.sourceRange.synthetic));
	};
	// Rows are written apart, by a line of the marker alone, unless a row's text would then read as
	// another kind (a list line, a fence): the rows then stay one run of lines, as they were read.
	const apart = !(block.children ?? []).some((c) => sameDepthRow(c) && opensOtherKind(blockquoteOwnBody(c, source)));
	// A row read from the file keeps the marker line before it only where the file had one (its lines
	// are kept as written); a row made in the editor is written apart.
	const readAt = (c: EditorBlock) => source !== undefined && isSourceAnchored(c) && !isRowlessQuote(c);
	// After a fence line that never closes, or an empty row, the marker line stays.
	const rowGap = (c: EditorBlock) => {
		if (!readAt(c)) return apart || separateSameDepth;
		const before = lastLine(parts);
		return followsBlankQuoteLine(source!, c) || before === EMPTY_PARAGRAPH_MARKER || FENCE_OPEN.test(before);
	};
	let prev: EditorBlock | null = null;
	// The last list item written, while only empty rows follow it (other readers read those as blank).
	let lastItem: string | null = null;
	for (const c of block.children ?? []) {
		if (sameDepthRow(c)) {
			if (parts.length && rowGap(c)) parts.push('');
			const body = blockquoteOwnBody(c, source);
			const empty = body === '' && writesAsEmptyRow(c, source);
			parts.push(empty ? EMPTY_PARAGRAPH_MARKER : body);
			if (!empty || c.children?.length) lastItem = null;
			// A row's own rows (a run read after a marker line) are rows of this level too.
			for (const g of c.children ?? []) {
				if (!sameDepthRow(g) || !readAt(g) || rowGap(g)) parts.push('');
				parts.push(sameDepthRow(g) ? quoteLevelLines(g, writeChild, source, separateSameDepth) : writeChild(g));
			}
		} else {
			const md = writeChild(c);
			// The items of one list are one run of lines; a list held apart from the list above is not.
			const nextItem = c.type === 'listItem' && prev?.type === 'listItem' && !c.data?.startsList;
			if (parts.length && !nextItem && !(lead && prev === null)) parts.push('');
			if (!nextItem && c.type === 'listItem' && lastItem !== null && listsApartNeedsComment(lastItem, md)) parts.push(LISTS_APART_COMMENT, '');
			parts.push(md);
			// An empty paragraph (an item emptied and taken out of its list) is an empty row: blank elsewhere.
			if (c.type === 'listItem') lastItem = md;
			else if (!(c.type === 'paragraph' && md.trim() === '' && !c.children?.length)) lastItem = null;
		}
		prev = c;
	}
	return parts.join('\n');
}

function lastLine(parts: string[]): string {
	const last = parts[parts.length - 1] ?? '';
	return last.slice(last.lastIndexOf('\n') + 1);
}

/** Whether a row's text, read after a marker line, would open a list, fence, callout, toggle or quote. */
function opensOtherKind(text: string): boolean {
	const first = text.split('\n')[0];
	return parseListLine(first, 0) !== null || FENCE_OPEN.test(first) || CALLOUT_OPEN.test(first) || parseToggleOpener(first) !== null || first.startsWith('>');
}

export function blockquoteFingerprint(block: EditorBlock, fp: (b: EditorBlock) => string, paraFp: (text: string) => string): string {
	if (block.inlines) return paraFp(block.inlines.map((n) => ('text' in n ? n.text : '')).join(''));
	const first = block.children?.[0];
	return first ? fp(first) : '';
}
