// A selection over several rows (Shift+Up/Down, a drag across rows) as a range of the source: the text
// between its two ends is what a copy takes and what Delete, typing or a cut replace.
import type { EditorBlock, EditorDocument, InlineNode, TableCellAddress } from '../model/types';
import { findBlockLocation } from '../model/tree';
import { inlineNodesToPlainText } from '../inline/plain';
import { buildRichInlinesForRange } from '../inline/build-inlines';
import { createRichInlineContext } from '../inline/context';
import { paragraphBlockToPlainText } from '../block-specs/paragraph/syntax';
import { buildCaretStops, CODE_KINDS, indexOfStop, stopTextLength, type CaretAddress } from './caret-stops';
import { deletePlainRange } from '../model/inline/inline-edits';
import { normalizeBlockSliceReplacement } from '../writer/serialize';
import { serializeTableData, tableCellDisplayPlain, type TableBlockData } from '../block-specs/table/syntax';
import { setTableCellInlines, tableCellModelInlines } from '../block-specs/table/table-edits';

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
	if (block.inlines?.[0]?.sourceRange.synthetic && Array.isArray(block.data?.lines)) return detachedRowSource(source, block, addr.plain, bias);
	const fromNodes = block.inlines?.length ? plainToSource(block.inlines, addr.plain, bias) : null;
	if (fromNodes !== null) return fromNodes;
	const textStart = start + (LINE_LEAD.exec(source.slice(start, end))?.[0].length ?? 0);
	if (addr.plain === 0) return Math.min(textStart, end);
	// Past the text: the end of the row's first line.
	const nl = source.indexOf('\n', textStart);
	return nl < 0 || nl > end ? end : nl;
}

/**
 * A row read apart from the source (a paragraph in a quote or callout): its nodes are read again over
 * its text without the container's marks, and an offset there goes back to its source line.
 */
