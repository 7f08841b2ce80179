// Gives the blocks of a new tree the ids of the matching blocks of the previous tree.
import type { EditorBlock } from '../model/types';
import { freshBlockId } from '../model/ids';
import { blockIdentityFingerprint, getBlockSpec } from '../block-syntax-registry';
import { eachPlaceFree, spliceBetween } from '../model/moves';
import { findBlockLocation } from '../model/tree';

const MIN_SCORE = 55;

function isReal(b: EditorBlock): boolean {
	return !b.sourceRange.synthetic && b.sourceRange.start >= 0;
}

function commonPrefix(a: string, b: string): number {
	const n = Math.min(a.length, b.length);
	let i = 0;
	while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i++;
	return i;
}

export function scorePair(prev: EditorBlock, next: EditorBlock, prevIndex: number, nextIndex: number, fpPrev = blockIdentityFingerprint(prev), fpNext = blockIdentityFingerprint(next)): number {
	if (prev.type !== next.type) return -1;
	return commonPrefix(fpPrev, fpNext) + (50 - Math.min(50, 5 * Math.abs(prevIndex - nextIndex))) + (fpPrev === fpNext ? 200 : 0);
}

function freshen(b: EditorBlock): void {
	if (!isReal(b)) return;
	b.id = freshBlockId();
	if (b.children) b.children = b.children.map((c) => ({ ...c }));
	for (const c of b.children ?? []) freshen(c);
}

function copyTree(blocks: EditorBlock[]): EditorBlock[] {
	return blocks.map((b) => {
		const c = { ...b };
		if (b.children) c.children = copyTree(b.children);
		return c;
	});
}

export interface ReconcileOptions {
	/** Match equal fingerprints through a map before scoring all pairs (same result, far fewer comparisons). */
	fingerprintMap?: boolean;
}

