// Re-reads only the top-level blocks around a change of the text when it can show that the rest reads
// as before; a full read decides otherwise.
import type { EditorBlock, EditorDocument } from '../model/types';
import { isSourceAnchored } from '../model/types';
import { lineAt, lineFeedsBefore } from '../model/lines';
import { FRONTMATTER_OPEN } from '../block-specs/frontmatter/syntax';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPassToBlockIndices } from '../inline/second-pass';
import { collectDefinitionsAndExcluded, primeDefinitions, scanDefinitions } from '../inline-specs/link-definitions';
import { FENCE_CLOSE, FENCE_OPEN } from '../reader/context';
import { CALLOUT_OPEN } from '../block-specs/callout/syntax';
import { htmlBlockStart } from '../block-specs/html-block/syntax';
import { TOC_LINE } from '../block-specs/toc/syntax';
import { reconcileBlockIds } from './reconcile';
import { shiftBlock, shiftBlockQuick } from './incremental';

const CHUNK = 1024;

/** Length of the common beginning of two texts, compared a chunk at a time. */
export function commonPrefixLength(a: string, b: string): number {
	const n = Math.min(a.length, b.length);
	let i = 0;
	while (i + CHUNK <= n && a.slice(i, i + CHUNK) === b.slice(i, i + CHUNK)) i += CHUNK;
	while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i++;
	return i;
}

/** Length of the common end of two texts, at most `max`. */
export function commonSuffixLength(a: string, b: string, max: number): number {
	let k = 0;
	while (k + CHUNK <= max && a.slice(a.length - k - CHUNK, a.length - k) === b.slice(b.length - k - CHUNK, b.length - k)) k += CHUNK;
	while (k < max && a.charCodeAt(a.length - 1 - k) === b.charCodeAt(b.length - 1 - k)) k++;
	return k;
}

/** The gap between two blocks ends a block for every reader: nothing but empty lines. */
export function cleanGap(text: string, from: number, to: number): boolean {
	if (to <= from) return false;
	for (let i = from; i < to; i++) {
		const c = text.charCodeAt(i);
		if (c !== 10 && c !== 13) return false;
	}
	return true;
}

/**
 * Lines whose meaning reaches past their block: fences pair across the whole text, toggles, callouts,
 * column layouts and HTML blocks look ahead for their close, a contents line lists every heading and a
 * definition line changes links anywhere. While the changed text has the same such lines, in order,
 * the blocks outside the window read as before.
 */
function reachingLines(text: string): string[] {
	const out: string[] = [];
	for (const line of text.split(/\r\n|\n|\r/)) {
		if (
			FENCE_OPEN.test(line) ||
			/^\s*\+{3,}/.test(line) ||
			CALLOUT_OPEN.test(line) ||
			/<\/?columns?\b/i.test(line) ||
			htmlBlockStart(line) !== null ||
			/-->|<\/|\?>|]]>/.test(line) ||
			TOC_LINE.test(line) ||
			line.includes(']:')
		)
			out.push(line);
	}
	return out;
}

const OWNERS = new Set(['codeFence', 'htmlBlock', 'toggle', 'callout', 'columns']);

/**
 * Whether a block's text holds a line that looks for its close below (a toggle, callout, column
 * layout or HTML start) without being the block that line made: such a block may join what is moved
 * next to it. Fence lines are left to `fencePairsStayInBlocks`.
 */
export function holdsLooseOpener(type: string, slice: string): boolean {
	// A toggle or column layout that ends without its close read up to whatever stopped it.
	const lastLine = slice.trimEnd().split(/\r\n|\n|\r/).pop() ?? '';
	if (type === 'toggle') return !/^\s*\+{3,}\s*$/.test(lastLine) || slice.trimEnd() === lastLine;
	if (type === 'columns') return !/^\s*<\/columns>\s*$/.test(lastLine);
	if (OWNERS.has(type)) return false;
	// A closing line alone looks for nothing: an opener without its close reads to the end of the text
	// and is the last block (the caller looks at that one).
	return slice.split(/\r\n|\n|\r/).some((line) => /^\s*\+{3,}/.test(line) || CALLOUT_OPEN.test(line) || /^\s*<columns?\b/i.test(line) || htmlBlockStart(line) !== null);
}