function detachedRowSource(source: string, block: EditorBlock, plain: number, bias: Bias): number {
	const body = paragraphBlockToPlainText(block.data);
	const nodes = buildRichInlinesForRange(body, 0, body.length, createRichInlineContext(body));
	const at = plainToSource(nodes, plain, bias) ?? (bias === 'start' ? 0 : body.length);
	const { start, end } = block.sourceRange;
	let lineStart = start;
	let left = at;
	for (const text of body.split('\n')) {
		const nl = source.indexOf('\n', lineStart);
		const lineEnd = nl < 0 || nl >= end ? end : nl;
		const line = source.slice(lineStart, lineEnd).replace(/\r$/, '').trimEnd();
		const own = text.trimEnd();
		const textStart = lineStart + (line.endsWith(own) ? line.length - own.length : (LINE_LEAD.exec(line)?.[0].length ?? 0));
		if (left <= text.length || lineEnd >= end) return Math.min(textStart + Math.min(left, own.length), lineEnd);
		left -= text.length + 1;
		lineStart = lineEnd + 1;
	}
	return end;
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

function codeText(block: EditorBlock): string {
	return String((block.type === 'htmlBlock' ? block.data?.html : block.data?.code) ?? '');
}

/** A code or HTML block's text laid over its source lines, in any container: the lines that hold the code. */
interface CodeLines {
	/** Source start and end of each code line's text; a line's container marks lie before its start. */
	lines: { lineStart: number; start: number; end: number }[];
	/** Where the code's lines begin (after an opening fence) and where the closing fence line begins. */
	contentStart: number;
	closeStart: number;
}

function codeLines(source: string, block: EditorBlock): CodeLines | null {
	const { start, end } = block.sourceRange;
	const text = codeText(block);
	const rows: { lineStart: number; text: string }[] = [];
	for (let at = start; at < end; ) {
		const nl = source.indexOf('\n', at);
		const stop = nl < 0 || nl >= end ? end : nl;
		rows.push({ lineStart: at, text: source.slice(at, stop).replace(/\r$/, '') });
		at = stop + 1;
	}
	const fenced = block.type === 'codeFence';
	const body = fenced ? rows.slice(1, -1) : rows;
	const code = text.split('\n');
	const contentStart = fenced ? (rows[1]?.lineStart ?? end) : start;
	const closeStart = fenced ? (rows.at(-1)?.lineStart ?? end) : end;
	if (text === '' && body.length === 0) return { lines: [{ lineStart: closeStart, start: closeStart, end: closeStart }], contentStart, closeStart };
	if (body.length !== code.length) return null;
	const lines: CodeLines['lines'] = [];
	for (let i = 0; i < body.length; i++) {
		const row = body[i];
		if (!row.text.endsWith(code[i])) return null;
		const s = row.lineStart + row.text.length - code[i].length;
		lines.push({ lineStart: row.lineStart, start: s, end: s + code[i].length });
	}
	return { lines, contentStart, closeStart };
}

/** The source offset of a plain offset in a code or HTML block's text, and the container marks of its line. */
function codeAddress(source: string, block: EditorBlock, lines: CodeLines, plain: number): { at: number; marks: string; marksAt: number } {
	const code = codeText(block).split('\n');
	let left = Math.max(0, plain);
	let i = 0;
	while (i < code.length - 1 && left > code[i].length) {
		left -= code[i].length + 1;
		i++;
	}
	const line = lines.lines[i];
	// The marks before a code line: its container's quote markers or lane indent (none at the block's own start in a lane).
	const marks = line.start === line.lineStart && block.type === 'codeFence' && code.join('') === '' ? closingMarks(source, block, lines) : source.slice(line.lineStart, line.start);
	return { at: line.start + Math.min(left, line.end - line.start), marks, marksAt: line.lineStart };
}

function fullLineStart(source: string, at: number): number {
	return source.lastIndexOf('\n', at - 1) + 1;
}

/** What stands before the closing fence's backticks on its line: the marks an empty code's first line takes. */
function closingMarks(source: string, block: EditorBlock, lines: CodeLines): string {
	const line = source.slice(fullLineStart(source, lines.closeStart), block.sourceRange.end);
	return /^[^`~]*/.exec(line)?.[0] ?? '';
}

/**
 * A selection over rows with an end in a code or HTML block: code joins with no row, so each end keeps
 * its block: the first end's block keeps what lies before it (and takes the typed text), the last end's
 * keeps what lies after it, and what lies between goes. The same in a callout or a column lane as at
 * the top level: each end is cut in its own source lines, and the two ends are joined by the gap their
 * common container puts between its blocks. The cut points and what each end keeps of its marks.
 */
interface CodeEnds {
	/** The source replaced: from the first end's block to the last end's. */
	start: number;
	end: number;
	/** The two cut points in the source. */
	cutStart: number;
	cutEnd: number;
	/** The first end's block after its cut point (its closing fence or its line end), then the gap. */
	headKeep: string;
	/** The last end's block before its cut point (its opening fence and the marks of the cut line). */
	tailKeep: string;
	/** The source ranges between the cut points that stay: fences, a row's marks. */
	kept: [number, number][];
	/** Container marks a typed line break takes inside the first end's code. */
	marks: string;
	/** The first end is an empty code block: typed text goes on a line of its own before the closing fence. */
	ownLine: boolean;
	first: CaretAddress;
	firstIsCode: boolean;
}

const ROW_CONTAINERS = new Set(['blockquote', 'listItem']);

function codeEnds(source: string, doc: EditorDocument, a: CaretAddress, b: CaretAddress): CodeEnds | null {
	const stops = buildCaretStops(doc.blocks);
	const ia = indexOfStop(stops, a.blockId, a.cell);
	const ib = indexOfStop(stops, b.blockId, b.cell);
	if (ia < 0 || ib < 0 || ia === ib) return null;
	const [first, last] = ia < ib ? [a, b] : [b, a];
	const fl = findBlockLocation(doc.blocks, first.blockId);
	const ll = findBlockLocation(doc.blocks, last.blockId);
	if (!fl || !ll) return null;
	const fb = fl.block;
	const lb = ll.block;
	// Containers that hold one end only keep their frame: the closing of those around the first end
	// (a lane's closing tags), the opening of those around the last (a callout's title line).
	const outerF = ancestorsOf(doc.blocks, fl.path);
	const outerL = ancestorsOf(doc.blocks, ll.path);
	let shared = 0;
	while (shared < outerF.length && outerF[shared] === outerL[shared]) shared++;
	const left = outerF.slice(shared).reverse();
	const opened = outerL.slice(shared).filter((c) => c !== fb);
	const closingFrom = (c: EditorBlock) => c.children?.at(-1)?.sourceRange.end ?? c.sourceRange.end;
	const openingTo = (c: EditorBlock) => c.children?.[0]?.sourceRange.start ?? c.sourceRange.start;
	// Rows that hold rows (a quote, a list item) have no frame of their own: their ends join as text.
	const framed =
		left.some((c) => !ROW_CONTAINERS.has(c.type) && closingFrom(c) < c.sourceRange.end) ||
		opened.some((c) => !ROW_CONTAINERS.has(c.type) && c.sourceRange.start < openingTo(c));
	if (!CODE_KINDS.has(fb.type) && !CODE_KINDS.has(lb.type) && !framed) return null;
	const kept: [number, number][] = [];
	let cutStart: number;
	let headKeep: string;
	let marks = '';
	let ownLine = false;
	if (CODE_KINDS.has(fb.type)) {
		const lines = codeLines(source, fb);
		if (!lines) return null;
		const addr = codeAddress(source, fb, lines, first.plain);
		cutStart = addr.at;
		marks = addr.marks;
		ownLine = codeText(fb) === '' && addr.at === lines.closeStart;
		headKeep = `${ownLine ? '' : '\n'}${source.slice(lines.closeStart, fb.sourceRange.end)}`;
		if (lines.closeStart < fb.sourceRange.end) kept.push([lines.closeStart, fb.sourceRange.end]);
	} else {
		cutStart = addressSource(source, fb, first, 'start');
		const textEnd = addressSource(source, fb, { blockId: fb.id, plain: Number.MAX_SAFE_INTEGER }, 'end');
		// A row that holds the other end (a quote row above its own code) keeps only its own line.
		const ownEnd = holds(fb, lb) ? source.indexOf('\n', textEnd) + 1 || fb.sourceRange.end : fb.sourceRange.end;
		headKeep = source.slice(Math.max(cutStart, textEnd), ownEnd);
	}
	let cutEnd: number;
	let tailKeep: string;
	if (CODE_KINDS.has(lb.type)) {
		const lines = codeLines(source, lb);
		if (!lines) return null;
		const addr = codeAddress(source, lb, lines, last.plain);
		cutEnd = addr.at;
		const lineMarks = addr.at === lines.closeStart ? '' : addr.marks;
		tailKeep = source.slice(lb.sourceRange.start, lines.contentStart) + lineMarks;
		kept.push([lb.sourceRange.start, lines.contentStart]);
		if (lineMarks) kept.push([addr.marksAt, addr.marksAt + lineMarks.length]);
	} else {
		const textStart = addressSource(source, lb, { blockId: lb.id, plain: 0 }, 'start');
		cutEnd = Math.max(textStart, addressSource(source, lb, last, 'end'));
		tailKeep = source.slice(lb.sourceRange.start, textStart);
		kept.push([lb.sourceRange.start, textStart]);
	}
	let closings = '';
	for (const c of left) {
		const from = closingFrom(c);
		closings += source.slice(from, c.sourceRange.end);
		kept.push([from, c.sourceRange.end]);
	}
	let openings = '';
	for (const c of opened) {
		const to = openingTo(c);
		openings += source.slice(c.sourceRange.start, to);
		kept.push([c.sourceRange.start, to]);
	}
	const gap = commonGap(source, doc, fb, lb, opened[0] ?? lb);
	return { start: fb.sourceRange.start, end: lb.sourceRange.end, cutStart, cutEnd, headKeep: headKeep + closings + gap, tailKeep: openings + tailKeep, kept, marks, ownLine, first, firstIsCode: CODE_KINDS.has(fb.type) };
}

/** The blocks that hold the block at a path, outermost first. */
function ancestorsOf(blocks: EditorBlock[], path: number[]): EditorBlock[] {
	const out: EditorBlock[] = [];
	let list = blocks;
	for (const i of path.slice(0, -1)) {
		const b = list[i];
		if (!b?.children) break;
		out.push(b);
		list = b.children;
	}
	return out;
}

function holds(outer: EditorBlock, b: EditorBlock): boolean {
	return outer !== b && outer.sourceRange.start <= b.sourceRange.start && b.sourceRange.end <= outer.sourceRange.end;
}

/**
 * The gap the innermost container holding both blocks puts between its children: a blank line in its
 * own marks. A row holding the other end (a quote row) gives the gap between its line and that child.
 */
function commonGap(source: string, doc: EditorDocument, fb: EditorBlock, lb: EditorBlock, next: EditorBlock = lb): string {
	const within = (outer: EditorBlock, b: EditorBlock) => outer === b || holds(outer, b);
	// A block that begins its line brings its own marks.
	const fit = (gap: string) => (gap !== '' && !/^[ \t>]*\n[ \t>]*$/.test(gap) ? '\n' : next.sourceRange.start === fullLineStart(source, next.sourceRange.start) ? gap.slice(0, gap.lastIndexOf('\n') + 1) : gap);
	let siblings = doc.blocks;
	for (;;) {
		const i = siblings.findIndex((s) => within(s, fb));
		const j = siblings.findIndex((s) => within(s, lb));
		if (i < 0 || j < 0) return '\n';
		const s = siblings[i];
		if (s === fb && i === j) {
			const child = s.children?.find((c) => within(c, lb));
			const lineEnd = source.indexOf('\n', s.sourceRange.start) + 1;
			return child && lineEnd > 0 && lineEnd <= child.sourceRange.start ? fit(source.slice(lineEnd, child.sourceRange.start)) : '\n';
		}
		if (i !== j || !s.children?.length) return fit(source.slice(s.sourceRange.end, siblings[i + 1]?.sourceRange.start ?? s.sourceRange.end));
		siblings = s.children;
	}
}

/**
 * A selection over rows with an end in a code or HTML block, replaced by a text. The new source and
 * where the caret goes (a source offset in the first end's block and the plain offset there), or null
 * when no end is in code or an end is gone.
 */
export function replaceAcrossCodeEnds(source: string, doc: EditorDocument, a: CaretAddress, b: CaretAddress, text: string): { source: string; caretSource: number; caretPlain: number } | null {
	const ends = codeEnds(source, doc, a, b);
	if (!ends) return null;
	const typed = ends.firstIsCode ? text.replace(/\n/g, `\n${ends.marks}`) : text;
	const ownLine = ends.ownLine && typed !== '';
	const lead = ownLine ? ends.marks : '';
	const head = source.slice(ends.start, ends.cutStart) + lead + typed + (ownLine ? '\n' : '') + ends.headKeep;
	const tail = ends.tailKeep + source.slice(ends.cutEnd, ends.end);
	const caretSource = ends.firstIsCode ? Math.min(ends.cutStart + lead.length, ends.start + head.length - 1) : Math.max(ends.start, ends.cutStart + typed.length - 1);
	return { source: source.slice(0, ends.start) + head + tail + source.slice(ends.end), caretSource, caretPlain: ends.first.plain + text.length };
}

/** Between the two cut points, what the replace removes: the kept fences and row marks left out. */
function textAcrossCodeEnds(source: string, ends: CodeEnds): string {
	let out = '';
	let at = ends.cutStart;
	for (const [s, e] of [...ends.kept].sort((x, y) => x[0] - y[0])) {
		if (e <= at || s >= ends.cutEnd) continue;
		out += source.slice(at, Math.max(at, s));
		at = Math.max(at, e);
	}
	return out + source.slice(at, ends.cutEnd);
}

/** Each line after the first without the marks of the container both ends lie in: its quote markers or its lane indent. */
function withoutContainerMarks(text: string, gap: string): string {
	const marks = gap.replace(/\n/g, '');
	if (marks === '') return text;
	const quotes = (marks.match(/>/g) ?? []).length;
	const strip = (line: string) => {
		if (quotes === 0) return line.startsWith(marks) ? line.slice(marks.length) : line;
		let rest = line;
		for (let q = 0; q < quotes; q++) rest = rest.replace(/^[ \t]*> ?/, '');
		return rest;
	};
	return text.split('\n').map((line, i) => (i === 0 ? line : strip(line))).join('\n');
}

/**
 * The text a copy or a cut of a selection over rows takes: exactly what Delete would remove, as Markdown
 * outside the container both ends lie in; null when an end is gone.
 */
export function textAcrossBlocks(source: string, doc: EditorDocument, a: CaretAddress, b: CaretAddress): string | null {
	const tabled = cutTableEnds(source, doc, a, b);
	if (tabled) {
		const rest = tabled.rest ? textAcrossBlocks(source, doc, tabled.rest.first, tabled.rest.last) : '';
		if (rest === null) return null;
		// The rows beside a table are apart from it by a blank line, as blocks are.
		return [tabled.takenBefore, rest, tabled.takenAfter].filter((t) => t !== '').join('\n\n');
	}
	const ends = codeEnds(source, doc, a, b);
	let text: string;
	if (ends) text = textAcrossCodeEnds(source, ends);
	else {
		const span = selectionAcrossSource(source, doc, a, b);
		if (!span) return null;
		text = source.slice(span.start, span.end);
	}
	const fb = findBlockLocation(doc.blocks, a.blockId)?.block;
	const lb = findBlockLocation(doc.blocks, b.blockId)?.block;
	if (!fb || !lb || fb === lb) return text;
	const [first, last] = fb.sourceRange.start <= lb.sourceRange.start ? [fb, lb] : [lb, fb];
	return withoutContainerMarks(text, commonGap(source, doc, first, last));
}

/** A selection over rows with an end in a table cell: what becomes of the tables, and the part left to remove. */
export interface TableCut {
	/** The tables' rewrites, later first: their cells lose what the selection covers, rows and columns stay. */
	edits: { start: number; end: number; text: string }[];
	/** The selection left outside the tables (its ends moved to the rows beside them), or null when none is. */
	rest: { first: CaretAddress; last: CaretAddress } | null;
	/** The earlier end, where the caret goes. */
	first: CaretAddress;
	/** What the cells lose, a table's cells apart by tabs and its rows by line breaks: before the rest (the first end's table) and after it. */
	takenBefore: string;
	takenAfter: string;
}

/**
 * A table joins no row: a selection with an end in one keeps the table, empties the cells between and
 * cuts the end's cell at the caret; the rest of the selection goes as usual. Null when no end is in a
 * table. A table inside a container keeps its cells (only a top-level table's cells are edited).
 */
export function cutTableEnds(source: string, doc: EditorDocument, a: CaretAddress, b: CaretAddress): TableCut | null {
	if (!a.cell && !b.cell) return null;
	const stops = buildCaretStops(doc.blocks);
	const ia = indexOfStop(stops, a.blockId, a.cell);
	const ib = indexOfStop(stops, b.blockId, b.cell);
	if (ia < 0 || ib < 0 || ia === ib) return null;
	const [first, last, i0, i1] = ia < ib ? [a, b, ia, ib] : [b, a, ib, ia];
	const plainAt = (i: number, end: boolean): CaretAddress => {
		const s = stops[i];
		const blk = findBlockLocation(doc.blocks, s.blockId)?.block ?? null;
		const cell = s.kind === 'tableCell' ? s.cell : undefined;
		return { blockId: s.blockId, plain: end ? stopTextLength(blk, cell) : 0, ...(cell ? { cell } : {}) };
	};
	// Each table an end lies in: the stops it spans and the cells the selection covers there.
	const tables = new Map<string, { from: number; to: number }>();
	for (const [end, i] of [[first, i0], [last, i1]] as const) {
		if (!end.cell) continue;
		let from = i;
		while (from > 0 && stops[from - 1].blockId === end.blockId) from--;
		let to = i;
		while (to < stops.length - 1 && stops[to + 1].blockId === end.blockId) to++;
		tables.set(end.blockId, { from, to });
	}
	const edits: TableCut['edits'] = [];
	const taken = new Map<string, string>();
	for (const [id, span] of tables) {
		const loc = findBlockLocation(doc.blocks, id);
		if (!loc || loc.parent || loc.block.type !== 'table' || loc.block.sourceRange.synthetic) continue;
		let d: TableBlockData = loc.block.data;
		let text = '';
		let row: number | null = null;
		for (let i = Math.max(span.from, i0); i <= Math.min(span.to, i1); i++) {
			const cell = (stops[i] as { cell: TableCellAddress }).cell;
			const nodes = tableCellModelInlines(d, cell.row, cell.col);
			const plain = tableCellDisplayPlain(d, cell.row, cell.col);
			const from = i === i0 ? Math.min(first.plain, plain.length) : 0;
			const to = i === i1 ? Math.min(last.plain, plain.length) : plain.length;
			if (row !== null) text += row === cell.row ? '\t' : '\n';
			row = cell.row;
			text += plain.slice(from, to);
			if (to > from) d = setTableCellInlines(d, cell.row, cell.col, deletePlainRange(nodes, from, to));
		}
		taken.set(id, text);
		const { start, end } = loc.block.sourceRange;
		edits.push({ start, end, text: normalizeBlockSliceReplacement(source, start, end, serializeTableData(d)) });
	}
	edits.sort((x, y) => y.start - x.start);
	// The ends move out of their tables: the first to the start of the row after its table, the last to the end of the row before.
	const f = first.cell ? tables.get(first.blockId)!.to + 1 : i0;
	const l = last.cell ? tables.get(last.blockId)!.from - 1 : i1;
	const rest = f <= l && f < stops.length && l >= 0 ? { first: first.cell ? plainAt(f, false) : first, last: last.cell ? plainAt(l, true) : last } : null;
	const takenBefore = first.cell ? (taken.get(first.blockId) ?? '') : '';
	const takenAfter = last.cell && last.blockId !== first.blockId ? (taken.get(last.blockId) ?? '') : '';
	return { edits, rest, first, takenBefore, takenAfter };
}
