// The line-based block reader: fences first, then one walk trying the recognisers in a fixed order.
import type { EditorBlock, EditorDocument } from '../model/types';
import { isBlankSeparatorLine } from '../model/empty';
import { isListsApartLine } from '../model/lists-apart';
import { splitLinesWithOffsets } from '../model/lines';
import { stableBlockId } from '../model/ids';
import { lineSpanRange, makeBlock, type ReadContext } from './context';
import { scanClosedFences } from '../block-specs/code-fence/syntax';
import { tryParseFrontmatterAt } from '../block-specs/frontmatter/syntax';
import { TOC_LINE, tocEntries } from '../block-specs/toc/syntax';
import { parseFileEmbedLine } from '../block-specs/file-embed/syntax';
import { parseBookmarkLine } from '../block-specs/bookmark/syntax';
import { parseHeadingLine } from '../block-specs/heading/syntax';
import { isHorizontalRuleLine } from '../block-specs/horizontal-rule/syntax';
import { couldStartTableAt, explainTableFailure, tryParseTableAt } from '../block-specs/table/syntax';
import { CALLOUT_OPEN, tryParseCalloutAt } from '../block-specs/callout/syntax';
import { parseToggleOpener, tryParseToggleAt } from '../block-specs/toggle/syntax';
import { COLUMNS_OPEN_SCANNER, tryParseColumnsAt } from '../block-specs/columns/syntax';
import { htmlBlockStart, tryParseHtmlBlockAt } from '../block-specs/html-block/syntax';
import { tryParseContainerBlockquoteAt } from '../block-specs/blockquote/syntax';
import {
	buildListItemForest,
	parseListLine,
	parseListParagraphLine,
	type RunLine
} from '../block-specs/list-item/syntax';
import { paragraphBlocksFromLines, peelLeadingTabFirstLineIndent } from '../block-specs/paragraph/syntax';
import { collectWarnings, warningSteps } from './warnings';

export interface ParseOptions {
	allowFrontmatter?: boolean;
	/** False when only the blocks are wanted (a part of a text read again): the warnings are not worked out. */
	warnings?: boolean;
}

const QUOTE_LINE = /^\s*((?:>\s*)+)(.*)$/;

export function parseMarkdownDocument(source: string, fileName: string | null = null, options: ParseOptions = {}): EditorDocument {
	const reader = new DocumentReader(source, fileName, options);
	reader.readUntil(() => false);
	return reader.document(options.warnings !== false);
}

/**
 * The block reader, resumable: it reads top-level blocks in order until told to stop, and goes on
 * from there when asked again. The walk never looks back past the block it reads, so the blocks read
 * so far are the first blocks of the whole text's reading.
 */
export class DocumentReader {
	readonly #ctx: ReadContext;
	readonly #unclosed: number[];
	readonly #fileName: string | null;
	readonly blocks: EditorBlock[] = [];
	#i = 0;
	#frontmatterEnd = 0;
	/** The first line of the paragraph run the last piece was cut from, while the run goes on. */
	#run: number | null = null;

