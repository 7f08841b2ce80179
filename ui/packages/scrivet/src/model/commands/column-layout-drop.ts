// Column layouts made, widened and dissolved by drops beside blocks.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { findBlockLocation, normalizeListOrdinalsForest } from '../tree';
import { freshBlockId } from '../ids';
import { canNestUnder } from '../nesting';
import { isDisplayEmpty } from '../display-plain';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { newEmptyParagraph, replaceBlockByIdTransaction } from '../transactions/block-operations';
import { caret, fail, replaceSlice, type BuiltTransaction, type ReplaceSliceOperation } from '../transactions/editor-transaction';
import type { FocusOutcome } from '../../editor/focus-outcome';
import { withLaneWidth } from '../../block-specs/columns/syntax';
import { lineBoundsAt } from '../lines';
import { applyBlockTreeDrop, blockTreeDropTransaction, copyTopLevelForBlocks, isIdentityTreeDrop, markdownHoldsNest, writeTreeKeepingUntouched, type TreeDropPlacement } from './tree-drop';

export type ColumnScope = { kind: 'document' } | { kind: 'lane'; laneId: string };

export type ColumnLayoutDropIntent =
	| { kind: 'starter'; blockId: string }
	| { kind: 'inside-lane'; draggedId: string; laneId: string }
	| { kind: 'side'; draggedId: string; targetId: string; side: 'before' | 'after'; scope: ColumnScope }
	| { kind: 'tree'; draggedId: string; targetId: string; placement: TreeDropPlacement; scope: ColumnScope };

const MIN_RATIO = 0.01;

export function normalizeColumnRatios(layout: EditorBlock): void {
	const lanes = layout.children ?? [];
	const sum = lanes.reduce((s, l) => s + Math.max(MIN_RATIO, l.data.widthRatio), 0);
	for (const l of lanes) l.data = { ...l.data, widthRatio: Math.max(MIN_RATIO, l.data.widthRatio) / sum };
}

function isMovable(b: EditorBlock): boolean {
	return b.type !== 'frontmatter' && b.type !== 'columns' && b.type !== 'column';
}

function canLiveInLane(b: EditorBlock): boolean {
	return isMovable(b) && canNestUnder('column', b.type);
}

function isEmptyStarterLane(lane: EditorBlock): boolean {
	const kids = lane.children ?? [];
	return kids.length === 1 && isDisplayEmpty(kids[0]);
}

function hasAuthoredContent(lane: EditorBlock): boolean {
	return (lane.children?.length ?? 0) > 0 && !isEmptyStarterLane(lane);
}

function innermostLane(blocks: EditorBlock[], id: string): EditorBlock | null {
	let lane: EditorBlock | null = null;
	const walk = (list: EditorBlock[], current: EditorBlock | null): boolean => {
		for (const b of list) {
			if (b.id === id) {
				lane = current;
				return true;
			}
			if (b.children && walk(b.children, b.type === 'column' ? b : current)) return true;
		}
		return false;
	};
	walk(blocks, null);
	return lane;
}

function contains(block: EditorBlock, id: string): boolean {
	return (block.children ?? []).some((c) => c.id === id || contains(c, id));
}

function lane(startLine: number, ratio: number, children: EditorBlock[]): EditorBlock {
	return { type: 'column', id: freshBlockId(), sourceRange: { start: -1, end: -1, startLine, endLine: startLine, synthetic: true }, data: { widthRatio: ratio, startLineIndex: startLine }, children };
}

function layout(startLine: number, lanes: EditorBlock[]): EditorBlock {
	return { type: 'columns', id: freshBlockId(), sourceRange: { start: -1, end: -1, startLine, endLine: startLine, synthetic: true }, data: { startLineIndex: startLine }, children: lanes };
}

function scopeOwnsTarget(blocks: EditorBlock[], scope: ColumnScope, targetId: string): boolean {
	const l = innermostLane(blocks, targetId);
	return scope.kind === 'document' ? l === null : (l as EditorBlock | null)?.id === scope.laneId;
}

function draggedOf(i: ColumnLayoutDropIntent): string {
	return i.kind === 'starter' ? i.blockId : i.draggedId;
}