function sameLines(a: string[], b: string[]): boolean {
	return a.length === b.length && a.every((l, i) => l === b[i]);
}

/** First top-level block whose end lies after the offset (blocks.length when none does). */
function firstEndingAfter(blocks: EditorBlock[], offset: number): number {
	let lo = 0;
	let hi = blocks.length;
	while (lo < hi) {
		const mid = (lo + hi) >> 1;
		if (blocks[mid].sourceRange.end > offset) hi = mid;
		else lo = mid + 1;
	}
	return lo;
}

/** Last top-level block that starts before the offset (-1 when none does). */
function lastStartingBefore(blocks: EditorBlock[], offset: number): number {
	let lo = -1;
	let hi = blocks.length - 1;
	while (lo < hi) {
		const mid = (lo + hi + 1) >> 1;
		if (blocks[mid].sourceRange.start < offset) lo = mid;
		else hi = mid - 1;
	}
	return lo;
}

/**
 * Fences are paired over the whole text before blocks are read. A window can be read by itself only
 * while every pair of fence lines lies inside one top-level block (an opener inside, say, an HTML block
 * can pair with a line of a later block) and every opener has its close. The pairing below is the reader's, on the fence lines alone.
 */
const fenceCheck = new WeakMap<EditorDocument, boolean>();
export function fencePairsStayInBlocks(doc: EditorDocument): boolean {
	const known = fenceCheck.get(doc);
	if (known !== undefined) return known;
	const text = doc.source;
	const marks: { at: number; line: string }[] = [];
	for (let i = text.indexOf('```'); i >= 0; ) {
		let ls = i;
		while (ls > 0 && text[ls - 1] !== '\n' && text[ls - 1] !== '\r') ls--;
		let le = text.indexOf('\n', i);
		if (le < 0) le = text.length;
		const line = text.slice(ls, le).replace(/\r$/, '');
		if (FENCE_OPEN.test(line)) marks.push({ at: ls, line });
		i = text.indexOf('```', le);
	}
	const ownerOf = (at: number) => lastStartingBefore(doc.blocks, at + 1);
	let ok = true;
	for (let m = 0; m < marks.length && ok; m++) {
		const len = FENCE_OPEN.exec(marks[m].line)![1].length;
		let close = -1;
		for (let k = m + 1; k < marks.length; k++) {
			const c = FENCE_CLOSE.exec(marks[k].line);
			if (c && c[1].length >= len) {
				close = k;
				break;
			}
		}
		// An opener without a close would pair with any closing line moved below it.
		if (close < 0) ok = false;
		else ok = ownerOf(marks[m].at) === ownerOf(marks[close].at);
		m = close;
	}
	fenceCheck.set(doc, ok);
	return ok;
}

export interface RegionReparse {
	document: EditorDocument;
	/** The top-level indices [from, to) of the new blocks that were read; the others are the old ones. */
	from: number;
	to: number;
}

/**
 * The new text read as the previous document's blocks outside a window of whole top-level blocks
 * (moved along) and the window read by itself, or null when that cannot be shown to equal a full read.
 * The document's warnings are not worked out (the caller reads them from the whole text when asked).
 */
