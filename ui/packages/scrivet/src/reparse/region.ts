// Re-reads only the top-level blocks around a change of the text when it can show that the rest reads
// as before; a full read decides otherwise.
import type { EditorBlock, EditorDocument } from '../model/types';
import { isSourceAnchored } from '../model/types';
import { lineAt, lineFeedsBefore, lineFeedsBetween } from '../model/lines';
import { FRONTMATTER_OPEN } from '../block-specs/frontmatter/syntax';
import { markListStarts, parseMarkdownDocument } from '../reader/parse-document';
import { LISTS_APART_COMMENT } from '../model/lists-apart';
import { applyInlineSecondPassToBlockIndices } from '../inline/second-pass';
import { collectDefinitionsAndExcluded, primeDefinitions, scanDefinitions } from '../inline-specs/link-definitions';
import { FENCE_CLOSE, FENCE_OPEN } from '../reader/context';
import { CALLOUT_OPEN } from '../block-specs/callout/syntax';
import { htmlBlockStart } from '../block-specs/html-block/syntax';
import { TOC_LINE } from '../block-specs/toc/syntax';
import { reconcileBlockIds } from './reconcile';
import { commonPrefixLength, commonSuffixLength } from '../model/text-compare';
import { shiftBlock, shiftBlockQuick } from './incremental';
import { copyOfList, splicedMoved } from '../model/moved-list';

export { commonPrefixLength, commonSuffixLength };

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
// The comment between two lists is no block when the list above is read too; a window that opens with it cannot see that list.
function readsListsApart(b: EditorBlock): boolean {
	return b.type === 'htmlBlock' && String(b.data?.html ?? '').trim() === LISTS_APART_COMMENT;
}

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

// Whether every top-level block has its place and none is a table of contents: known for a tree made
// by a partial read from the one it was made from, so that an edit does not look at every block again.
const placedOnly = new WeakMap<readonly EditorBlock[], boolean>();
function placedWithoutToc(blocks: readonly EditorBlock[]): boolean {
	let known = placedOnly.get(blocks);
	if (known === undefined) placedOnly.set(blocks, (known = blocks.every((b) => isSourceAnchored(b) && b.type !== 'toc')));
	return known;
}

