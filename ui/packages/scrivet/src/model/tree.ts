import type { EditorBlock } from './types';
import { isSourceAnchored } from './types';
import { samePlaceFree, spliceBetween } from './moves';
import { placeFreeAt, sameOrMovedEnds } from './moved-list';

export interface BlockLocation {
	block: EditorBlock;
	parent: EditorBlock | null;
	siblings: EditorBlock[];
	index: number;
	topLevelIndex: number;
	path: number[];
}

/**
 * Where each block of a tree is, by id: a path of sibling indices. An index made after an edit keeps
 * the one before it and the top-level splice between them, so it is made without walking the tree;
 * a chain of such indices is walked again into one when it grows long.
 */
class BlockIndex {
	readonly depth: number;

	constructor(
		private readonly own: Map<string, number[]>,
		private readonly base: BlockIndex | null = null,
		// Top-level blocks before `from` kept their places; those from `oldTo` on in the base moved by `shift`.
		private readonly from = 0,
		private readonly oldTo = 0,
		private readonly shift = 0
	) {
		this.depth = base ? base.depth + 1 : 0;
	}

	path(id: string): number[] | null {
		const p = this.own.get(id);
		if (p || !this.base) return p ?? null;
		const q = this.base.path(id);
		if (!q) return null;
		if (q[0] < this.from) return q;
		if (q[0] < this.oldTo) return null;
		const moved = q.slice();
		moved[0] += this.shift;
		return moved;
	}
}

/** Paths of the blocks, the first block of an id kept, as the walk of `findBlockLocation` finds it. */
function pathsOf(blocks: EditorBlock[], from = 0, to = blocks.length): Map<string, number[]> {
	const out = new Map<string, number[]>();
	// Ids and the tree's shape are read without moving a moved block's content.
	const walk = (list: EditorBlock[], path: number[]) => {
		for (let i = 0; i < list.length; i++) {
			const b = samePlaceFree(list[i]);
			const at = [...path, i];
			if (!out.has(b.id)) out.set(b.id, at);
			if (b.children) walk(b.children, at);
		}
	};
	for (let i = from; i < to; i++) {
		const b = samePlaceFree(placeFreeAt(blocks, i));
		if (!out.has(b.id)) out.set(b.id, [i]);
		if (b.children) walk(b.children, [i]);
	}
	return out;
}

const indexOf = new WeakMap<EditorBlock[], BlockIndex>();
// Trees asked about once: a second question makes their index (a tree made for one edit is asked once).
const askedOnce = new WeakSet<EditorBlock[]>();
// A chain this long is walked again into one index when the page is next idle; one twice as long
// (no idle time came) at once.
const IDLE_INDEX_CHAIN = 8;
const MAX_INDEX_CHAIN = 48;

// The tree whose index chain waits for idle time to be made one index again.
let chained: EditorBlock[] | null = null;
let idleAsked = false;

function flattenWhenIdle(blocks: EditorBlock[]): void {
	chained = blocks;
	if (idleAsked) return;
	idleAsked = true;
	const run = () => {
		idleAsked = false;
		const tree = chained;
		chained = null;
		const index = tree ? indexOf.get(tree) : undefined;
		if (tree && index && index.depth >= IDLE_INDEX_CHAIN) indexOf.set(tree, new BlockIndex(pathsOf(tree)));
	};
	if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 1000 });
	else setTimeout(run, 50);
}

function blockIndex(blocks: EditorBlock[]): BlockIndex | null {
	const known = indexOf.get(blocks);
	if (known) return known;
	if (!askedOnce.has(blocks)) {
		askedOnce.add(blocks);
		return null;
	}
	const made = new BlockIndex(pathsOf(blocks));
	indexOf.set(blocks, made);
	return made;
}

/**
 * Whether `id` is a top-level block of `blocks`, read from the tree's index without walking the
 * tree; null when the tree has no index or its index does not say so for certain.
 */
export function isTopLevelIdIndexed(blocks: EditorBlock[], id: string): boolean | null {
	const index = indexOf.get(blocks);
	if (!index) return null;
	const path = index.path(id);
	if (!path) return false;
	if (path.length !== 1 || path[0] >= blocks.length) return null;
	return placeFreeAt(blocks, path[0]).id === id ? true : null;
}

