// Edits made on a copy of the tree, written back as the smallest slice replacements of the top level.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { copyOfList, sameEnds } from '../moved-list';
import { blockLocationAtPath, deepCloneBlock, findBlockLocation, listRunEnd, normalizeListOrdinalsForest, renumberEditedChildLists, type BlockLocation } from '../tree';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { serializeListRegion } from '../../block-specs/list-item/syntax';
import type { FocusOutcome } from '../../editor/focus-outcome';
import {
	caret,
	fail,
	replaceSlice,
	resolveBlockSourceOwner,
	separateListStarts,
	topLevelSegments,
	type BuiltTransaction,
	type ReplaceSliceOperation,
	type TopLevelSegment
} from './editor-transaction';
import { moveBlockToIndexOneRead } from './block-operations';

function writeSegment(seg: TopLevelSegment, source: string): string | null {
	if (seg.list) return serializeListRegion(seg.blocks, source, (b) => serializeEditorBlock(b, source));
	const b = seg.blocks[0];
	if (!isSourceAnchored(b)) return null;
	return serializeEditorBlock(b, source);
}

function writeNewSegment(seg: TopLevelSegment, source: string, writeSynthetic = false): string | null {
	if (seg.list) return serializeListRegion(seg.blocks, source, (b) => serializeEditorBlock(b, source));
	const b = seg.blocks[0];
	if (!isSourceAnchored(b) && !writeSynthetic) return null;
	return serializeEditorBlock(b, source);
}

function sameBlocks(a: TopLevelSegment, b: TopLevelSegment): boolean {
	return a.blocks.length === b.blocks.length && a.blocks.every((x, i) => x === b.blocks[i]);
}

function segRange(seg: TopLevelSegment): { start: number; end: number } | null {
	const first = seg.blocks[0];
	const last = seg.blocks[seg.blocks.length - 1];
	if (!isSourceAnchored(first) || !isSourceAnchored(last)) return null;
	return { start: first.sourceRange.start, end: last.sourceRange.end };
}

/** The end of the old top-level owner of a block id (its list region for list items), or null. */
function oldEndFor(oldBlocks: EditorBlock[], oldSegs: TopLevelSegment[], id: string): number | null {
	const loc = findBlockLocation(oldBlocks, id);
	if (!loc) return null;
	const seg = oldSegs.find((s) => loc.topLevelIndex >= s.start && loc.topLevelIndex < s.end);
	return seg ? (segRange(seg)?.end ?? null) : null;
}

/**
 * How many leading and trailing top-level blocks the two lists share as the very same objects, cut back
 * so that each shared end is made of whole segments (it ends, or begins, with a block that is no list item).
 */
function sharedEnds(oldBlocks: EditorBlock[], newBlocks: EditorBlock[]): { head: number; tail: number } {
	let { head, tail } = sameEnds(oldBlocks, newBlocks);
	while (head > 0 && oldBlocks[head - 1].type === 'listItem') head--;
	while (tail > 0 && oldBlocks[oldBlocks.length - tail].type === 'listItem') tail--;
	return { head, tail };
}

