// The drawn part of a long note: its top-level segments in chunks, of which only those near the
// viewport (and the one holding the caret or a dragged row) are mounted as rows. Every other chunk is
// a stand-in as high as its rows were measured, or estimated, holding their text, so the page's find
// sees it; scrolling to it mounts its rows.
import type { EditorBlock } from '../model/types';
import { blockDisplayPlain } from '../model/display-plain';
import { inlineNodesToPlainText } from '../inline/plain';
import { displayText } from '../inline-specs/text-display';
import type { BlockSegment } from './block-segments';
import { samePlaceFree } from '../model/moves';

/** Notes of more top-level segments than this are drawn through the window. */
export const WINDOWED_SEGMENTS = 300;
/** The number of segments a chunk is cut at; an edit inside it may make it longer until the next load. */
export const CHUNK_SEGMENTS = 40;
/** The height of a segment before any was measured. */
const FIRST_ESTIMATE = 32;
/** Mounted beyond the viewport on each side, in viewport heights, once the first screen is drawn. */
export const OVERSCAN = 1;

export interface BlockChunk {
	readonly key: string;
	readonly segments: readonly BlockSegment[];
}

const textOf = new WeakMap<EditorBlock, string>();

function blockText(block: EditorBlock, source: string): string {
	// A block an edit above it only moved has the text of the block it was moved from.
	const same = samePlaceFree(block);
	let text = textOf.get(same);
	if (text !== undefined) return text;
	// As drawn: escapes and references as their characters, so that a find matches the mounted row.
	text = block.inlines?.length ? displayText(inlineNodesToPlainText(block.inlines)) : blockDisplayPlain(block, source);
	if (block.type === 'table') {
		const d = block.data as { headers?: string[]; rows?: string[][] } | undefined;
		text = [d?.headers?.join(' ') ?? '', ...(d?.rows ?? []).map((r) => r.join(' '))].join('\n');
	}
	const title = (block.data as { title?: unknown } | undefined)?.title;
	if (typeof title === 'string' && title && !text.includes(title)) text = title + (text ? '\n' + text : '');
	if (block.children?.length) text += (text ? '\n' : '') + block.children.map((c) => blockText(c, source)).join('\n');
	textOf.set(same, text);
	return text;
}

/** The text a chunk's stand-in holds: its blocks' display text, a line each. */
export function chunkText(chunk: BlockChunk, source: string): string {
	const lines: string[] = [];
	for (const seg of chunk.segments) for (const it of seg.items) lines.push(blockText(it.block, source));
	return lines.join('\n');
}

/** The block of a chunk whose stand-in text holds `offset`, as a block id. */
export function blockAtOffset(chunk: BlockChunk, source: string, offset: number): string | undefined {
	let at = 0;
	for (const seg of chunk.segments) {
		for (const it of seg.items) {
			at += blockText(it.block, source).length + 1;
			if (offset < at) return it.id;
		}
	}
	return undefined;
}

/** Whether `segments` holds `chunk`'s segments, the very objects, from `at` on. */
function holdsChunkAt(segments: readonly BlockSegment[], at: number, chunk: BlockChunk): boolean {
	const own = chunk.segments;
	if (at < 0 || at + own.length > segments.length) return false;
	for (let i = 0; i < own.length; i++) if (segments[at + i] !== own[i]) return false;
	return true;
}

/**
 * Cuts the segments into chunks. A chunk keeps its first segment's key from the last cut, so an edit
 * leaves the other chunks (and their mounted rows) as they were. The chunks at both ends that hold
 * the very segments they held, up to the next chunk's first one, are kept without looking at the rest.
 * `same` tells how many segments at the start and at the end are known to be the very ones of the
 * last cut (as the pass that made them says): chunks within them are kept without a look at each.
 */