/**
 * Gives `next`, a tree made from `previous` by an edit, an index built from the one of `previous`:
 * the top-level blocks at both ends that are the old ones (or the old ones only moved, `sameBlock`)
 * keep their entries and only those between them are walked.
 */
export function carryBlockIndex(previous: EditorBlock[], next: EditorBlock[], sameBlock: (a: EditorBlock, b: EditorBlock) => boolean): void {
	const base = indexOf.get(previous);
	if (!base || indexOf.has(next)) return;
	// A long chain is made again as one index of the whole tree (its shape is read without moving content).
	if (base.depth >= MAX_INDEX_CHAIN) {
		indexOf.set(next, new BlockIndex(pathsOf(next)));
		return;
	}
	// The reading that made `next` may have told where it changed; else both ends are compared.
	const splice = spliceBetween(previous, next);
	let from = splice?.from ?? 0;
	let tail = splice ? next.length - splice.newTo : 0;
	if (!splice) ({ head: from, tail } = sameOrMovedEnds(previous, next, sameBlock));
	const oldTo = previous.length - tail;
	const newTo = next.length - tail;
	const made = new BlockIndex(pathsOf(next, from, newTo), base, from, oldTo, newTo - oldTo);
	indexOf.set(next, made);
	if (made.depth >= IDLE_INDEX_CHAIN) flattenWhenIdle(next);
}

/** The location of the block at a path of sibling indices. */
export function blockLocationAtPath(blocks: EditorBlock[], path: number[]): BlockLocation | null {
	let list = blocks;
	let parent: EditorBlock | null = null;
	for (let k = 0; k < path.length; k++) {
		const b = list[path[k]];
		if (!b) return null;
		if (k === path.length - 1) return { block: b, parent, siblings: list, index: path[k], topLevelIndex: path[0], path: path.slice() };
		if (!b.children) return null;
		parent = b;
		list = b.children;
	}
	return null;
}

export function findBlockLocation(blocks: EditorBlock[], id: string): BlockLocation | null {
	const index = blockIndex(blocks);
	const path = index?.path(id);
	if (path) {
		const found = blockLocationAtPath(blocks, path);
		// A tree changed in place after its index was made is walked.
		if (found && found.block.id === id) return found;
	} else if (index) {
		// The index holds every block of its tree: an id it does not know (a block gone) is not there.
		return null;
	}
	// The path is built on the way back out, only for the block found; the tree is searched without
	// moving a moved block's content, and only the blocks on the path are read as they are.
	const walk = (list: EditorBlock[]): number[] | null => {
		for (let i = 0; i < list.length; i++) {
			const b = samePlaceFree(list[i]);
			if (b.id === id) return [i];
			if (b.children) {
				const found = walk(b.children);
				if (found) {
					found.unshift(i);
					return found;
				}
			}
		}
		return null;
	};
	const found = walk(blocks);
	return found ? blockLocationAtPath(blocks, found) : null;
}

export function findEditorBlockById(blocks: EditorBlock[], id: string): EditorBlock | null {
	return findBlockLocation(blocks, id)?.block ?? null;
}

export function blockAtPath(blocks: EditorBlock[], path: number[]): EditorBlock | null {
	if (path.length === 0) return null;
	let list: EditorBlock[] | undefined = blocks;
	let b: EditorBlock | null = null;
	for (const i of path) {
		if (!list || i < 0 || i >= list.length) return null;
		b = list[i];
		list = b.children;
	}
	return b;
}

export function blockTreeDepth(blocks: EditorBlock[], id: string): number {
	const loc = findBlockLocation(blocks, id);
	if (!loc) return 0;
	let depth = loc.path.length;
	let list: EditorBlock[] | undefined = blocks;
	for (let k = 0; k < loc.path.length - 1; k++) {
		const anc: EditorBlock = list![loc.path[k]];
		if (anc.type === 'columns' || anc.type === 'column') depth--;
		list = anc.children;
	}
	return Math.max(1, depth);
}