export interface RegionReparse {
	document: EditorDocument;
	/** The top-level indices [from, to) of the new blocks that were read; the others are the old ones. */
	from: number;
	to: number;
	/** Where the texts differ: [start, oldEnd) of the old one, [start, newEnd) of the new. */
	changed: { start: number; oldEnd: number; newEnd: number };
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
	if (n === 0 || !placedWithoutToc(blocks) || !fencePairsStayInBlocks(prev)) return null;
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
	const dOff = source.length - old.length;
	let ws: number, we: number, oldWindow: string, newWindow: string, read: EditorBlock[];
	for (;;) {
		while (lo > 0 && (blocks[lo].sourceRange.start > a || !gapClean(lo))) lo--;
		while (hi < n - 1 && (blocks[hi].sourceRange.end < oldChangeEnd || !gapClean(hi + 1))) hi++;
		ws = lo === 0 ? 0 : blocks[lo].sourceRange.start;
		we = hi === n - 1 ? old.length : blocks[hi].sourceRange.end;
		if (ws > a || we < oldChangeEnd || (opensFrontmatter && lo === 0)) return null;
		if ((we - ws) > maxShare * old.length && n > 8) return null;
		oldWindow = old.slice(ws, we);
		newWindow = source.slice(ws, we + dOff);
		// Lines are counted as the reader counts them; a lone carriage return would count differently below.
		if (/\r(?!\n)/.test(oldWindow) || /\r(?!\n)/.test(newWindow)) return null;
		if (!sameLines(reachingLines(oldWindow), reachingLines(newWindow))) return null;
		read = parseMarkdownDocument(newWindow, fileName, { allowFrontmatter: ws === 0, warnings: false }).blocks;
		// A window left with no block (an empty row removed) takes in the block after it, or before it
		// at the end, so that what is read again lies between the blocks kept.
		if (read.length > 0 || (lo === 0 && hi === n - 1)) break;
		if (hi < n - 1) hi++;
		else lo--;
	}
	if (read.length === 0 || !read.every(isSourceAnchored) || read.some((b) => b.type === 'toc' || readsListsApart(b))) return null;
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
	// The blocks after the window are the old ones moved, made when first read on a long note.
	const spliced = splicedMoved(blocks, lo, placed, hi + 1, n, dOff, dLine, shiftBlockQuick);
	// Read alone, the window could not see a list before it, nor the list after it the window's end.
	markListStarts(source, spliced, lo, lo + placed.length + 1);
	const indices = placed.map((_b, i) => lo + i);
	let doc: EditorDocument = { source, fileName, blocks: spliced, parseWarnings: [] };
	// Without a CR every line ends in a LF: the first block's line number counts those before it.
	const feedsBefore = source.includes('\r') ? lineFeedsBefore(source, ws) : lineBase;
	doc = applyInlineSecondPassToBlockIndices(doc, indices, { offset: ws, line: feedsBefore });
	const reconciled = reconcileBlockIds(blocks.slice(lo, hi + 1), doc.blocks.slice(lo, lo + placed.length), { fingerprintMap: true });
	const out = copyOfList(doc.blocks);
	reconciled.forEach((b, i) => (out[lo + i] = b));
	// The old blocks had their places and no table of contents, and so have those read.
	placedOnly.set(out, true);
	return { document: { ...doc, blocks: out }, from: lo, to: lo + placed.length, changed: { start: a, oldEnd: oldChangeEnd, newEnd: source.length - c } };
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

/** The top-level blocks of a reordered text: where each one lies and which old block it is, if any. */
export interface ReorderLayout {
	/** The reordered text the layout describes. */
	text: string;
	/** Per block of the new reading: the old top-level index whose text it is unchanged, or -1. */
	origins: number[];
	starts: number[];
	ends: number[];
}

/**
 * A reordered text read from the layout of the reorder that made it: the old blocks it kept, each between
 * empty lines in both texts, moved to their new places; the runs between them read by themselves. Null
 * when that cannot be shown to equal a full read. Ids are left to the caller; no warnings are worked out.
 */
export function tryReorderReparse(source: string, fileName: string | null, prev: EditorDocument, layout: ReorderLayout): EditorBlock[] | null {
	const old = prev.source;
	const blocks = prev.blocks;
	const { origins, starts, ends } = layout;
	const n = origins.length;
	if (layout.text !== source || n === 0 || blocks.length === 0 || !placedWithoutToc(blocks) || !fencePairsStayInBlocks(prev)) return null;
	if (/\r(?!\n)/.test(source)) return null;
	const opensFrontmatter = FRONTMATTER_OPEN.test(lineAt(old, 0)) || FRONTMATTER_OPEN.test(lineAt(source, 0));
	if (opensFrontmatter && blocks[0].type !== 'frontmatter') return null;
	const m = blocks.length;
	const oldGapClean = (k: number) => k <= 0 || k >= m || cleanGap(old, blocks[k - 1].sourceRange.end, blocks[k].sourceRange.start);
	const newGapClean = (i: number) => i <= 0 || i >= n || cleanGap(source, ends[i - 1], starts[i]);
	const kept = origins.map((o, i) => {
		if (o < 0 || o >= m) return false;
		const b = blocks[o].sourceRange;
		// The first and the last block keep the text before or after them only where they stayed.
		if ((i === 0 || o === 0) && !(i === 0 && o === 0 && starts[0] === b.start)) return false;
		if ((i === n - 1 || o === m - 1) && !(i === n - 1 && o === m - 1 && source.length - ends[i] === old.length - b.end)) return false;
		if (!oldGapClean(o) || !oldGapClean(o + 1) || !newGapClean(i) || !newGapClean(i + 1)) return false;
		return !holdsLooseOpener(blocks[o].type, old.slice(b.start, b.end));
	});
	// On a long note, many places read again cost more than one reading of the whole text.
	let windowCount = 0;
	let windowText = 0;
	for (let i = 0; i < n; i++) {
		if (kept[i]) continue;
		if (i === 0 || kept[i - 1]) windowCount++;
		windowText += ends[i] - starts[i];
	}
	if (n > 64 && (windowCount > 16 || windowText > 0.25 * source.length)) return null;
	// What is read again holds the same lines that reach past their block, in the same order, in the old
	// text and in the new one, and no opener that reads on to whatever follows it.
	const used = new Uint8Array(m);
	origins.forEach((o, i) => kept[i] && (used[o] = 1));
	const lastType = blocks[m - 1].type;
	if (!used[m - 1] && ['toggle', 'callout', 'columns', 'htmlBlock'].includes(lastType)) return null;
	const oldReaching: string[] = [];
	for (let k = 0; k < m; k++) {
		if (used[k]) continue;
		const slice = old.slice(blocks[k].sourceRange.start, blocks[k].sourceRange.end);
		if (holdsLooseOpener(blocks[k].type, slice)) return null;
		for (const l of reachingLines(slice)) oldReaching.push(l);
	}
	const newReaching: string[] = [];
	const out: EditorBlock[] = [];
	const windows: { from: number; to: number }[] = [];
	// Line feeds before each place, counted once over the new text in order.
	let counted = 0;
	let feeds = 0;
	const feedsBefore = (at: number) => {
		feeds += lineFeedsBetween(source, counted, at);
		counted = at;
		return feeds;
	};
	let i = 0;
	while (i < n) {
		if (kept[i]) {
			const b = blocks[origins[i]];
			const line = feedsBefore(starts[i]);
			out.push(shiftBlockQuick(b, starts[i] - b.sourceRange.start, line - b.sourceRange.startLine));
			i++;
			continue;
		}
		let j = i;
		while (j + 1 < n && !kept[j + 1]) j++;
		const ws = i === 0 ? 0 : starts[i];
		const we = j === n - 1 ? source.length : ends[j];
		const text = source.slice(ws, we);
		if (we < source.length && !/[\r\n]$/.test(text)) return null;
		for (const l of reachingLines(text)) newReaching.push(l);
		if (!sameLines(oldReaching.slice(0, newReaching.length), newReaching)) return null;
		const read = parseMarkdownDocument(text, fileName, { allowFrontmatter: ws === 0, warnings: false }).blocks;
		if (read.length === 0 || !read.every(isSourceAnchored) || read.some((b) => b.type === 'toc' || readsListsApart(b))) return null;
		for (const b of read) if (holdsLooseOpener(b.type, text.slice(b.sourceRange.start, b.sourceRange.end))) return null;
		const line = feedsBefore(ws);
		windows.push({ from: out.length, to: out.length + read.length });
		for (const b of read) out.push(shiftBlock(b, ws, line));
		i = j + 1;
	}
	if (!sameLines(oldReaching, newReaching)) return null;
	// Blocks read apart, or moved, start a list of their own where a blank line parts them from an item.
	markListStarts(source, out, 0, out.length);
	// One inline pass over every block read again; the lines of the text are counted once for all of them.
	const indices: number[] = [];
	for (const w of windows) for (let k = w.from; k < w.to; k++) indices.push(k);
	const doc: EditorDocument = { source, fileName, blocks: out, parseWarnings: [] };
	return windows.length ? applyInlineSecondPassToBlockIndices(doc, indices).blocks : out;
}