/** The replacements that turn the old top level into the new one, sorted from the highest start down. */
export function buildStructuralReplaceOps(source: string, oldBlocks: EditorBlock[], newBlocks: EditorBlock[]): ReplaceSliceOperation[] {
	// The shared ends are unchanged segments, which give no operation: only the blocks between them are diffed.
	const { head, tail } = sharedEnds(oldBlocks, newBlocks);
	// Lists apart in the text stay apart: the blank lines between them are a gap, not a segment's inside.
	const starts = separateListStarts(oldBlocks, head, oldBlocks.length - tail);
	const oldSegs = topLevelSegments(oldBlocks, head, oldBlocks.length - tail, starts);
	const newSegs = topLevelSegments(newBlocks, head, newBlocks.length - tail, starts);
	let headSegs: TopLevelSegment[] | null = null;
	const newByAnchor = new Map(newSegs.map((s) => [s.anchor, s]));
	const oldByAnchor = new Map(oldSegs.map((s) => [s.anchor, s]));
	const ops: ReplaceSliceOperation[] = [];
	for (const o of oldSegs) {
		const r = segRange(o);
		if (!r) continue;
		const n = newByAnchor.get(o.anchor);
		if (!n) {
			ops.push(replaceSlice(r.start, r.end, ''));
			continue;
		}
		// A segment made of the very same block objects is unchanged: nothing to write.
		if (sameBlocks(o, n)) continue;
		const oldText = writeSegment(o, source);
		const newText = writeNewSegment(n, source);
		if (oldText === null || newText === null || oldText === newText) continue;
		ops.push(replaceSlice(r.start, r.end, normalizeBlockSliceReplacement(source, r.start, r.end, newText)));
	}
	newSegs.forEach((n, idx) => {
		if (oldByAnchor.has(n.anchor)) return;
		const text = writeNewSegment(n, source);
		if (text === null) return;
		let at: number | null = null;
		for (let k = idx - 1; k >= 0 && at === null; k--) {
			for (let m = newSegs[k].blocks.length - 1; m >= 0 && at === null; m--) at = oldEndFor(oldBlocks, oldSegs, newSegs[k].blocks[m].id);
		}
		// Before the diffed blocks: the shared head, unchanged, ends its old segments where they ended.
		if (at === null && head > 0) {
			headSegs ??= topLevelSegments(oldBlocks, 0, head);
			for (let k = headSegs.length - 1; k >= 0 && at === null; k--) at = segRange(headSegs[k])?.end ?? null;
		}
		let first = false;
		if (at === null) {
			if (idx === 0 && head === 0) {
				const f = oldBlocks.find(isSourceAnchored);
				at = f ? f.sourceRange.start : 0;
				first = true;
			} else at = source.length;
		}
		let insert: string;
		if (first) insert = text + (oldBlocks.length ? '\n\n' : '');
		else if (at === 0) insert = text;
		else {
			const before = source.slice(0, at);
			insert = (before.endsWith('\n') ? '\n' : '\n\n') + text + (at < source.length && !text.endsWith('\n') ? '\n' : '');
		}
		ops.push(replaceSlice(at, at, insert));
	});
	if (ops.length <= 1) return ops;
	const whole = wholeDocumentOperation(source, oldBlocks, newBlocks);
	return whole ? [whole] : [];
}

function allAnchored(blocks: EditorBlock[], from: number, to: number): boolean {
	for (let k = from; k < to; k++) if (!isSourceAnchored(blocks[k])) return false;
	return true;
}

/**
 * The new top level written over the old one: segments copied or written, gaps between old
 * neighbours copied. The shared ends (the very same blocks, in whole segments) are old neighbours
 * copied as they are, so only the blocks between them are walked.
 */