export function cutChunks(segments: readonly BlockSegment[], previous: readonly BlockChunk[], same: { head: number; tail: number } = { head: 0, tail: 0 }): BlockChunk[] {
	let k = 0;
	let from = 0;
	// A chunk kept at the front is followed by the next one's first segment (a segment after it
	// that starts no chunk would join it).
	while (k < previous.length && (from + previous[k].segments.length <= same.head || holdsChunkAt(segments, from, previous[k]))) {
		const end = from + previous[k].segments.length;
		if (end < segments.length && (k + 1 >= previous.length || segments[end] !== previous[k + 1].segments[0])) break;
		from = end;
		k++;
	}
	let j = previous.length;
	let to = segments.length;
	while (j > k && to - previous[j - 1].segments.length >= from && (segments.length - (to - previous[j - 1].segments.length) <= same.tail || holdsChunkAt(segments, to - previous[j - 1].segments.length, previous[j - 1]))) {
		to -= previous[j - 1].segments.length;
		j--;
	}
	const middle = previous.slice(k, j);
	const starts = new Set(middle.map((c) => c.key));
	const old = new Map(middle.map((c) => [c.key, c]));
	const out: BlockChunk[] = previous.slice(0, k);
	let run: BlockSegment[] = [];
	const close = () => {
		if (!run.length) return;
		const key = run[0].key;
		const had = old.get(key);
		out.push(had && had.segments.length === run.length && had.segments.every((s, i) => s === run[i]) ? had : { key, segments: run });
		run = [];
	};
	// A chunk kept from the last cut grows to twice its length before it is cut again; new segments
	// (a rest of the note read later, a chunk's overflow) are cut at the usual length, so that the
	// next edit in them finds room and leaves their chunk's key (and its drawn rows) as it was.
	for (let i = from; i < to; i++) {
		const seg = segments[i];
		if (run.length && (starts.has(seg.key) || run.length >= (starts.has(run[0].key) ? 2 * CHUNK_SEGMENTS : CHUNK_SEGMENTS))) close();
		run.push(seg);
	}
	close();
	for (let i = j; i < previous.length; i++) out.push(previous[i]);
	return out;
}

/** Chunks a stand-in holds at most: each stand-in costs the page a check of where it lies at every frame. */
export const STAND_IN_CHUNKS = 8;

/** Chunks drawn as one stand-in, known by the first one's key. */
export interface StandIn {
	readonly key: string;
	readonly chunks: readonly BlockChunk[];
}

/** A mounted chunk (`run` null), or a run of chunks drawn as stand-ins in one box, from `index` on. */
export type DrawnGroup = { key: string; index: number; run: null } | { key: string; index: number; run: StandIn[] };

/**
 * The chunks in order, each mounted one alone and each run of the others between them in one box: an
 * edit that moves what lies below it then moves a few boxes, not every stand-in of a long note. A run
 * before the first mounted chunk not pinned (the view) is known by its first chunk and any other by
 * its last, so that a scroll, which moves a run's end next to the view, keeps the run's box. A run's
 * stand-ins hold the chunks of one stretch of `STAND_IN_CHUNKS` each (counted from the note's first),
 * so that a chunk mounted or let go changes one stand-in.
 */
export function drawnGroups(chunks: readonly BlockChunk[], mounted: ReadonlySet<number>, pinned: ReadonlySet<number>): DrawnGroup[] {
	let view = -1;
	for (const i of mounted) if (!pinned.has(i) && (view < 0 || i < view)) view = i;
	if (view < 0) for (const i of mounted) if (view < 0 || i < view) view = i;
	const out: DrawnGroup[] = [];
	let run: StandIn[] | null = null;
	let at = 0;
	let last = '';
	const close = () => {
		if (!run) return;
		out.push({ key: `run:${at < view ? run[0].key : last}`, index: at, run });
		run = null;
	};
	for (let i = 0; i < chunks.length; i++) {
		if (mounted.has(i)) {
			close();
			out.push({ key: chunks[i].key, index: i, run: null });
			continue;
		}
		if (!run) {
			run = [];
			at = i;
		}
		const open = run[run.length - 1];
		if (open && i % STAND_IN_CHUNKS !== 0) (open.chunks as BlockChunk[]).push(chunks[i]);
		else run.push({ key: chunks[i].key, chunks: [chunks[i]] });
		last = chunks[i].key;
	}
	close();
	return out;
}

const chunkTexts = new WeakMap<BlockChunk, string>();
const standInTexts = new WeakMap<BlockChunk, { chunks: readonly BlockChunk[]; text: string }>();

/** The text of a stand-in: its chunks' text, a line a block; made again only when its chunks change. */
export function standInText(standIn: StandIn, source: string): string {
	const first = standIn.chunks[0];
	const had = standInTexts.get(first);
	if (had && had.chunks.length === standIn.chunks.length && had.chunks.every((c, i) => c === standIn.chunks[i])) return had.text;
	const text = standIn.chunks
		.map((c) => {
			let t = chunkTexts.get(c);
			if (t === undefined) chunkTexts.set(c, (t = chunkText(c, source)));
			return t;
		})
		.join('\n');
	standInTexts.set(first, { chunks: standIn.chunks, text });
	return text;
}