function reconcileLevel(prev: EditorBlock[], next: EditorBlock[], opts: ReconcileOptions): void {
	const realNext = next.filter(isReal);
	if (realNext.length === 0) return;
	const prevReal = prev.map((b, i) => ({ b, i })).filter((x) => isReal(x.b));
	if (prevReal.length === 0) {
		realNext.forEach(freshen);
		return;
	}
	// Previous blocks already matched, by index (a flag array: the scoring loop asks it for every pair).
	const taken = new Uint8Array(prev.length);
	const matchOf = new Map<EditorBlock, EditorBlock>();
	const take = (n: EditorBlock, p: { b: EditorBlock; i: number }) => {
		taken[p.i] = 1;
		matchOf.set(n, p.b);
		n.id = p.b.id;
	};
	// Phase 1: same kind, same start.
	const byStart = new Map<string, { b: EditorBlock; i: number }[]>();
	for (const p of prevReal) {
		const k = `${p.b.type}@${p.b.sourceRange.start}`;
		(byStart.get(k) ?? byStart.set(k, []).get(k)!).push(p);
	}
	for (const n of realNext) {
		const cands = byStart.get(`${n.type}@${n.sourceRange.start}`);
		const p = cands?.find((c) => !taken[c.i]);
		if (p) take(n, p);
	}
	// Phase 1b: list item turned paragraph.
	const items = prevReal.filter((c) => c.b.type === 'listItem');
	const itemsByStart = new Map<number, { b: EditorBlock; i: number }[]>();
	for (const c of items) (itemsByStart.get(c.b.sourceRange.start) ?? itemsByStart.set(c.b.sourceRange.start, []).get(c.b.sourceRange.start)!).push(c);
	for (const n of realNext) {
		if (matchOf.has(n) || n.type !== 'paragraph') continue;
		const p = itemsByStart.get(n.sourceRange.start)?.find((c) => !taken[c.i]);
		if (p) take(n, p);
	}
	// Phase 1c: emptied list item split off.
	const blankItems = items.filter((c) => blockIdentityFingerprint(c.b).trim() === '');
	for (const n of realNext) {
		if (blankItems.length === 0) break;
		if (matchOf.has(n) || n.type !== 'paragraph' || blockIdentityFingerprint(n).trim() !== '') continue;
		let best: { b: EditorBlock; i: number } | null = null;
		let bestD = Infinity;
		for (const c of blankItems) {
			if (taken[c.i]) continue;
			const d = Math.abs(c.b.sourceRange.start - n.sourceRange.start);
			if (d < bestD) {
				bestD = d;
				best = c;
			}
		}
		if (best) take(n, best);
	}
	// Phase 2: similarity.
	const fpPrev: (string | undefined)[] = new Array(prev.length);
	const fp = (p: { b: EditorBlock; i: number }) => (fpPrev[p.i] ??= blockIdentityFingerprint(p.b));
	// Candidates of one kind and fingerprint in index order, and the first of them that may be untaken.
	let byFp: Map<string, { list: { b: EditorBlock; i: number }[]; head: number }> | null = null;
	if (opts.fingerprintMap) {
		byFp = new Map();
		for (const p of prevReal) {
			if (taken[p.i]) continue;
			const k = `${p.b.type}\u0001${fp(p)}`;
			(byFp.get(k) ?? byFp.set(k, { list: [], head: 0 }).get(k)!).list.push(p);
		}
	}
	const penalty = (i: number, ni: number) => Math.min(50, 5 * Math.abs(i - ni));
	// A block of another kind scores -1 and never matches: only those of the same kind are scored, in order.
	let byType: Map<string, { b: EditorBlock; i: number }[]> | null = null;
	const sameKind = (type: string) => {
		if (!byType) {
			byType = new Map();
			for (const p of prevReal) (byType.get(p.b.type) ?? byType.set(p.b.type, []).get(p.b.type)!).push(p);
		}
		return byType.get(type) ?? [];
	};
	type Cand = { b: EditorBlock; i: number };
	const bestOfAll = (n: EditorBlock, ni: number, fn: string): { c: Cand; score: number } | null => {
		let best: Cand | null = null;
		let bestScore = -Infinity;
		for (const c of sameKind(n.type)) {
			if (taken[c.i]) continue;
			const s = scorePair(c.b, n, c.i, ni, fp(c), fn);
			if (s > bestScore) {
				bestScore = s;
				best = c;
			}
		}
		return best ? { c: best, score: bestScore } : null;
	};
	// The candidates of each kind in fingerprint order, for the search below.
	const sorted = new Map<string, { fp: string; c: Cand }[]>();
	const sortedOf = (type: string) => {
		let list = sorted.get(type);
		if (!list) {
			list = sameKind(type).map((c) => ({ fp: fp(c), c }));
			list.sort((x, y) => (x.fp < y.fp ? -1 : x.fp > y.fp ? 1 : x.c.i - y.c.i));
			sorted.set(type, list);
		}
		return list;
	};
	/**
	 * The same best candidate as `bestOfAll` when no untaken candidate has the block's fingerprint (the
	 * map above took those): the ones within 9 places are scored with their index bonus; every other
	 * one scores the length of its common prefix alone, which in fingerprint order only shrinks going
	 * away from the block's own place, so the walk stops where it can no longer reach the best score
	 * or the least score that matches. Ties go to the earliest candidate, as in `bestOfAll`; a best
	 * below the least score that matches is no match either way.
	 */
	const bestUnequal = (n: EditorBlock, ni: number, fn: string): { c: Cand; score: number } | null => {
		const kind = sameKind(n.type);
		let best: Cand | null = null;
		let bestScore = -Infinity;
		const consider = (c: Cand, score: number) => {
			if (score > bestScore || (score === bestScore && best !== null && c.i < best.i)) {
				bestScore = score;
				best = c;
			}
		};
		let lo = 0;
		let hi = kind.length;
		while (lo < hi) {
			const mid = (lo + hi) >> 1;
			if (kind[mid].i < ni - 9) lo = mid + 1;
			else hi = mid;
		}
		for (let k = lo; k < kind.length && kind[k].i <= ni + 9; k++) {
			const c = kind[k];
			if (!taken[c.i]) consider(c, scorePair(c.b, n, c.i, ni, fp(c), fn));
		}
		// A candidate further away scores its common prefix alone and matches only from MIN_SCORE on.
		if (fn.length < Math.max(MIN_SCORE, bestScore)) return best ? { c: best, score: bestScore } : null;
		const least = () => Math.max(MIN_SCORE, bestScore);
		const list = sortedOf(n.type);
		lo = 0;
		hi = list.length;
		while (lo < hi) {
			const mid = (lo + hi) >> 1;
			if (list[mid].fp < fn) lo = mid + 1;
			else hi = mid;
		}
		const far = (e: { fp: string; c: Cand }) => Math.abs(e.c.i - ni) > 9 && !taken[e.c.i];
		for (let j = lo - 1; j >= 0; j--) {
			const l = commonPrefix(list[j].fp, fn);
			if (l < least()) break;
			if (far(list[j])) consider(list[j].c, l);
		}
		for (let j = lo; j < list.length; j++) {
			const l = commonPrefix(list[j].fp, fn);
			if (l < least()) break;
			if (far(list[j])) consider(list[j].c, l);
		}
		return best ? { c: best, score: bestScore } : null;
	};
	next.forEach((n, ni) => {
		if (!isReal(n) || matchOf.has(n)) return;
		const fn = blockIdentityFingerprint(n);
		const group = byFp?.get(`${n.type}\u0001${fn}`);
		if (group) {
			// An equal fingerprint scores at least 200 + its length, above any unequal one, so the map finds
			// the best candidate among equals: the nearest index wins, the first on ties. Beyond 9 places
			// every candidate has the same index bonus, so only the first untaken one and those near count.
			const { list } = group;
			while (group.head < list.length && taken[list[group.head].i]) group.head++;
			if (group.head < list.length) {
				let best = list[group.head];
				let pen = penalty(best.i, ni);
				let lo = group.head + 1;
				let hi = list.length;
				while (lo < hi) {
					const mid = (lo + hi) >> 1;
					if (list[mid].i < ni - 9) lo = mid + 1;
					else hi = mid;
				}
				for (let k = lo; pen > 0 && k < list.length && list[k].i <= ni + 9; k++) {
					const c = list[k];
					if (taken[c.i]) continue;
					const p = penalty(c.i, ni);
					if (p < pen) {
						pen = p;
						best = c;
					}
				}
				take(n, best);
				return;
			}
		}
		const found = opts.fingerprintMap ? bestUnequal(n, ni, fn) : bestOfAll(n, ni, fn);
		if (found && found.score >= MIN_SCORE) take(n, found.c);
	});
	for (const n of realNext) {
		const p = matchOf.get(n);
		if (!p) freshen(n);
		else if (n.children) reconcileLevel(p.children ?? [], n.children, opts);
	}
}