export function blockCanMoveSibling(blocks: EditorBlock[], id: string, dir: 'up' | 'down'): boolean {
	const loc = findBlockLocation(blocks, id);
	if (!loc) return false;
	return dir === 'up' ? loc.index > 0 : loc.index < loc.siblings.length - 1;
}

export function siblingIndexOffset(blocks: EditorBlock[], anchorId: string, focusId: string): number | null {
	const a = findBlockLocation(blocks, anchorId);
	const f = findBlockLocation(blocks, focusId);
	if (!a || !f || a.siblings !== f.siblings) return null;
	return f.index - a.index;
}

export function blockAtSiblingOffset(blocks: EditorBlock[], anchorId: string, offset: number): EditorBlock | null {
	const a = findBlockLocation(blocks, anchorId);
	if (!a) return null;
	return a.siblings[a.index + offset] ?? null;
}

export function listRegionBounds(blocks: EditorBlock[], index: number): { start: number; end: number } {
	if (blocks[index]?.type !== 'listItem') return { start: index, end: index };
	let start = index;
	while (start > 0 && blocks[start - 1].type === 'listItem') start--;
	let end = index + 1;
	while (end < blocks.length && blocks[end].type === 'listItem') end++;
	return { start, end };
}

export function listRegionBoundsForBlockId(blocks: EditorBlock[], id: string): { start: number; end: number } | null {
	const i = blocks.findIndex((b) => b.id === id);
	return i < 0 ? null : listRegionBounds(blocks, i);
}

export function sourceRangeForBlockSpan(blocks: EditorBlock[], start: number, end: number): { start: number; end: number } | null {
	const first = blocks[start];
	const last = blocks[end - 1];
	if (!first || !last || end <= start || !isSourceAnchored(first) || !isSourceAnchored(last)) return null;
	return { start: first.sourceRange.start, end: last.sourceRange.end };
}

export function deepCloneBlock(block: EditorBlock): EditorBlock {
	const data =
		block.data !== null && typeof block.data === 'object' && !Array.isArray(block.data) ? { ...block.data } : block.data;
	const out: EditorBlock = { ...block, sourceRange: { ...block.sourceRange }, data };
	if (block.inlines) out.inlines = block.inlines.map((n) => ({ ...n }));
	if (block.children) out.children = block.children.map(deepCloneBlock);
	return out;
}

export function deepCloneBlocks(blocks: EditorBlock[]): EditorBlock[] {
	return blocks.map(deepCloneBlock);
}

/** Numbers the ordered items of one run of list items 1, 2, 3 … (a new data object where a number changes). */
function renumberRun(list: EditorBlock[]): void {
	let n = 0;
	for (const b of list) {
		if (b.type !== 'listItem') continue;
		if (b.data.ordered) {
			n++;
			// An item that has its number already keeps its data.
			if (b.data.ordered !== true || b.data.ordinalValue !== n) b.data = { ...b.data, ordered: true, ordinalValue: n };
		}
	}
}

/** Whether renumbering would change an item of this list or of the lists nested in its items. */
function runNeedsRenumber(list: EditorBlock[], from: number, to: number): boolean {
	let n = 0;
	for (let k = from; k < to; k++) {
		const b = list[k];
		if (b.type !== 'listItem') continue;
		if (b.data.ordered) {
			n++;
			if (b.data.ordered !== true || b.data.ordinalValue !== n) return true;
		}
		if (b.children && runNeedsRenumber(b.children, 0, b.children.length)) return true;
	}
	return false;
}

/** The end of the run of top-level list items that starts at `i`: a block of another kind or a blank line ends it. */
export function listRunEnd(blocks: EditorBlock[], i: number, to = blocks.length): number {
	let j = i + 1;
	while (j < to && blocks[j].type === 'listItem' && !blocks[j].data?.startsList) j++;
	return j;
}

/** The top-level runs of list items as [start, end) index pairs. */
function topLevelListRuns(blocks: EditorBlock[]): [number, number][] {
	const runs: [number, number][] = [];
	let i = 0;
	while (i < blocks.length) {
		if (blocks[i].type !== 'listItem') {
			i++;
			continue;
		}
		const j = listRunEnd(blocks, i);
		runs.push([i, j]);
		i = j;
	}
	return runs;
}