function wholeDocumentOperation(source: string, oldBlocks: EditorBlock[], newBlocks: EditorBlock[], writeSynthetic = false): ReplaceSliceOperation | null {
	let { head, tail } = sharedEnds(oldBlocks, newBlocks);
	if (!allAnchored(oldBlocks, 0, head)) head = 0;
	if (!allAnchored(oldBlocks, oldBlocks.length - tail, oldBlocks.length)) tail = 0;
	const starts = separateListStarts(oldBlocks, head, oldBlocks.length - tail);
	const oldSegs = topLevelSegments(oldBlocks, head, oldBlocks.length - tail, starts);
	const newSegs = topLevelSegments(newBlocks, head, newBlocks.length - tail, starts);
	const headEnd = head > 0 ? oldBlocks[head - 1].sourceRange.end : 0;
	const tailStart = tail > 0 ? oldBlocks[oldBlocks.length - tail].sourceRange.start : 0;
	let from: number | null = head > 0 ? oldBlocks[0].sourceRange.start : null;
	for (let k = 0; from === null && k < oldSegs.length; k++) from = segRange(oldSegs[k])?.start ?? null;
	if (from === null && tail > 0) from = tailStart;
	let to: number | null = tail > 0 ? oldBlocks[oldBlocks.length - 1].sourceRange.end : null;
	for (let k = oldSegs.length - 1; to === null && k >= 0; k--) to = segRange(oldSegs[k])?.end ?? null;
	if (to === null && head > 0) to = headEnd;
	if (from === null || to === null) return null;
	const oldIndex = new Map(oldSegs.map((s, i) => [s.anchor, i]));
	// Old segments are numbered from the first one between the shared ends; the head's last is -1 and
	// the tail's first is the number after the last one between.
	const endOf = (oi: number): number | null => (oi === -1 ? headEnd : (segRange(oldSegs[oi])?.end ?? null));
	let out = head > 0 ? source.slice(from, headEnd) : '';
	let prevOld: number | null = head > 0 ? -1 : null;
	let written = head > 0;
	const separate = (oi: number | undefined, start: number | null) => {
		const prevEnd = prevOld !== null ? endOf(prevOld) : null;
		if (oi !== undefined && prevOld !== null && oi === prevOld + 1 && prevEnd !== null && start !== null) out += source.slice(prevEnd, start);
		else out += out.endsWith('\n') ? '\n' : '\n\n';
	};
	for (const n of newSegs) {
		const oi = oldIndex.get(n.anchor);
		const o = oi !== undefined ? oldSegs[oi] : undefined;
		const same = o !== undefined && sameBlocks(o, n);
		const newText = same ? '' : writeNewSegment(n, source, writeSynthetic);
		if (newText === null) return null;
		const r = o ? segRange(o) : null;
		let piece: string;
		if (o && r && (same || writeSegment(o, source) === newText)) piece = source.slice(r.start, r.end);
		else if (r) piece = normalizeBlockSliceReplacement(source, r.start, r.end, newText);
		else piece = newText;
		if (written) separate(oi, r ? r.start : null);
		out += piece;
		written = true;
		prevOld = oi ?? null;
	}
	if (tail > 0) {
		if (written) separate(oldSegs.length, tailStart);
		out += source.slice(tailStart, to);
	}
	if (out === source.slice(from, to)) return null;
	// A whole-text replacement that no longer ends a line where the old text did keeps the old end of line.
	const body = out.endsWith('\r\n') ? out.slice(0, -2) : out.endsWith('\n') ? out.slice(0, -1) : out;
	return replaceSlice(from, to, normalizeBlockSliceReplacement(source, from, to, body));
}

/**
 * The whole text of a changed top level: segments whose written form is unchanged keep their exact
 * source, gaps between old neighbours are copied, new and changed segments are written.
 */
export function writeTopLevelKeepingUntouched(source: string, oldBlocks: EditorBlock[], newBlocks: EditorBlock[]): string {
	const op = wholeDocumentOperation(source, oldBlocks, newBlocks, true);
	if (!op) return source;
	return source.slice(0, op.range.start) + op.text + source.slice(op.range.end);
}

/**
 * Renumbers the runs of list items that the edit touched (a run holding a copied or new block, or
 * old runs joined into one, as when the block between two lists goes); a run that was one run of the
 * old tree keeps its numbers, and its bytes. The lists inside the changed blocks (a quote's, a
 * callout's or a toggle's body, an item's own list) are judged the same way against the block of
 * the same id in the old tree.
 */
