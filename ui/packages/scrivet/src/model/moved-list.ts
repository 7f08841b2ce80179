// A long top-level list made by an edit: the blocks below the edit are older ones moved, each one
// made when first read. An edit of a long note then makes no block for every later one; each list
// keeps its own places, so a list made before stays as it was.
import type { EditorBlock } from './types';
import { moves } from './moves';

/** Moves a block by an offset and a line count (`shiftBlockQuick`). */
export type MoveBlock = (b: EditorBlock, dOff: number, dLine: number) => EditorBlock;

/** Indices [from, to) of a list: `base[at + i - from]` moved by `dOff` and `dLine`. */
interface Run {
	from: number;
	to: number;
	at: number;
	dOff: number;
	dLine: number;
	/** The blocks made, by base index: shared by the lists holding the run at the same place. */
	made: Map<number, EditorBlock>;
}

interface MovedList {
	/** The list the runs' blocks are moved from; let go once every block is made. */
	base: readonly EditorBlock[];
	/** The blocks given or made so far, by index; undefined where a run's block is not made yet. */
	held: (EditorBlock | undefined)[];
	runs: Run[];
	move: MoveBlock;
}

/** Moved blocks fewer than this are made at once. */
export const LAZY_MOVED_BLOCKS = 1024;
/** A list of more runs than this (edits at many places) is made whole. */
const MAX_RUNS = 8;

const listOf = new WeakMap<readonly EditorBlock[], MovedList>();

function runAt(list: MovedList, i: number): Run | undefined {
	for (const r of list.runs) if (i >= r.from && i < r.to) return r;
	return undefined;
}

function make(list: MovedList, r: Run, i: number): EditorBlock {
	const at = r.at + i - r.from;
	let b = r.made.get(at);
	if (!b) r.made.set(at, (b = list.move(list.base[at], r.dOff, r.dLine)));
	list.held[i] = b;
	return b;
}

function indexOfKey(p: string | symbol, length: number): number {
	if (typeof p !== 'string') return -1;
	const i = Number(p);
	return Number.isInteger(i) && i >= 0 && i < length && String(i) === p ? i : -1;
}

/** Every block made: the list is then a plain one behind its proxy, whatever is done to it. */
function makeAll(list: MovedList): void {
	for (const r of list.runs) for (let i = r.from; i < r.to; i++) if (list.held[i] === undefined) make(list, r, i);
	list.runs = [];
	// A list made from this one holds it as its base: the older lists behind it are let go.
	list.base = [];
}

function proxyOf(list: MovedList): EditorBlock[] {
	const held = list.held;
	const proxy = new Proxy(held as EditorBlock[], {
		get(t, p) {
			const v = (t as unknown as Record<string | symbol, unknown>)[p];
			if (v !== undefined || list.runs.length === 0) return v;
			const i = indexOfKey(p, t.length);
			const r = i < 0 ? undefined : runAt(list, i);
			return r ? make(list, r, i) : v;
		},
		has(t, p) {
			return indexOfKey(p, t.length) >= 0 || Reflect.has(t, p);
		},
		getOwnPropertyDescriptor(t, p) {
			const i = indexOfKey(p, t.length);
			if (i >= 0 && t[i] === undefined) {
				const r = runAt(list, i);
				if (r) make(list, r, i);
			}
			return Reflect.getOwnPropertyDescriptor(t, p);
		},
		ownKeys(t) {
			makeAll(list);
			return Reflect.ownKeys(t);
		},
		set(t, p, v) {
			// A new length moves no block, but what is then done by index may: the runs are made first.
			if (p === 'length') makeAll(list);
			return Reflect.set(t, p, v);
		},
		deleteProperty(t, p) {
			makeAll(list);
			return Reflect.deleteProperty(t, p);
		},
		defineProperty(t, p, d) {
			makeAll(list);
			return Reflect.defineProperty(t, p, d);
		}
	});
	listOf.set(proxy, list);
	return proxy;
}

/** True when `e`, held at `i` of `list`, is its run's block as made, its content untouched since. */
function madeUntouched(list: MovedList, i: number, e: EditorBlock): Run | null {
	const r = runAt(list, i);
	if (!r) return null;
	const at = r.at + i - r.from;
	if (r.made.get(at) !== e) return null;
	const token = moves.get(e)?.token;
	return token !== undefined && token === moves.get(list.base[at])?.token ? r : null;
}

/**
 * `blocks[0, keep)` as they are, then `middle`, then `blocks[from, end)` moved by `dOff` and `dLine`:
 * the moved blocks are made when first read when there are many, else at once.
 */