function depthFirst(blocks: EditorBlock[], out: EditorBlock[] = []): EditorBlock[] {
	for (const b of blocks) {
		out.push(b);
		if (b.children) depthFirst(b.children, out);
	}
	return out;
}

export function reconcileBlockIds(prev: EditorBlock[], next: EditorBlock[], opts: ReconcileOptions = {}): EditorBlock[] {
	const out = copyTree(next);
	reconcileLevel(prev, out, opts);
	// Moved subtrees: a new block whose id is new takes the id of an unused previous block with the same fingerprint.
	const prevAll = depthFirst(prev).filter(isReal);
	const nextAll = depthFirst(out);
	const used = new Set(nextAll.map((b) => b.id));
	const prevIds = new Set(prevAll.map((b) => b.id));
	// Only previous blocks of the same kind and fingerprint can score: a map finds them.
	let byKey: Map<string, number[]> | null = null;
	const keyed = (): Map<string, number[]> => {
		if (byKey) return byKey;
		const m = new Map<string, number[]>();
		prevAll.forEach((p, pi) => {
			const k = `${p.type}\u0001${blockIdentityFingerprint(p)}`;
			(m.get(k) ?? m.set(k, []).get(k)!).push(pi);
		});
		return (byKey = m);
	};
	nextAll.forEach((n, ni) => {
		if (prevIds.has(n.id) || !isReal(n)) return;
		const fn = blockIdentityFingerprint(n);
		let best = -1;
		let bestScore = -Infinity;
		for (const pi of keyed().get(`${n.type}\u0001${fn}`) ?? []) {
			const p = prevAll[pi];
			if (used.has(p.id)) continue;
			const s = scorePair(p, n, pi, ni, fn, fn);
			if (s > bestScore) {
				bestScore = s;
				best = pi;
			}
		}
		if (best >= 0 && bestScore >= MIN_SCORE) {
			n.id = prevAll[best].id;
			used.add(n.id);
		}
	});
	return out;
}