/** The chunk, from `chunks[from]` on, whose text holds `offset` of a stand-in's text, and the offset in it. */
export function chunkAtStandInOffset(chunks: readonly BlockChunk[], from: number, source: string, offset: number): { index: number; offset: number } {
	let i = from;
	for (; i < chunks.length - 1; i++) {
		const length = chunkText(chunks[i], source).length + 1;
		if (offset < length) break;
		offset -= length;
	}
	return { index: i, offset };
}

/** The least height a row is taken to have when the first screen is cut: no row that shows is left out. */
export const LEAST_ROW_HEIGHT = 16;

/**
 * How many of a chunk's `count` segments, the chunk starting at `top`, may show above `bottom`
 * (pixels from the list's top): at least one.
 */
export function segmentsInSight(top: number, bottom: number, count: number): number {
	return Math.min(count, Math.max(1, Math.ceil((bottom - top) / LEAST_ROW_HEIGHT)));
}

/**
 * Where chunks lie: measured heights where a chunk was drawn, an average per segment elsewhere. The
 * average is taken from each chunk's first measurement: a drawn chunk that grows as it is edited
 * moves only what lies below it, not the estimate of every chunk not drawn.
 */
export class ChunkHeights {
	#measured = new Map<string, { height: number; segments: number }>();
	#total = 0;
	#count = 0;

	get perSegment(): number {
		return this.#count ? this.#total / this.#count : FIRST_ESTIMATE;
	}

	/** Records a drawn chunk's height; false when it is the height already known. */
	measure(chunk: BlockChunk, height: number): boolean {
		const had = this.#measured.get(chunk.key);
		if (had && had.height === height && had.segments === chunk.segments.length) return false;
		this.#measured.set(chunk.key, { height, segments: chunk.segments.length });
		if (!had) {
			this.#total += height;
			this.#count += chunk.segments.length;
		}
		return true;
	}

	height(chunk: BlockChunk): number {
		const had = this.#measured.get(chunk.key);
		const n = chunk.segments.length;
		if (!had) return n * this.perSegment;
		return Math.max(0, had.height + (n - had.segments) * this.perSegment);
	}
}

/**
 * The chunks to mount: those within a viewport of the visible span `[top, bottom)` (pixels from the
 * list's top), and the pinned ones.
 */
export function chunksToMount(chunks: readonly BlockChunk[], heights: ChunkHeights, top: number, bottom: number, pinned: ReadonlySet<number>, overscan = OVERSCAN): Set<number> {
	const span = Math.max(0, bottom - top);
	const from = top - span * overscan;
	const to = bottom + span * overscan;
	const out = new Set<number>(pinned);
	let y = 0;
	for (let i = 0; i < chunks.length; i++) {
		const h = heights.height(chunks[i]);
		if (y + h >= from && y <= to) out.add(i);
		if (y > to) break;
		y += h;
	}
	return out;
}

/** The chunk at `y` (pixels from the list's top) and how far into it `y` lies. */
export function chunkAt(chunks: readonly BlockChunk[], heights: ChunkHeights, y: number): { key: string; offset: number } | null {
	let top = 0;
	for (const c of chunks) {
		const h = heights.height(c);
		if (y < top + h) return { key: c.key, offset: y - top };
		top += h;
	}
	return null;
}

/** Where the chunk of `key` starts, in pixels from the list's top; undefined when it is gone. */
export function chunkTop(chunks: readonly BlockChunk[], heights: ChunkHeights, key: string): number | undefined {
	let top = 0;
	for (const c of chunks) {
		if (c.key === key) return top;
		top += heights.height(c);
	}
	return undefined;
}

/** The element that scrolls the list: the nearest ancestor that scrolls its overflow, else the page. */
export function scrollerOf(el: HTMLElement): HTMLElement | null {
	for (let p = el.parentElement; p; p = p.parentElement) {
		const o = getComputedStyle(p).overflowY;
		if ((o === 'auto' || o === 'scroll') && p.scrollHeight > p.clientHeight + 1) return p;
	}
	return null;
}