export function splicedMoved(blocks: EditorBlock[], keep: number, middle: readonly EditorBlock[], from: number, end: number, dOff: number, dLine: number, move: MoveBlock): EditorBlock[] {
	const prev = listOf.get(blocks);
	const moved = end - from;
	if ((!prev || prev.runs.length === 0) && moved < LAZY_MOVED_BLOCKS) {
		const out = blocks.slice(0, keep);
		for (const b of middle) out.push(b);
		for (let i = from; i < end; i++) out.push(move(blocks[i], dOff, dLine));
		return out;
	}
	const shift = keep + middle.length - from;
	const held = new Array<EditorBlock | undefined>(keep + middle.length + moved);
	const runs: Run[] = [];
	let base: readonly EditorBlock[];
	if (prev && prev.runs.length > 0) {
		base = prev.base;
		const had = prev.held;
		for (let i = 0; i < keep; i++) held[i] = had[i];
		for (const r of prev.runs) {
			// The blocks kept in place keep the run and the blocks made for it.
			if (r.from < keep) runs.push({ ...r, to: Math.min(r.to, keep) });
			const lo = Math.max(r.from, from);
			const hi = Math.min(r.to, end);
			if (lo < hi) runs.push({ from: lo + shift, to: hi + shift, at: r.at + lo - r.from, dOff: r.dOff + dOff, dLine: r.dLine + dLine, made: new Map() });
		}
		// A block given, or made and changed since, is moved now; one made and untouched is made again when read.
		for (let i = from; i < end; i++) {
			const e = had[i];
			if (e !== undefined && !madeUntouched(prev, i, e)) held[i + shift] = move(e, dOff, dLine);
		}
	} else {
		base = blocks;
		for (let i = 0; i < keep; i++) held[i] = blocks[i];
		if (moved > 0) runs.push({ from: from + shift, to: end + shift, at: from, dOff, dLine, made: new Map() });
	}
	for (let j = 0; j < middle.length; j++) held[keep + j] = middle[j];
	const list: MovedList = { base, held, runs, move };
	const out = proxyOf(list);
	if (runs.length > MAX_RUNS) makeAll(list);
	return out;
}

/** A copy of a list (as `slice()` gives), its moved blocks still made when first read. */
export function copyOfList(blocks: EditorBlock[]): EditorBlock[] {
	const list = listOf.get(blocks);
	if (!list || list.runs.length === 0) return blocks.slice();
	return proxyOf({ base: list.base, held: list.held.slice(), runs: list.runs.slice(), move: list.move });
}

/**
 * A list's block at `i`, or the block it is moved from when not made yet (the same id, kind and
 * content at another place): read without making it.
 */
export function placeFreeAt(blocks: readonly EditorBlock[], i: number): EditorBlock {
	const list = listOf.get(blocks);
	const b = list ? list.held[i] : blocks[i];
	if (b !== undefined || !list) return b!;
	const r = runAt(list, i)!;
	return list.base[r.at + i - r.from];
}

/** Each top-level block of a list, or one of the same id and content at another place, without making any. */
export function eachTopLevelPlaceFree(blocks: readonly EditorBlock[], visit: (b: EditorBlock) => void): void {
	const list = listOf.get(blocks);
	if (!list || list.runs.length === 0) {
		for (const b of blocks) visit(b);
		return;
	}
	for (let i = 0; i < list.held.length; i++) visit(placeFreeAt(blocks, i));
}

/** The list without its synthetic top-level blocks; a long moved list that holds none is kept as it is. */
export function withoutSynthetic(blocks: EditorBlock[]): EditorBlock[] {
	const list = listOf.get(blocks);
	if (!list || list.runs.length === 0) return blocks.filter((b) => !b.sourceRange.synthetic);
	let any = false;
	eachTopLevelPlaceFree(blocks, (b) => (any ||= !!b.sourceRange.synthetic));
	return any ? blocks.filter((b) => !b.sourceRange.synthetic) : blocks;
}

/** The block `blocks[i]` is or will be when read: given or made, else its run and base index. */
function slotOf(list: MovedList | undefined, blocks: readonly EditorBlock[], i: number): EditorBlock | { made: Map<number, EditorBlock>; at: number } {
	if (!list) return blocks[i];
	const b = list.held[i];
	if (b !== undefined) return b;
	const r = runAt(list, i)!;
	const at = r.at + i - r.from;
	return r.made.get(at) ?? { made: r.made, at };
}