/** A block as the remap reads it: its content, and where it lies (its content may lie elsewhere). */
interface PlacedContent {
	b: EditorBlock;
	start: number;
	fp: () => string;
}

/** The blocks of a tree depth first, read without moving a moved block's content. */
function placedContents(blocks: EditorBlock[]): PlacedContent[] {
	const out: PlacedContent[] = [];
	eachPlaceFree(blocks, (b, dOff, dLine) => {
		const r = b.sourceRange;
		const start = r.synthetic ? r.start : r.start + dOff;
		// A kind without a fingerprint of its own is known by its lines.
		const fp = getBlockSpec(b.type)?.reconcileFingerprint || b.type === 'column' ? () => blockIdentityFingerprint(b) : () => `${b.type}:${r.startLine + dLine}:${r.endLine + dLine}`;
		out.push({ b, start, fp });
	});
	return out;
}

export function tryRemapBlockIdAfterReparse(prev: EditorBlock[], next: EditorBlock[], id: string): string | null {
	if (findBlockLocation(next, id)) return id;
	// A block gone from a tree the reading made by a splice was among the blocks it replaced; the
	// blocks around them kept their ids, so its heir is looked for among the new ones alone.
	const splice = spliceBetween(prev, next);
	let old: PlacedContent | undefined;
	let nextAll: PlacedContent[] | null = null;
	if (splice) {
		old = placedContents(prev.slice(splice.from, splice.oldTo)).find((x) => x.b.id === id);
		if (old) nextAll = placedContents(next.slice(splice.from, splice.newTo));
	}
	if (!nextAll) {
		nextAll = placedContents(next);
		old = placedContents(prev).find((x) => x.b.id === id);
	}
	if (!old) return null;
	const fo = old.fp();
	if (old.b.type === 'listItem' && fo.trim() === '') {
		let best: PlacedContent | null = null;
		let bestD = Infinity;
		for (const x of nextAll) {
			if (x.b.type !== 'paragraph' || x.fp().trim() !== '') continue;
			const d = Math.abs(x.start - old.start);
			if (d < bestD) {
				bestD = d;
				best = x;
			}
		}
		return best?.b.id ?? null;
	}
	let best: PlacedContent | null = null;
	let bestScore = -Infinity;
	for (const x of nextAll) {
		// A block of another kind scores -1: its fingerprint is not needed.
		if (x.b.type !== old.b.type) {
			if (-1 > bestScore) {
				bestScore = -1;
				best = x;
			}
			continue;
		}
		const fb = x.fp();
		const s = commonPrefix(fo, fb) + (fo === fb ? 200 : 0);
		if (s > bestScore) {
			bestScore = s;
			best = x;
		}
	}
	return best && bestScore >= MIN_SCORE ? best.b.id : null;
}
