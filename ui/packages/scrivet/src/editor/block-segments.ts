// The drawn sequence of sibling blocks: each run of list items is one region, every other block a
// segment of its own. A block whose content is unchanged keeps its item and segment objects from the
// last pass, also when an edit above it only moved it in the source, so its row is not updated.
import { untrack } from 'svelte';
import type { EditorBlock } from '../model/types';
import { listOrdinalsBetween } from '../block-specs/list/task-states';
import { movedOnly } from '../reparse/incremental';
import { findBlockLocation } from '../model/tree';
import { spliceBetween } from '../model/moves';
import { sameEnds, sameOrMovedTail } from '../model/moved-list';

/** The blocks of the document as it is now, by id (rows read their block through it). */
export interface LiveBlocks {
	/** Changes whenever the document does. */
	version(): unknown;
	get(id: string): EditorBlock | undefined;
}

const PLACE_FIELDS = new Set(['lineIndex', 'startLineIndex', 'startLine']);

function isRange(v: object): v is { start: number; end: number; startLine: number; endLine: number; synthetic?: boolean } {
	const r = v as Record<string, unknown>;
	return typeof r.start === 'number' && typeof r.end === 'number' && typeof r.startLine === 'number' && typeof r.endLine === 'number';
}

/** Equal apart from where they sit: source ranges and line numbers are not compared. */
export function sameApartFromPlace(a: unknown, b: unknown): boolean {
	if (a === b) return true;
	if (!a || !b || typeof a !== 'object' || typeof b !== 'object') return false;
	if (Array.isArray(a)) {
		if (!Array.isArray(b) || a.length !== b.length) return false;
		for (let i = 0; i < a.length; i++) if (!sameApartFromPlace(a[i], b[i])) return false;
		return true;
	}
	if (Array.isArray(b)) return false;
	if (isRange(a) && isRange(b)) return !!a.synthetic === !!b.synthetic;
	const x = a as Record<string, unknown>;
	const y = b as Record<string, unknown>;
	let n = 0;
	for (const k in x) {
		n++;
		if (!(k in y)) return false;
		if (PLACE_FIELDS.has(k) && typeof x[k] === 'number' && typeof y[k] === 'number') continue;
		if (!sameApartFromPlace(x[k], y[k])) return false;
	}
	for (const _ in y) n--;
	return n === 0;
}

/** `b` is `drawn` moved by an edit above it (known without comparing them), or equal to it apart from its place. */
function sameBlockMoved(drawn: EditorBlock, b: EditorBlock): boolean {
	return movedOnly(drawn, b) || sameApartFromPlace(drawn, b);
}

/** One drawn block. `block` is the block as the document holds it now, read when asked. */
export class BlockSegmentItem {
	readonly id: string;
	#given: EditorBlock;
	#at: unknown;
	#live: LiveBlocks | null;

	constructor(
		block: EditorBlock,
		/** The number an ordered list item shows; null for every other block. */
		readonly ordinal: number | null,
		readonly canMoveUp: boolean,
		readonly canMoveDown: boolean,
		live: LiveBlocks | null
	) {
		this.id = block.id;
		this.#given = block;
		this.#live = live;
		this.#at = live?.version();
	}

	/** The block this item was drawn for, as a content snapshot (its place may be an older one). */
	get drawn(): EditorBlock {
		return this.#given;
	}