/** Applies the drop to the tree in place; false when it does not apply. */
export function applyColumnLayoutDrop(blocks: EditorBlock[], intent: ColumnLayoutDropIntent): boolean {
	const draggedId = draggedOf(intent);
	const d = findBlockLocation(blocks, draggedId);
	if (!d) return false;
	const fromLane = innermostLane(blocks, draggedId);
	const hadAuthored = fromLane ? hasAuthoredContent(fromLane) : false;
	const line = d.block.sourceRange.startLine;
	if (intent.kind === 'starter') {
		if (d.parent || !canLiveInLane(d.block)) return false;
		blocks[d.index] = layout(line, [lane(line, 0.5, [d.block]), lane(line, 0.5, [newEmptyParagraph(line)])]);
		return true;
	}
	if (intent.kind === 'inside-lane') {
		const l = findBlockLocation(blocks, intent.laneId);
		if (!l || l.block.type !== 'column' || !canLiveInLane(d.block) || contains(d.block, intent.laneId)) return false;
		if ((l.block.children?.length ?? 0) > 0 && !isEmptyStarterLane(l.block)) return false;
		d.siblings.splice(d.index, 1);
		l.block.children = [d.block];
	} else {
		if (!scopeOwnsTarget(blocks, intent.scope, intent.targetId)) return false;
		const t = findBlockLocation(blocks, intent.targetId);
		if (!t) return false;
		if (intent.kind === 'side') {
			if (draggedId === intent.targetId || contains(d.block, intent.targetId) || contains(t.block, draggedId)) return false;
			if (intent.scope.kind === 'document') {
				if (t.parent || !canLiveInLane(t.block) || !canLiveInLane(d.block)) return false;
				d.siblings.splice(d.index, 1);
				const ti = findBlockLocation(blocks, intent.targetId)!;
				const tl = ti.block.sourceRange.startLine;
				const mine = lane(tl, 0.5, [d.block]);
				const theirs = lane(tl, 0.5, [ti.block]);
				ti.siblings[ti.index] = layout(tl, intent.side === 'before' ? [mine, theirs] : [theirs, mine]);
			} else {
				if (!canLiveInLane(d.block)) return false;
				const scopeLane = findBlockLocation(blocks, intent.scope.laneId);
				if (!scopeLane || scopeLane.block.type !== 'column' || !scopeLane.parent) return false;
				d.siblings.splice(d.index, 1);
				const sl = findBlockLocation(blocks, intent.scope.laneId)!;
				const half = Math.max(MIN_RATIO, sl.block.data.widthRatio) / 2;
				sl.block.data = { ...sl.block.data, widthRatio: half };
				const n = lane(sl.block.sourceRange.startLine, half, [d.block]);
				sl.siblings.splice(intent.side === 'before' ? sl.index : sl.index + 1, 0, n);
				normalizeColumnRatios(sl.parent!);
			}
		} else {
			const targetLane = innermostLane(blocks, intent.targetId);
			const starter = targetLane && isEmptyStarterLane(targetLane) ? targetLane.children![0] : null;
			if (!applyBlockTreeDrop(blocks, draggedId, intent.targetId, intent.placement)) return false;
			if ((intent.placement === 'before' || intent.placement === 'after') && targetLane && starter && starter.id !== draggedId) {
				const landed = innermostLane(blocks, draggedId) as EditorBlock | null;
				if (landed?.id === targetLane.id) {
					const s = findBlockLocation(blocks, starter.id);
					if (s) s.siblings.splice(s.index, 1);
				}
			}
		}
	}
	if (fromLane && hadAuthored && !hasAuthoredContent(fromLane)) {
		const fl = findBlockLocation(blocks, fromLane.id);
		if (fl && fl.parent) {
			fl.siblings.splice(fl.index, 1);
			normalizeColumnRatios(fl.parent);
			if (fl.siblings.length === 1) {
				const holder = findBlockLocation(blocks, fl.parent.id)!;
				holder.siblings.splice(holder.index, 1, ...(fl.siblings[0].children ?? []));
			}
		}
	}
	normalizeListOrdinalsForest(blocks);
	return true;
}

/** The blocks a drop changes: the dragged block, the target and the scope's lane. */
function idsOfIntent(intent: ColumnLayoutDropIntent): string[] {
	if (intent.kind === 'starter') return [intent.blockId];
	if (intent.kind === 'inside-lane') return [intent.draggedId, intent.laneId];
	return intent.scope.kind === 'lane' ? [intent.draggedId, intent.targetId, intent.scope.laneId] : [intent.draggedId, intent.targetId];
}

