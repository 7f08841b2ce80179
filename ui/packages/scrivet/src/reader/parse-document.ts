// The line-based block reader: fences first, then one walk trying the recognisers in a fixed order.
import type { EditorBlock, EditorDocument } from '../model/types';
import { isBlankSeparatorLine } from '../model/empty';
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
import { collectWarnings } from './warnings';

export interface ParseOptions {
	allowFrontmatter?: boolean;
	/** False when only the blocks are wanted (a part of a text read again): the warnings are not worked out. */
	warnings?: boolean;
}

const QUOTE_LINE = /^\s*((?:>\s*)+)(.*)$/;

export function parseMarkdownDocument(source: string, fileName: string | null = null, options: ParseOptions = {}): EditorDocument {
	const lines = splitLinesWithOffsets(source);
	const { fences, unclosed } = scanClosedFences(lines);
	const ctx: ReadContext = { source, lines, fences, fileName, structureWarnings: [] };
	const blocks: EditorBlock[] = [];
	let i = 0;
	let frontmatterEnd = 0;
	if (options.allowFrontmatter !== false) {
		const fm = tryParseFrontmatterAt(ctx);
		if (fm) {
			blocks.push(fm.block);
			i = fm.next;
			frontmatterEnd = fm.next;
		}
	}
	const n = lines.length;
	while (i < n) {
		const line = lines[i].line;
		const fence = fences.get(i);
		if (fence) {
			const data = { kind: 'fenced', language: fence.language, code: fence.code, startLine: i };
			blocks.push(makeBlock('codeFence', lineSpanRange(ctx, i, fence.closeLine), data));
			i = fence.closeLine + 1;
			continue;
		}
		if (isBlankSeparatorLine(line)) {
			i++;
			continue;
		}
		if (TOC_LINE.test(line)) {
			blocks.push(makeBlock('toc', lineSpanRange(ctx, i, i), { lineIndex: i, entries: tocEntries(ctx, frontmatterEnd) }));
			i++;
			continue;
		}
		const embed = parseFileEmbedLine(line);
		if (embed) {
			if (embed.target.includes('#')) {
				ctx.structureWarnings.push(`Line ${i + 1}: file-embed fragments are not supported; embed the whole file or folder.`);
			}
			blocks.push(makeBlock('fileEmbed', lineSpanRange(ctx, i, i), { ...embed, lineIndex: i }));
			i++;
			continue;
		}
		const bookmark = parseBookmarkLine(line);
		if (bookmark) {
			blocks.push(makeBlock('bookmark', lineSpanRange(ctx, i, i), bookmark));
			i++;
			continue;
		}
		const heading = parseHeadingLine(line);
		if (heading) {
			blocks.push(makeBlock('heading', lineSpanRange(ctx, i, i), { level: heading.level, text: heading.text, lineIndex: i }));
			i++;
			continue;
		}
		if (isHorizontalRuleLine(line)) {
			blocks.push(makeBlock('horizontalRule', lineSpanRange(ctx, i, i), { lineIndex: i }));
			i++;
			continue;
		}
		const table = tryParseTableAt(ctx, i);
		if (table) {
			blocks.push(table.block);
			i = table.next;
			continue;
		}
		const why = explainTableFailure(ctx, i);
		if (why) ctx.structureWarnings.push(why);
		const callout = tryParseCalloutAt(ctx, i);
		if (callout) {
			blocks.push(callout.block);
			i = callout.next;
			continue;
		}
		const toggle = tryParseToggleAt(ctx, i);
		if (toggle) {
			blocks.push(toggle.block);
			i = toggle.next;
			continue;
		}
		const columns = tryParseColumnsAt(ctx, i, (text) => parseMarkdownDocument(text, fileName, { allowFrontmatter: false }));
		if (columns) {
			blocks.push(columns.block);
			ctx.structureWarnings.push(...columns.warnings);
			i = columns.next;
			continue;
		}
		const html = tryParseHtmlBlockAt(ctx, i);
		if (html) {
			blocks.push(html.block);
			i = html.next;
			continue;
		}
		if (QUOTE_LINE.test(line)) {
			const q = tryParseContainerBlockquoteAt(ctx, i, n, 0);
			if (q) {
				blocks.push(q.block);
				i = q.next;
				continue;
			}
		}
		if (parseListLine(line, i)) {
			i = readListRun(ctx, i, blocks);
			continue;
		}
		i = readParagraphRun(ctx, i, blocks);
	}
	const parseWarnings = options.warnings === false ? [] : collectWarnings(ctx, blocks, unclosed);
	return { source, fileName, blocks, parseWarnings };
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

function readParagraphRun(ctx: ReadContext, i: number, blocks: EditorBlock[]): number {
	let k = i + 1;
	while (k < ctx.lines.length && !endsParagraphRun(ctx, k, k - i)) k++;
	const texts = ctx.lines.slice(i, k).map((l) => l.line);
	const { lines, indented } = peelLeadingTabFirstLineIndent(texts);
	for (const g of paragraphBlocksFromLines(lines)) {
		const first = i + g.firstIndex;
		const data: { startLineIndex: number; lines: typeof g.lines; firstLineIndent?: boolean } = { startLineIndex: first, lines: g.lines };
		if (indented && g.firstIndex === 0) data.firstLineIndent = true;
		blocks.push(makeBlock('paragraph', lineSpanRange(ctx, first, first + g.lines.length - 1), data));
	}
	return k;
}