export function tryRegionReparse(source: string, fileName: string | null, prev: EditorDocument, maxShare = 0.5): RegionReparse | null {
	const old = prev.source;
	const blocks = prev.blocks;
	const n = blocks.length;
	if (n === 0 || !blocks.every(isSourceAnchored)) return null;
	if (blocks.some((b) => b.type === 'toc') || !fencePairsStayInBlocks(prev)) return null;
	// Front matter closes at a line anywhere below its first: a text that opens with one is read whole
	// unless the front matter was read and the window lies below it.
	const opensFrontmatter = FRONTMATTER_OPEN.test(lineAt(old, 0)) || FRONTMATTER_OPEN.test(lineAt(source, 0));
	if (opensFrontmatter && blocks[0].type !== 'frontmatter') return null;
	const a = commonPrefixLength(old, source);
	const c = commonSuffixLength(old, source, Math.min(old.length, source.length) - a);
	const oldChangeEnd = old.length - c;
	// The window: from the first block the change reaches to the last, widened to clean gaps.
	let lo = Math.min(firstEndingAfter(blocks, a), n - 1);
	let hi = Math.max(lastStartingBefore(blocks, oldChangeEnd), 0);
	if (hi < lo) [lo, hi] = [hi, lo];
	const gapClean = (k: number) => cleanGap(old, blocks[k - 1].sourceRange.end, blocks[k].sourceRange.start);
	while (lo > 0 && (blocks[lo].sourceRange.start > a || !gapClean(lo))) lo--;
	while (hi < n - 1 && (blocks[hi].sourceRange.end < oldChangeEnd || !gapClean(hi + 1))) hi++;
	const ws = lo === 0 ? 0 : blocks[lo].sourceRange.start;
	const we = hi === n - 1 ? old.length : blocks[hi].sourceRange.end;
	if (ws > a || we < oldChangeEnd || (opensFrontmatter && lo === 0)) return null;
	if ((we - ws) > maxShare * old.length && n > 8) return null;
	const dOff = source.length - old.length;
	const oldWindow = old.slice(ws, we);
	const newWindow = source.slice(ws, we + dOff);
	// Lines are counted as the reader counts them; a lone carriage return would count differently below.
	if (/\r(?!\n)/.test(oldWindow) || /\r(?!\n)/.test(newWindow)) return null;
	if (!sameLines(reachingLines(oldWindow), reachingLines(newWindow))) return null;
	const read = parseMarkdownDocument(newWindow, fileName, { allowFrontmatter: ws === 0, warnings: false }).blocks;
	if (read.length === 0 || !read.every(isSourceAnchored) || read.some((b) => b.type === 'toc')) return null;
	// A window that ends before the text's end must end with a complete line, as the old one did.
	if (we < old.length && !/[\r\n]$/.test(newWindow)) return null;
	const lineBase = lo === 0 ? 0 : blocks[lo].sourceRange.startLine;
	const placed = read.map((b) => shiftBlock(b, ws, lineBase));
	// The same definitions (no definition line changed) apply to the new text, those after the window moved.
	const defs = collectDefinitionsAndExcluded(old);
	const inWindow = scanDefinitions(newWindow).excluded.map((e) => ({ start: e.start + ws, end: e.end + ws }));
	const excluded = [
		...defs.excluded.filter((e) => e.start < ws),
		...inWindow,
		...defs.excluded.filter((e) => e.start >= we).map((e) => ({ start: e.start + dOff, end: e.end + dOff }))
	];
	primeDefinitions(source, { defs: defs.defs, ordered: defs.ordered, excluded });
	const dLine = lineCount(newWindow) - lineCount(oldWindow);
	const after = blocks.slice(hi + 1).map((b) => shiftBlockQuick(b, dOff, dLine));
	const spliced = [...blocks.slice(0, lo), ...placed, ...after];
	const indices = placed.map((_b, i) => lo + i);
	let doc: EditorDocument = { source, fileName, blocks: spliced, parseWarnings: [] };
	doc = applyInlineSecondPassToBlockIndices(doc, indices, { offset: ws, line: lineFeedsBefore(source, ws) });
	const reconciled = reconcileBlockIds(blocks.slice(lo, hi + 1), doc.blocks.slice(lo, lo + placed.length), { fingerprintMap: true });
	const out = doc.blocks.slice();
	reconciled.forEach((b, i) => (out[lo + i] = b));
	return { document: { ...doc, blocks: out }, from: lo, to: lo + placed.length };
}

/** Line ends as the reader counts them: CR LF, LF or CR. */
function lineCount(text: string): number {
	let n = 0;
	for (let i = 0; i < text.length; i++) {
		const ch = text.charCodeAt(i);
		if (ch === 10) n++;
		else if (ch === 13) {
			n++;
			if (text.charCodeAt(i + 1) === 10) i++;
		}
	}
	return n;
}