function renumberEditedListRuns(top: EditorBlock[], oldTop: EditorBlock[]): void {
	// The shared ends hold only old blocks in whole runs: the runs to look at lie between them.
	const { head, tail } = sharedEnds(oldTop, top);
	const old = new Map<EditorBlock, number>();
	for (let k = head; k < oldTop.length - tail; k++) old.set(oldTop[k], k);
	const to = top.length - tail;
	const wasOneRun = (i: number, j: number) => {
		const first = old.get(top[i]);
		if (first === undefined) return false;
		for (let k = i + 1; k < j; k++) if (old.get(top[k]) !== first + (k - i)) return false;
		return listRunEnd(oldTop, first) >= first + (j - i);
	};
	let i = head;
	while (i < to) {
		if (top[i].type !== 'listItem') {
			i++;
			continue;
		}
		const j = listRunEnd(top, i, to);
		if (!wasOneRun(i, j)) {
			for (let k = i; k < j; k++) if (old.has(top[k])) top[k] = deepCloneBlock(top[k]);
			normalizeListOrdinalsForest(top.slice(i, j));
		}
		i = j;
	}
	const oldById = new Map<string, EditorBlock>();
	for (let k = head; k < oldTop.length - tail; k++) oldById.set(oldTop[k].id, oldTop[k]);
	for (let k = head; k < to; k++) if (!old.has(top[k])) renumberEditedChildLists(top[k], oldById.get(top[k].id));
}

/** Whether two top levels of one length hold the same ids; the very same blocks at both ends need no look. */
function sameTopLevelIds(oldTop: EditorBlock[], newTop: EditorBlock[]): boolean {
	let head = 0;
	while (head < oldTop.length && oldTop[head] === newTop[head]) head++;
	let tail = 0;
	while (tail < oldTop.length - head && oldTop[oldTop.length - 1 - tail] === newTop[newTop.length - 1 - tail]) tail++;
	const ids = new Set(newTop.slice(head, newTop.length - tail).map((c) => c.id));
	return oldTop.slice(head, oldTop.length - tail).every((b) => ids.has(b.id));
}

export type BlockMutation = (topLevel: EditorBlock[], target: BlockLocation) => FocusOutcome | null | undefined;

/** Runs a mutation on a copy of the top level and writes the change back (the by-id operations). */
export function focusedBlockTreeTransaction(source: string, doc: EditorDocument, blockId: string, txId: string, mutate: BlockMutation): BuiltTransaction {
	const owner = resolveBlockSourceOwner(doc, blockId);
	if (!owner) return fail('Block source owner not found.');
	if (owner.range.synthetic || owner.range.start < 0) return fail('Block source owner is not editable.');
	// The mutations change the addressed block's sibling list and the owner's blocks: those are copied,
	// the other top-level blocks stay the same objects, so the diff skips them without writing them.
	const copy = copyOfList(doc.blocks);
	for (let i = owner.startIndex; i < owner.endIndex; i++) copy[i] = deepCloneBlock(copy[i]);
	// The copy has the document's shape: the block is where the document's index has it.
	const at = findBlockLocation(doc.blocks, blockId);
	const placed = at ? blockLocationAtPath(copy, at.path) : null;
	const target = placed?.block.id === blockId ? placed : findBlockLocation(copy, blockId);
	if (!target) return fail('Block target not found.');
	const focus = mutate(copy, target);
	if (!focus) return fail('Block mutation failed.');
	renumberEditedListRuns(copy, doc.blocks);
	let ops = buildStructuralReplaceOps(source, doc.blocks, copy);
	if (ops.length === 0) {
		const oldIndex = doc.blocks.findIndex((b) => b.id === blockId);
		const newIndex = copy.findIndex((b) => b.id === blockId);
		const sameSet = oldIndex >= 0 && newIndex >= 0 && oldIndex !== newIndex && doc.blocks.length === copy.length && sameTopLevelIds(doc.blocks, copy);
		if (sameSet) {
			const moved = moveBlockToIndexOneRead(source, doc, oldIndex, newIndex);
			if (!moved.ok) return fail(moved.error);
			ops = [replaceSlice(0, source.length, moved.source)];
		}
	}
	if (ops.length === 0) return fail('Block mutation made no source changes.', 'no-change');
	ops.sort((a, b) => b.range.start - a.range.start);
	const dirty: number[] = [];
	for (let i = owner.startIndex; i < owner.endIndex; i++) dirty.push(i);
	return { ok: true, transaction: { id: `${txId}:${blockId}`, operations: ops, selection: caret(owner.range.start) }, focus, dirtyTopLevelIndices: dirty };
}