	get block(): EditorBlock {
		const live = this.#live;
		if (!live || live.version() === this.#at) return this.#given;
		// The document changed since this row was drawn and its sequence was not drawn again (a parent
		// that only moved): the row takes the moved block when it still has the same content.
		const now = live.get(this.id);
		this.#at = live.version();
		if (now && now !== this.#given && sameBlockMoved(this.#given, now)) this.#given = now;
		return this.#given;
	}

	/** Kept for a block equal to the drawn one apart from its place: it reads the moved block from now on. */
	moveTo(block: EditorBlock): void {
		this.#given = block;
		this.#at = this.#live?.version();
	}
}

export interface BlockSegment {
	readonly key: string;
	readonly list: boolean;
	readonly items: readonly BlockSegmentItem[];
}

// How many blocks come before each segment of a list (one more entry: all it holds), known for the
// lists made here: a pass finds the segments it keeps by halving, not by a walk over the rows.
const startsOf = new WeakMap<readonly BlockSegment[], Int32Array>();

function segmentStarts(segments: readonly BlockSegment[]): Int32Array {
	let starts = startsOf.get(segments);
	if (!starts) {
		starts = new Int32Array(segments.length + 1);
		for (let i = 0; i < segments.length; i++) starts[i + 1] = starts[i] + segments[i].items.length;
		startsOf.set(segments, starts);
	}
	return starts;
}

/** The first index in `[0, n)` whose entry is at least `value`, else `n`. */
function firstAtLeast(starts: Int32Array, n: number, value: number): number {
	let lo = 0;
	let hi = n;
	while (lo < hi) {
		const mid = (lo + hi) >> 1;
		if (starts[mid] < value) lo = mid + 1;
		else hi = mid;
	}
	return lo;
}

/**
 * The drawn segments of sibling blocks. Given the blocks the previous segments were made for, the
 * segments wholly inside the unchanged blocks at either end (the same objects, or the same blocks only
 * moved) are kept as they are, with one block to spare next to the change: an edit in a long note
 * looks at the blocks it changed, and the rows of moved blocks take their new place when they read it.
 */
export function blockSegments(
	blocks: EditorBlock[],
	topLevel: boolean,
	previous: readonly BlockSegment[] = [],
	live: LiveBlocks | null = null,
	previousBlocks: readonly EditorBlock[] | null = null
): BlockSegment[] {
	if (!previousBlocks || previous.length === 0) return segmentsBetween(blocks, 0, blocks.length, topLevel, previous, live);
	const starts = segmentStarts(previous);
	const n = previous.length;
	if (starts[n] !== previousBlocks.length) return segmentsBetween(blocks, 0, blocks.length, topLevel, previous, live);
	const most = Math.min(blocks.length, previousBlocks.length);
	// The reading that made the blocks may have told where they changed; else both ends are compared.
	const splice = spliceBetween(previousBlocks, blocks);
	let head = splice?.from ?? 0;
	let tail = splice ? blocks.length - splice.newTo : 0;
	if (!splice) {
		head = Math.min(sameEnds(previousBlocks, blocks).head, most);
		tail = sameOrMovedTail(previousBlocks, blocks, head, movedOnly);
	}
	// Kept at the start: the segments ending at least one block before the change; at the end, the
	// same after it.
	const k = Math.max(0, firstAtLeast(starts, n + 1, head) - 1);
	const headBlocks = starts[k];
	const total = starts[n];
	const j = Math.max(k, firstAtLeast(starts, n, total - tail + 1));
	const tailBlocks = total - starts[j];
	if (k === 0 && j === n) return segmentsBetween(blocks, 0, blocks.length, topLevel, previous, live);
	const middle = segmentsBetween(blocks, headBlocks, blocks.length - tailBlocks, topLevel, previous.slice(k, j), live);
	const out = previous.slice(0, k).concat(middle, previous.slice(j));
	const outStarts = new Int32Array(out.length + 1);
	outStarts.set(starts.subarray(0, k + 1));
	let at = k;
	for (const seg of middle) {
		outStarts[at + 1] = outStarts[at] + seg.items.length;
		at++;
	}
	const shift = outStarts[at] - starts[j];
	for (let m = j + 1; m <= n; m++) outStarts[++at] = starts[m] + shift;
	startsOf.set(out, outStarts);
	keptOf.set(out, { previous: serialOf(previous), head: k, tail: previous.length - j });
	return out;
}

// The segments at both ends that a pass kept from the list before it, the very objects. The list
// before is known by a number, not held: each list would otherwise keep every older one alive.
const keptOf = new WeakMap<readonly BlockSegment[], { previous: number; head: number; tail: number }>();
const serials = new WeakMap<readonly BlockSegment[], number>();
let lastSerial = 0;

function serialOf(segments: readonly BlockSegment[]): number {
	let n = serials.get(segments);
	if (n === undefined) serials.set(segments, (n = ++lastSerial));
	return n;
}

/** How many segments at the start and at the end of `segments` are the very ones of `previous`, as the pass that made them kept them (none when not told). */
export function keptSegmentEnds(segments: readonly BlockSegment[], previous: readonly BlockSegment[]): { head: number; tail: number } {
	const kept = keptOf.get(segments);
	return kept && kept.previous === serials.get(previous) ? { head: kept.head, tail: kept.tail } : { head: 0, tail: 0 };
}

/** The segments of `blocks[from, to)`, reusing the items and segments of `previous` that still hold. */
function segmentsBetween(blocks: EditorBlock[], from: number, to: number, topLevel: boolean, previous: readonly BlockSegment[], live: LiveBlocks | null): BlockSegment[] {
	const items = new Map<string, BlockSegmentItem>();
	const segments = new Map<string, BlockSegment>();
	for (const seg of previous) {
		segments.set(seg.key, seg);
		for (const it of seg.items) items.set(it.id, it);
	}
	const ordinals = listOrdinalsBetween(blocks, from, to);
	const out: BlockSegment[] = [];
	let run: BlockSegmentItem[] | null = null;
	let runKey = '';
	const endRun = () => {
		if (!run) return;
		const kept = segments.get(runKey);
		const same = kept !== undefined && kept.list && kept.items.length === run.length && kept.items.every((it, i) => it === run![i]);
		out.push(same ? kept : { key: runKey, list: true, items: run });
		run = null;
	};
	for (let i = from; i < to; i++) {
		const block = blocks[i];
		const ordinal = ordinals[i - from];
		// Nested blocks move among their siblings; at the top nothing moves above front matter.
		const canMoveUp = i > 0 && !(topLevel && blocks[i - 1].type === 'frontmatter');
		const canMoveDown = i < blocks.length - 1;
		const had = items.get(block.id);
		let item: BlockSegmentItem;
		if (had && had.ordinal === ordinal && had.canMoveUp === canMoveUp && had.canMoveDown === canMoveDown && (had.drawn === block || sameBlockMoved(had.drawn, block))) {
			had.moveTo(block);
			item = had;
		} else item = new BlockSegmentItem(block, ordinal, canMoveUp, canMoveDown, live);
		if (block.type === 'listItem') {
			if (!run) {
				run = [];
				runKey = `list-${block.id}`;
			}
			run.push(item);
			continue;
		}
		endRun();
		const kept = segments.get(block.id);
		out.push(kept && !kept.list && kept.items[0] === item ? kept : { key: block.id, list: false, items: [item] });
	}
	endRun();
	return out;
}

interface DocumentHolder {
	readonly document: { blocks: EditorBlock[] };
}

const liveOf = new WeakMap<DocumentHolder, LiveBlocks>();

/** The live blocks of an editor; read without subscribing to its document. */
export function liveBlocks(editor: DocumentHolder): LiveBlocks {
	let live = liveOf.get(editor);
	if (live) return live;
	const version = () => untrack(() => editor.document);
	live = { version, get: (id) => findBlockLocation((version() as { blocks: EditorBlock[] }).blocks, id)?.block };
	liveOf.set(editor, live);
	return live;
}