/**
 * A copy of the top level for an edit that changes only the given top-level blocks and moves blocks
 * between them: those are copied deeply, and so is every run of list items that the edit may renumber
 * (one next to a copied block, where runs can join, or one whose numbers are off already). Every other
 * block is the old object, which the edit and the renumbering leave alone.
 */
export function copyTopLevelForEdit(blocks: EditorBlock[], touched: Iterable<number>): EditorBlock[] {
	const copy = blocks.slice();
	const done = new Set<number>();
	const take = (i: number) => {
		if (i < 0 || i >= blocks.length || done.has(i)) return;
		done.add(i);
		copy[i] = deepCloneBlock(blocks[i]);
	};
	const edited = [...new Set(touched)].sort((x, y) => x - y);
	for (const i of edited) take(i);
	for (const [a, b] of topLevelListRuns(blocks)) {
		// The first edited index from a - 1 on: the run is near when it is at most b.
		let lo = 0;
		let hi = edited.length;
		while (lo < hi) {
			const mid = (lo + hi) >> 1;
			if (edited[mid] < a - 1) lo = mid + 1;
			else hi = mid;
		}
		const near = lo < edited.length && edited[lo] <= b;
		if (near || runNeedsRenumber(blocks, a, b)) for (let k = a; k < b; k++) take(k);
	}
	return copy;
}

/**
 * Renumbers the lists among a changed copy's children (a quote's, callout's or toggle's body, an
 * item's own list): a run of items that was not one run of the old block's children (by id: an item
 * taken out or moved, two lists joined, a new item) is numbered anew; a run kept whole keeps its
 * numbers. The changed children's own lists in turn.
 */
export function renumberEditedChildLists(block: EditorBlock, oldBlock: EditorBlock | undefined): void {
	const kids = block.children;
	if (!kids) return;
	const oldKids = oldBlock?.children ?? [];
	const at = new Map<string, number>();
	oldKids.forEach((c, k) => at.set(c.id, k));
	const wasOneRun = (i: number, j: number) => {
		const first = at.get(kids[i].id);
		if (first === undefined) return false;
		for (let k = i + 1; k < j; k++) if (at.get(kids[k].id) !== first + (k - i)) return false;
		return listRunEnd(oldKids, first) >= first + (j - i);
	};
	for (const [i, j] of topLevelListRuns(kids)) if (!wasOneRun(i, j)) renumberRun(kids.slice(i, j));
	for (const c of kids) {
		const was = at.has(c.id) ? oldKids[at.get(c.id)!] : undefined;
		if (c !== was) renumberEditedChildLists(c, was);
	}
}

function renumberNested(item: EditorBlock): void {
	if (!item.children) return;
	renumberRun(item.children);
	for (const c of item.children) if (c.type === 'listItem') renumberNested(c);
}

export function normalizeListOrdinalsForest(blocks: EditorBlock[]): void {
	let i = 0;
	while (i < blocks.length) {
		if (blocks[i].type !== 'listItem') {
			// Lists inside a container (a quote, a callout, a lane) are numbered as their own runs.
			if (blocks[i].children) normalizeListOrdinalsForest(blocks[i].children!);
			i++;
			continue;
		}
		const j = listRunEnd(blocks, i);
		renumberRun(blocks.slice(i, j));
		for (let k = i; k < j; k++) renumberNested(blocks[k]);
		i = j;
	}
}

export function findEditorBlockIdAtSourceOffset(blocks: EditorBlock[], offset: number): string | null {
	let best: EditorBlock | null = null;
	const walk = (list: EditorBlock[]) => {
		for (const b of list) {
			if (isSourceAnchored(b) && b.sourceRange.start <= offset && offset <= b.sourceRange.end) {
				if (!best || b.sourceRange.start >= best.sourceRange.start) best = b;
			}
			if (b.children) walk(b.children);
		}
	};
	walk(blocks);
	return (best as EditorBlock | null)?.id ?? null;
}

export function walkBlocks(blocks: EditorBlock[], visit: (b: EditorBlock, depth: number) => void, depth = 0): void {
	for (const b of blocks) {
		visit(b, depth);
		if (b.children) walkBlocks(b.children, visit, depth + 1);
	}
}