export function canApplyColumnLayoutDrop(blocks: EditorBlock[], intent: ColumnLayoutDropIntent): boolean {
	if (intent.kind === 'tree' && (isIdentityTreeDrop(blocks, intent.draggedId, intent.targetId, intent.placement) || !markdownHoldsNest(blocks, intent.targetId, intent.placement))) return false;
	return applyColumnLayoutDrop(copyTopLevelForBlocks(blocks, idsOfIntent(intent)), intent);
}

function layoutOf(blocks: EditorBlock[], id: string): EditorBlock | null {
	const l = innermostLane(blocks, id);
	if (!l) return null;
	return findBlockLocation(blocks, (l as EditorBlock).id)?.parent ?? null;
}

export function columnLayoutDropTransaction(source: string, doc: EditorDocument, intent: ColumnLayoutDropIntent): BuiltTransaction {
	const next = copyTopLevelForBlocks(doc.blocks, idsOfIntent(intent));
	if (!applyColumnLayoutDrop(next, intent)) return fail('Column layout drop failed.');
	const draggedId = draggedOf(intent);
	if (intent.kind === 'tree' && !innermostLane(doc.blocks, draggedId) && !innermostLane(doc.blocks, intent.targetId)) {
		const built = blockTreeDropTransaction(source, doc, draggedId, intent.targetId, intent.placement);
		if (!built.ok) return built;
		const owners = [draggedId, intent.targetId].map((id) => findBlockLocation(doc.blocks, id)?.topLevelIndex ?? -1).filter((i) => i >= 0);
		return { ...built, dirtyTopLevelIndices: [...new Set(owners)] };
	}
	const dragged = findBlockLocation(doc.blocks, draggedId)!.block;
	const targetLaneId = intent.kind === 'inside-lane' ? intent.laneId : intent.kind === 'starter' ? null : innermostLane(doc.blocks, intent.targetId)?.id ?? null;
	const fromLayout = layoutOf(doc.blocks, draggedId);
	const targetLayout = targetLaneId ? findBlockLocation(doc.blocks, targetLaneId)?.parent ?? null : null;
	const id = `column-layout-drop:${draggedId}`;
	if (fromLayout && targetLayout && fromLayout.id === targetLayout.id && isSourceAnchored(fromLayout)) {
		const after = findBlockLocation(next, fromLayout.id)?.block;
		if (after) {
			const { start, end } = fromLayout.sourceRange;
			const text = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(after, source));
			return { ok: true, transaction: { id, operations: [replaceSlice(start, end, text)], selection: caret(start) } };
		}
	}
	const text = writeTreeKeepingUntouched(source, doc, next);
	if (text === source) return fail('Column layout drop made no source changes.', 'no-change');
	const at = Math.max(0, Math.min(text.length, dragged.sourceRange.start));
	return { ok: true, transaction: { id, operations: [replaceSlice(0, source.length, text)], selection: caret(at) } };
}

/** Sets a top-level layout's lane ratios (at least 0.01 each, normalised). */
export function resizeColumnsTransaction(source: string, doc: EditorDocument, blockId: string, ratios: number[]): BuiltTransaction {
	const b = doc.blocks.find((x) => x.id === blockId);
	if (!b || b.type !== 'columns' || (b.children?.length ?? 0) !== ratios.length) return fail('Column layout resize failed.');
	const copy: EditorBlock = { ...b, children: b.children!.map((l, i) => ({ ...l, data: { ...l.data, widthRatio: Math.max(MIN_RATIO, ratios[i]) } })) };
	normalizeColumnRatios(copy);
	const focus: FocusOutcome = { mode: 'sourceOffset', offset: b.sourceRange.start };
	// Each lane's opener line takes its new width; the lanes' lines keep their bytes.
	const ops: ReplaceSliceOperation[] = [];
	for (const lane of copy.children!) {
		const { start, end } = lineBoundsAt(source, lane.sourceRange.start);
		const line = withLaneWidth(source.slice(start, end), lane.data.widthRatio);
		if (line === null || !isSourceAnchored(lane)) return replaceBlockByIdTransaction(source, doc, blockId, copy, focus);
		if (line !== source.slice(start, end)) ops.push(replaceSlice(start, end, line));
	}
	if (ops.length === 0) return fail('Block mutation made no source changes.', 'no-change');
	ops.sort((x, y) => y.range.start - x.range.start);
	return { ok: true, transaction: { id: `resize:${blockId}`, operations: ops, selection: caret(b.sourceRange.start) }, focus, dirtyTopLevelIndices: [doc.blocks.indexOf(b)] };
}
