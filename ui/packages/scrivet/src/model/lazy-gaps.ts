// Where another CommonMark reader would carry a top-level quote's or list item's paragraph on into
// the block below it (a lazy continuation line, or a quote line after one), or a table's rows on into
// the line below it, while this editor reads that block apart: a blank line there keeps the two apart
// for every reader.
import type { EditorBlock } from './types';
import { lineAt } from './lines';

/** A top-level block as it lies in a text: its kind and its range there. */
export interface PlacedBlock {
	block: EditorBlock;
	start: number;
	end: number;
}

// Kinds whose last line holds a paragraph that a following text line continues, elsewhere.
const HOLDS_OPEN_PARAGRAPH = new Set(['blockquote', 'callout', 'listItem', 'table']);
// Kinds whose first line opens a block of its own elsewhere too (it ends a paragraph above it).
const INTERRUPTS = new Set(['heading', 'horizontalRule', 'codeFence', 'htmlBlock', 'frontmatter', 'blockquote', 'callout']);

/** Whether the line breaks between two neighbours come to one: no blank line between them. */
function bare(text: string, a: PlacedBlock, b: PlacedBlock): boolean {
	if (a.start < 0 || b.start < 0 || a.end > b.start) return false;
	const own = a.end > a.start && (text[a.end - 1] === '\n' || text[a.end - 1] === '\r') ? 1 : 0;
	const gap = text.slice(a.end, b.start);
	if (gap.trim() !== '') return false;
	const breaks = (gap.match(/\r\n|\r|\n/g) ?? []).length;
	return own + breaks === 1;
}

/** Whether a block's first line would be read elsewhere as more text of a paragraph above it (as a row of a table above it). */
function continuesParagraph(text: string, b: PlacedBlock, above?: PlacedBlock): boolean {
	const line = lineAt(text, b.start);
	if (line.trim() === '') return false;
	if (INTERRUPTS.has(b.block.type)) return false;
	// Any list item ends a table.
	if (above?.block.type === 'table') return b.block.type !== 'listItem' && b.block.type !== 'table';
	if (b.block.type === 'listItem') {
		// Only a non-empty bullet item, or a numbered one starting at 1, ends a paragraph.
		const m = /^[ \t]*(?:[-*+]|(\d+)[.)])(?:[ \t]+(.*))?$/.exec(line);
		if (!m) return true;
		const empty = (m[2] ?? '').trim() === '';
		return empty || (m[1] !== undefined && Number(m[1]) !== 1);
	}
	return true;
}

/** Whether a block's last line is text of an open paragraph (for a quote: not a bare marker line). */
function holdsOpenParagraph(text: string, b: PlacedBlock): boolean {
	if (!HOLDS_OPEN_PARAGRAPH.has(b.block.type)) return false;
	if (b.block.type === 'listItem' || b.block.type === 'table') return true;
	let e = b.end;
	while (e > b.start && (text[e - 1] === '\n' || text[e - 1] === '\r')) e--;
	let s = e;
	while (s > b.start && text[s - 1] !== '\n' && text[s - 1] !== '\r') s--;
	return text.slice(s, e).replace(/^[ \t>]*/, '').trim() !== '';
}

/**
 * Whether a blank line parts the block from the one above elsewhere: not for the next item of a
 * list, nor for a line indented as far as a list item's text (read into the item after a blank line too).
 */
function partsFrom(text: string, a: PlacedBlock, b: PlacedBlock): boolean {
	if (a.block.type !== 'listItem') return true;
	if (b.block.type === 'listItem') return false;
	const item = /^([ \t]*(?:[-*+]|\d+[.)]))([ \t]+|$)/.exec(lineAt(text, a.start));
	const indent = /^[ \t]*/.exec(lineAt(text, b.start))![0].replace(/\t/g, '    ').length;
	return !item || indent < item[0].replace(/\t/g, '    ').length;
}

/**
 * The offsets (ascending, each a block's start) where a line end goes so that the blocks from `lo`
 * to `hi` (top-level indices, the blocks an edit wrote) are read elsewhere as here: the gaps between
 * them and beside them that continue a paragraph lazily, and, above `lo`, the gap where the run of
 * lazy lines it belongs to begins.
 */
export function lazyGapBreaks(text: string, count: number, at: (i: number) => PlacedBlock, lo: number, hi: number): number[] {
	const out = new Set<number>();
	const lazy = (a: PlacedBlock, b: PlacedBlock) => bare(text, a, b) && holdsOpenParagraph(text, a) && continuesParagraph(text, b, a) && partsFrom(text, a, b);
	lo = Math.max(0, lo);
	hi = Math.min(count - 1, hi);
	for (let k = Math.max(lo, 1); k <= Math.min(hi + 1, count - 1); k++) {
		const a = at(k - 1);
		const b = at(k);
		if (lazy(a, b)) out.add(b.start);
	}
	// Upwards through lines read on as one paragraph elsewhere, to the quote or item they continue.
	for (let j = lo; j > 0; j--) {
		const a = at(j - 1);
		const b = at(j);
		if (!bare(text, a, b)) break;
		if (lazy(a, b)) {
			out.add(b.start);
			break;
		}
		// A quote line after lazy lines goes on with the quote above; any other block that ends a paragraph ends the run.
		if (!continuesParagraph(text, b) && b.block.type !== 'blockquote' && b.block.type !== 'callout') break;
	}
	return [...out].sort((x, y) => x - y);
}

/** The line end a break at `p` takes: that of the line above it. */
function lineEndBefore(text: string, p: number): string {
	return text[p - 2] === '\r' && text[p - 1] === '\n' ? '\r\n' : '\n';
}

/** The text with a line end put at each offset (ascending). */
export function insertLineBreaks(text: string, at: number[]): string {
	if (at.length === 0) return text;
	let out = '';
	let from = 0;
	for (const p of at) {
		out += text.slice(from, p) + lineEndBefore(text, p);
		from = p;
	}
	return out + text.slice(from);
}

/** An offset of the text before `insertLineBreaks` in the text after it: offsets at or past a break move on. */
export function offsetAfterBreaks(text: string, offset: number, at: number[]): number {
	let d = 0;
	for (const p of at) if (offset >= p) d += lineEndBefore(text, p).length;
	return offset + d;
}

/** The first top-level block whose range ends at or after `offset` (-1 past the end or among unplaced blocks). */
export function firstPlacedEndingAtOrAfter(blocks: readonly EditorBlock[], offset: number): number {
	let lo = 0;
	let hi = blocks.length;
	while (lo < hi) {
		const mid = (lo + hi) >> 1;
		const r = blocks[mid].sourceRange;
		if (r.start < 0) return -1;
		if (r.end < offset) lo = mid + 1;
		else hi = mid;
	}
	return lo < blocks.length ? lo : -1;
}

/** The last top-level block whose range starts at or before `offset` (-1 before the first or among unplaced blocks). */
export function lastPlacedStartingAtOrBefore(blocks: readonly EditorBlock[], offset: number): number {
	let lo = 0;
	let hi = blocks.length;
	while (lo < hi) {
		const mid = (lo + hi) >> 1;
		const r = blocks[mid].sourceRange;
		if (r.start < 0) return -1;
		if (r.start <= offset) lo = mid + 1;
		else hi = mid;
	}
	return lo - 1;
}
