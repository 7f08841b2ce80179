import type { EditorBlock } from './types';
import { isSourceAnchored } from './types';

export interface BlockLocation {
	block: EditorBlock;
	parent: EditorBlock | null;
	siblings: EditorBlock[];
	index: number;
	topLevelIndex: number;
	path: number[];
}

export function findBlockLocation(blocks: EditorBlock[], id: string): BlockLocation | null {
	// The path is built on the way back out, only for the block found.
	const walk = (list: EditorBlock[], parent: EditorBlock | null, top: number): BlockLocation | null => {
		for (let i = 0; i < list.length; i++) {
			const b = list[i];
			const t = parent === null ? i : top;
			if (b.id === id) return { block: b, parent, siblings: list, index: i, topLevelIndex: t, path: [i] };
			if (b.children) {
				const found = walk(b.children, b, t);
				if (found) {
					found.path.unshift(i);
					return found;
				}
			}
		}
		return null;
	};
	return walk(blocks, null, 0);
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

const depthsOf = new WeakMap<EditorBlock[], Map<string, number>>();

/**
 * `blockTreeDepth` for a document's tree that is no longer changed, found for every block in one walk
 * and kept with the tree: each row of a long note asks it after every edit.
 */
export function documentBlockDepth(blocks: EditorBlock[], id: string): number {
	let depths = depthsOf.get(blocks);
	if (!depths) {
		const all = new Map<string, number>();
		const walk = (bs: EditorBlock[], depth: number) => {
			for (const b of bs) {
				if (!all.has(b.id)) all.set(b.id, Math.max(1, depth));
				if (b.children) walk(b.children, b.type === 'columns' || b.type === 'column' ? depth : depth + 1);
			}
		};
		walk(blocks, 1);
		depths = all;
		depthsOf.set(blocks, depths);
	}
	return depths.get(id) ?? 0;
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

function renumberNested(item: EditorBlock): void {
	if (!item.children) return;
	renumberRun(item.children);
	for (const c of item.children) if (c.type === 'listItem') renumberNested(c);
}

export function normalizeListOrdinalsForest(blocks: EditorBlock[]): void {
	let i = 0;
	while (i < blocks.length) {
		if (blocks[i].type !== 'listItem') {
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