function sameSlot(x: ReturnType<typeof slotOf>, y: ReturnType<typeof slotOf>): boolean {
	if (x === y) return true;
	if ('made' in x && 'made' in y && !('type' in x) && !('type' in y)) return x.made === y.made && x.at === y.at;
	return false;
}

/**
 * Whether `a[i]` and `b[j]` are the same block or the same one still to be made (as `sameSlot` of
 * their slots says), told without a lookup of the made blocks or an object for each not made.
 */
function sameSlotAt(la: MovedList | undefined, a: readonly EditorBlock[], i: number, lb: MovedList | undefined, b: readonly EditorBlock[], j: number): boolean {
	const x = la ? la.held[i] : a[i];
	const y = lb ? lb.held[j] : b[j];
	if (x !== undefined && y !== undefined) return x === y;
	if (x === undefined && y === undefined && la && lb) {
		const ra = runAt(la, i);
		const rb = runAt(lb, j);
		// One run's blocks, made once a base index: the same base index is the same block, another one another.
		if (ra && rb && ra.made === rb.made) return ra.at + i - ra.from === rb.at + j - rb.from;
	}
	return sameSlot(slotOf(la, a, i), slotOf(lb, b, j));
}

/**
 * How many blocks at the start and at the end of two top-level lists are the very same (as far as the
 * shorter list goes, the end's count not reaching into the start's), found without making any.
 */
export function sameEnds(a: readonly EditorBlock[], b: readonly EditorBlock[]): { head: number; tail: number } {
	const la = listOf.get(a);
	const lb = listOf.get(b);
	const max = Math.min(a.length, b.length);
	let head = 0;
	let tail = 0;
	if (!(la && la.runs.length) && !(lb && lb.runs.length)) {
		while (head < max && a[head] === b[head]) head++;
		while (tail < max - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
		return { head, tail };
	}
	while (head < max && sameSlotAt(la, a, head, lb, b, head)) head++;
	while (tail < max - head && sameSlotAt(la, a, a.length - 1 - tail, lb, b, b.length - 1 - tail)) tail++;
	return { head, tail };
}

/**
 * Whether `a[i]` and `b[j]` are the same block, or one moved from the other (`moved`, told for two
 * blocks made), read without making either: a block not made yet is its origin moved.
 */
function sameOrMovedAt(a: readonly EditorBlock[], la: MovedList | undefined, i: number, b: readonly EditorBlock[], lb: MovedList | undefined, j: number, moved: (x: EditorBlock, y: EditorBlock) => boolean): boolean {
	const x = la ? la.held[i] : a[i];
	const y = lb ? lb.held[j] : b[j];
	if (x !== undefined && y !== undefined) return x === y || (x.id === y.id && moved(x, y));
	const ox = x ?? placeFreeAt(a, i);
	const oy = y ?? placeFreeAt(b, j);
	if (ox === oy) return true;
	if (ox.id !== oy.id) return false;
	const tx = moves.get(ox)?.token;
	return tx !== undefined && tx === moves.get(oy)?.token;
}

/**
 * How many blocks at the start and at the end of two top-level lists are the same blocks or the same
 * ones moved (`moved` tells it for two blocks made; the end's count not reaching into the start's),
 * found without making any.
 */
export function sameOrMovedEnds(a: readonly EditorBlock[], b: readonly EditorBlock[], moved: (x: EditorBlock, y: EditorBlock) => boolean): { head: number; tail: number } {
	const ua = unmade(a);
	const ub = unmade(b);
	const most = Math.min(a.length, b.length);
	let head = 0;
	while (head < most && sameOrMovedAt(a, ua, head, b, ub, head, moved)) head++;
	return { head, tail: sameOrMovedTail(a, b, head, moved) };
}

/** How many blocks at the end of two lists are the same or the same moved, short of the first `head` of either. */
export function sameOrMovedTail(a: readonly EditorBlock[], b: readonly EditorBlock[], head: number, moved: (x: EditorBlock, y: EditorBlock) => boolean): number {
	const ua = unmade(a);
	const ub = unmade(b);
	const most = Math.min(a.length, b.length);
	let tail = 0;
	while (tail < most - head && sameOrMovedAt(a, ua, a.length - 1 - tail, b, ub, b.length - 1 - tail, moved)) tail++;
	return tail;
}

/** The moved list behind `blocks` while some of its blocks are not made. */
function unmade(blocks: readonly EditorBlock[]): MovedList | undefined {
	const list = listOf.get(blocks);
	return list && list.runs.length ? list : undefined;
}