	/** `lines`: the text's lines, when already split. */
	constructor(readonly source: string, fileName: string | null = null, options: ParseOptions = {}, lines = splitLinesWithOffsets(source)) {
		const { fences, unclosed } = scanClosedFences(lines);
		this.#ctx = { source, lines, fences, fileName, structureWarnings: [] };
		this.#unclosed = unclosed;
		this.#fileName = fileName;
		if (options.allowFrontmatter !== false) {
			const fm = tryParseFrontmatterAt(this.#ctx);
			if (fm) {
				this.blocks.push(fm.block);
				this.#i = fm.next;
				this.#frontmatterEnd = fm.next;
			}
		}
	}

	get done(): boolean {
		return this.#i >= this.#ctx.lines.length;
	}

	/** Reads blocks until the text ends or `stop` (asked after each block) says so; true when the text ended. */
	readUntil(stop: () => boolean): boolean {
		while (!this.done) {
			this.#readNext();
			if (stop()) break;
		}
		return this.done;
	}

	/** The document of the blocks read so far (the whole text's once `done`), its warnings when asked for. */
	document(warnings = true): EditorDocument {
		const parseWarnings = warnings ? collectWarnings(this.#ctx, this.blocks, this.#unclosed) : [];
		return { source: this.source, fileName: this.#fileName, blocks: this.blocks, parseWarnings };
	}

	/** The whole text's warnings a part at a time: it reads on a block a step, then works them out in steps. */
	*warningSteps(): Generator<void, string[]> {
		while (!this.readUntil(() => true)) yield;
		return yield* warningSteps(this.#ctx, this.blocks, this.#unclosed);
	}

	#readNext(): void {
		const start = this.blocks.length;
		const n = this.#ctx.lines.length;
		while (this.#i < n && this.blocks.length === start) {
			const run = this.#run;
			this.#i = run === null ? this.#step(this.#i) : readParagraphRun(this.#ctx, this.#i, this.blocks, run);
			if (run !== null) this.#run = this.#runGoesOn(run) ? run : null;
		}
	}

	// Whether the paragraph run that began at `run` goes on at the next line to read.
	#runGoesOn(run: number): boolean {
		const k = this.#i;
		return k < this.#ctx.lines.length && !endsParagraphRun(this.#ctx, k, k - run);
	}

	// One turn of the walk at line `i`: a block read, or a blank line passed; the next line to read.
	#step(i: number): number {
		const ctx = this.#ctx;
		const { lines, fences } = ctx;
		const blocks = this.blocks;
		const fileName = this.#fileName;
		const frontmatterEnd = this.#frontmatterEnd;
		const n = lines.length;
		const line = lines[i].line;
		const fence = fences.get(i);
		if (fence) {
			const data = { kind: 'fenced', language: fence.language, code: fence.code, startLine: i };
			blocks.push(makeBlock('codeFence', lineSpanRange(ctx, i, fence.closeLine), data));
			return fence.closeLine + 1;
		}
		if (isBlankSeparatorLine(line) || isListsApartLine(lines, i)) {
			return i + 1;
		}
		if (TOC_LINE.test(line)) {
			blocks.push(makeBlock('toc', lineSpanRange(ctx, i, i), { lineIndex: i, entries: tocEntries(ctx, frontmatterEnd) }));
			return i + 1;
		}
		const embed = parseFileEmbedLine(line);
		if (embed) {
			if (embed.target.includes('#')) {
				ctx.structureWarnings.push(`Line ${i + 1}: file-embed fragments are not supported; embed the whole file or folder.`);
			}
			blocks.push(makeBlock('fileEmbed', lineSpanRange(ctx, i, i), { ...embed, lineIndex: i }));
			return i + 1;
		}
		const bookmark = parseBookmarkLine(line);
		if (bookmark) {
			blocks.push(makeBlock('bookmark', lineSpanRange(ctx, i, i), bookmark));
			return i + 1;
		}
		const heading = parseHeadingLine(line);
		if (heading) {
			blocks.push(makeBlock('heading', lineSpanRange(ctx, i, i), { level: heading.level, text: heading.text, lineIndex: i }));
			return i + 1;
		}
		if (isHorizontalRuleLine(line)) {
			blocks.push(makeBlock('horizontalRule', lineSpanRange(ctx, i, i), { lineIndex: i }));
			return i + 1;
		}
		const table = tryParseTableAt(ctx, i);
		if (table) {
			blocks.push(table.block);
			return table.next;
		}
		const why = explainTableFailure(ctx, i);
		if (why) ctx.structureWarnings.push(why);
		const callout = tryParseCalloutAt(ctx, i);
		if (callout) {
			blocks.push(callout.block);
			return callout.next;
		}
		const toggle = tryParseToggleAt(ctx, i);
		if (toggle) {
			blocks.push(toggle.block);
			return toggle.next;
		}
		const columns = tryParseColumnsAt(ctx, i, (text) => parseMarkdownDocument(text, fileName, { allowFrontmatter: false }));
		if (columns) {
			blocks.push(columns.block);
			ctx.structureWarnings.push(...columns.warnings);
			return columns.next;
		}
		const html = tryParseHtmlBlockAt(ctx, i);
		if (html) {
			blocks.push(html.block);
			return html.next;
		}
		if (QUOTE_LINE.test(line)) {
			const q = tryParseContainerBlockquoteAt(ctx, i, n, 0);
			if (q) {
				blocks.push(q.block);
				return q.next;
			}
		}
		if (parseListLine(line, i)) {
			return readListRun(ctx, i, blocks);
		}
		const next = readParagraphRun(ctx, i, blocks);
		this.#i = next;
		this.#run = this.#runGoesOn(i) ? i : null;
		return next;
	}
}

/**
 * Sets, on the top-level items from `from` to `to` (exclusive), whether each starts a list of its own
 * as a full read would find it: it follows an item with a blank line between. For blocks read apart
 * from their neighbours; changed blocks are copies.
 */
export function markListStarts(source: string, blocks: EditorBlock[], from: number, to: number): void {
	for (let i = Math.max(from, 0); i < Math.min(to, blocks.length); i++) {
		const b = blocks[i];
		if (b.type !== 'listItem') continue;
		const prev = blocks[i - 1];
		// A block's range takes its line end: a line end between two items is a line between them.
		const starts = prev?.type === 'listItem' && /[\r\n]/.test(source.slice(prev.sourceRange.end, b.sourceRange.start));
		if (starts === !!b.data.startsList) continue;
		const data = { ...b.data };
		if (starts) data.startsList = true;
		else delete data.startsList;
		blocks[i] = { ...b, data };
	}
}

function readListRun(ctx: ReadContext, i: number, blocks: EditorBlock[]): number {
	const run: RunLine[] = [];
	let k = i;
	for (; k < ctx.lines.length; k++) {
		const l = ctx.lines[k];
		const item = parseListLine(l.line, k);
		if (item) {
			run.push({ kind: 'item', p: item, range: lineSpanRange(ctx, k, k) });
			continue;
		}
		const para = parseListParagraphLine(l.line, k);
		if (!para) break;
		const start = l.start + para.contentStart;
		run.push({ kind: 'para', p: para, range: { start, end: start + (para.text === ' ' ? 0 : para.text.length), startLine: k, endLine: k } });
	}
	const roots = buildListItemForest(run);
	// Each root item spans the lines of its descendants too, so a rewritten item never leaves
	// its old children behind in the gap to the next item.
	roots.forEach((r, idx) => {
		const first = idx === 0 ? i : r.sourceRange.startLine;
		const last = idx === roots.length - 1 ? k - 1 : roots[idx + 1].sourceRange.startLine - 1;
		r.sourceRange = lineSpanRange(ctx, first, last);
		r.id = stableBlockId('listItem', r.sourceRange);
	});
	// Runs part only at a blank line (or another block): right after a run, this is a second list.
	if (roots.length > 0 && blocks[blocks.length - 1]?.type === 'listItem') roots[0].data.startsList = true;
	blocks.push(...roots);
	return k;
}

function endsParagraphRun(ctx: ReadContext, k: number, collected: number): boolean {
	const line = ctx.lines[k].line;
	return (
		ctx.fences.has(k) ||
		isBlankSeparatorLine(line) ||
		TOC_LINE.test(line) ||
		parseFileEmbedLine(line) !== null ||
		parseBookmarkLine(line) !== null ||
		parseHeadingLine(line) !== null ||
		isHorizontalRuleLine(line) ||
		couldStartTableAt(ctx, k) ||
		CALLOUT_OPEN.test(line) ||
		parseToggleOpener(line) !== null ||
		(collected > 0 && COLUMNS_OPEN_SCANNER.test(line)) ||
		htmlBlockStart(line) !== null ||
		QUOTE_LINE.test(line) ||
		parseListLine(line, k) !== null
	);
}

/** A run of paragraph lines is read this many lines at a time (and on to the end of a paragraph). */
const RUN_PIECE_LINES = 64;
const SOFT_BREAK = / {2,}$/;

/**
 * Reads a piece of the paragraph run that began at `runStart`, from line `i`: up to the run's end, or
 * cut after a line that ends its paragraph once `RUN_PIECE_LINES` lines are read, so that a note
 * of thousands of lines in one run is read a part at a time. A piece reads as the same lines of the
 * whole run do. Returns the next line.
 */
function readParagraphRun(ctx: ReadContext, i: number, blocks: EditorBlock[], runStart = i): number {
	let k = i + 1;
	while (k < ctx.lines.length && !endsParagraphRun(ctx, k, k - runStart)) {
		if (k - i >= RUN_PIECE_LINES && !SOFT_BREAK.test(ctx.lines[k - 1].line)) break;
		k++;
	}
	const texts = ctx.lines.slice(i, k).map((l) => l.line);
	const { lines, indented } = i === runStart ? peelLeadingTabFirstLineIndent(texts) : { lines: texts, indented: false };
	for (const g of paragraphBlocksFromLines(lines)) {
		const first = i + g.firstIndex;
		const data: { startLineIndex: number; lines: typeof g.lines; firstLineIndent?: boolean } = { startLineIndex: first, lines: g.lines };
		if (indented && g.firstIndex === 0) data.firstLineIndent = true;
		blocks.push(makeBlock('paragraph', lineSpanRange(ctx, first, first + g.lines.length - 1), data));
	}
	return k;
}
