// Blocks moved by an edit above them (see `shiftBlockQuick`): a moved block's content is moved when
// first read, and until then it is read from the block it was moved from. What does not depend on
// the place (ids, kinds, the tree's shape, list numbering) can be read there without moving it.
import type { EditorBlock } from './types';

export interface Moved {
	/** Shared by blocks moved from one another: they differ only in their place. */
	token: object;
	/** The block the content is read from; null once every field is in place (or never moved). */
	from: EditorBlock | null;
	dOff: number;
	dLine: number;
	/** The content fields not yet moved. */
	left: number;
	/** The fields beyond the block's own, carried along as they are. */
	extra: string[] | null;
	/** The shell holding this record under `MOVED`; null for a block read, not moved. */
	self?: object | null;
}

/**
 * A moved block's shell holds its record itself (a weak map entry for each of thousands of shells an
 * edit makes costs more than the shell). A copy made by a spread carries the key along but is not the
 * record's `self`, so it is a block of its own. A block read, not moved, keeps its record in a map.
 */
export const MOVED = Symbol('moved');
const readBlocks = new WeakMap<object, Moved>();

export const moves = {
	get(b: object): Moved | undefined {
		const m = (b as { [MOVED]?: Moved })[MOVED];
		return m !== undefined && m.self === b ? m : readBlocks.get(b);
	},
	set(b: object, m: Moved): void {
		const held = b as { [MOVED]?: Moved };
		if (held[MOVED]?.self === b) held[MOVED] = { ...m, self: b };
		else readBlocks.set(b, m);
	}
};

/** A block with the same content as `b` apart from its place, read without moving `b`'s content. */
export function samePlaceFree<T extends object>(b: T): T {
	return (moves.get(b)?.from as T | null | undefined) ?? b;
}

/**
 * A top-level tree made from another by a splice: the blocks before `from` are the old ones, those
 * from `newTo` on the old ones from `oldTo` on, moved. Told by the reading that made it, so that what
 * follows the old tree (indices, drawn rows) need not compare every block to find the change.
 */
export interface TopLevelSplice {
	from: number;
	oldTo: number;
	newTo: number;
}

// A splice names the tree it was made from by a token, so that a tree does not keep the one before it alive.
const treeTokens = new WeakMap<readonly EditorBlock[], object>();
const splices = new WeakMap<EditorBlock[], TopLevelSplice & { previous: object }>();

function treeToken(blocks: readonly EditorBlock[]): object {
	let t = treeTokens.get(blocks);
	if (!t) treeTokens.set(blocks, (t = {}));
	return t;
}

export function recordSplice(previous: readonly EditorBlock[], next: EditorBlock[], splice: TopLevelSplice): void {
	if (previous.length - splice.oldTo === next.length - splice.newTo && splice.from <= splice.oldTo && splice.from <= splice.newTo) {
		splices.set(next, { ...splice, previous: treeToken(previous) });
	}
}

/**
 * The splice that made `next` from `previous`, when the reading told it; or, for two trees the
 * readings made from one tree (two editors' readings of one note), the splice over both changes.
 */
export function spliceBetween(previous: readonly EditorBlock[], next: EditorBlock[]): TopLevelSplice | null {
	const s = splices.get(next);
	if (!s) return null;
	if (s.previous === treeTokens.get(previous)) return s;
	const p = splices.get(previous as EditorBlock[]);
	if (!p || p.previous !== s.previous) return null;
	// Both hold the common tree's blocks before the first change, and its blocks after the last one moved.
	const baseTo = Math.max(p.oldTo, s.oldTo);
	return { from: Math.min(p.from, s.from), oldTo: baseTo - p.oldTo + p.newTo, newTo: baseTo - s.oldTo + s.newTo };
}

/**
 * Every block of a tree, depth first, each as a block of the same content apart from its place and how
 * far the block lies after that one's place (offsets, lines): read without moving any moved content.
 */
export function eachPlaceFree(blocks: readonly EditorBlock[], visit: (content: EditorBlock, dOff: number, dLine: number) => void, dOff = 0, dLine = 0): void {
	for (const b of blocks) {
		const m = moves.get(b);
		const content = m?.from ?? b;
		const off = m?.from ? dOff + m.dOff : dOff;
		const line = m?.from ? dLine + m.dLine : dLine;
		visit(content, off, line);
		if (content.children) eachPlaceFree(content.children, visit, off, line);
	}
}
