// Tab, Shift+Tab and drops: a change of a copy of the tree, written back to the source.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { copyTopLevelForEdit, findBlockLocation, normalizeListOrdinalsForest } from '../tree';
import { canNestUnder } from '../nesting';
import { buildStructuralReplaceOps, writeTopLevelKeepingUntouched } from '../transactions/structural-transaction';
import { moveBlockToIndexOneReadWithLayout } from '../transactions/block-operations';
import { caret, fail, replaceSlice, type BuiltTransaction } from '../transactions/editor-transaction';
import { parseMarkdownDocument } from '../../reader/parse-document';
import { movedRowStart } from './moved-row';

/** The kinds of a tree with their depths, in document order. */
const treeShape = (list: EditorBlock[], depth = 0): string => list.map((b) => `${depth}:${b.type};${treeShape(b.children ?? [], depth + 1)}`).join('');

export type TreeDropPlacement = 'before' | 'after' | 'nest' | 'outdent';

function contains(block: EditorBlock, id: string): boolean {
	return (block.children ?? []).some((c) => c.id === id || contains(c, id));
}

/** Applies a drop to the tree in place; false when the drop is refused. */
export function applyBlockTreeDrop(blocks: EditorBlock[], draggedId: string, targetId: string, placement: TreeDropPlacement): boolean {
	const d = findBlockLocation(blocks, draggedId);
	if (!d) return false;
	if (placement !== 'outdent') {
		if (draggedId === targetId || contains(d.block, targetId)) return false;
		if (!findBlockLocation(blocks, targetId)) return false;
	}
	if (placement === 'outdent' && !d.parent) return false;
	const dragged = d.block;
	const parentId = d.parent?.id ?? null;
	d.siblings.splice(d.index, 1);
	if (d.parent && d.siblings.length === 0) delete d.parent.children;
	if (placement === 'outdent') {
		const p = findBlockLocation(blocks, parentId!)!;
		if (!canNestUnder(p.parent ? p.parent.type : null, dragged.type)) return false;
		p.siblings.splice(p.index + 1, 0, dragged);
	} else if (placement === 'nest') {
		const t = findBlockLocation(blocks, targetId)!;
		if (!canNestUnder(t.block.type, dragged.type)) return false;
		if (dragged.type === 'paragraph' && dragged.data?.firstLineIndent) {
			dragged.data = { ...dragged.data };
			delete dragged.data.firstLineIndent;
		}
		t.block.children = [...(t.block.children ?? []), dragged];
	} else {
		const t = findBlockLocation(blocks, targetId)!;
		if (!canNestUnder(t.parent ? t.parent.type : null, dragged.type)) return false;
		t.siblings.splice(placement === 'before' ? t.index : t.index + 1, 0, dragged);
	}
	normalizeListOrdinalsForest(blocks);
	return true;
}

export function isIdentityTreeDrop(blocks: EditorBlock[], draggedId: string, targetId: string, placement: TreeDropPlacement): boolean {
	if (placement !== 'before' && placement !== 'after') return false;
	const d = findBlockLocation(blocks, draggedId);
	const t = findBlockLocation(blocks, targetId);
	if (!d || !t || d.siblings !== t.siblings) return false;
	return placement === 'before' ? t.index === d.index + 1 || t.index === d.index : t.index === d.index - 1 || t.index === d.index;
}

/** A copy of the top level in which a change of the blocks with these ids can be made (the others are shared). */
export function copyTopLevelForBlocks(blocks: EditorBlock[], ids: string[]): EditorBlock[] {
	const touched: number[] = [];
	for (const id of ids) {
		const loc = findBlockLocation(blocks, id);
		if (loc) touched.push(loc.topLevelIndex);
	}
	return copyTopLevelForEdit(blocks, touched);
}

/**
 * Whether the note's text can hold a block nested under the target: what is written indented under
 * a paragraph reads back as a paragraph of its own, so such a drop is not offered (it would show a
 * nesting the saved note does not keep).
 */
export function markdownHoldsNest(blocks: EditorBlock[], targetId: string, placement: TreeDropPlacement): boolean {
	return placement !== 'nest' || findBlockLocation(blocks, targetId)?.block.type !== 'paragraph';
}

export function canBlockTreeDrop(blocks: EditorBlock[], draggedId: string, targetId: string, placement: TreeDropPlacement): boolean {
	if (isIdentityTreeDrop(blocks, draggedId, targetId, placement) || !markdownHoldsNest(blocks, targetId, placement)) return false;
	return applyBlockTreeDrop(copyTopLevelForBlocks(blocks, [draggedId, targetId]), draggedId, targetId, placement);
}

export function writeTreeKeepingUntouched(source: string, doc: EditorDocument, next: EditorBlock[]): string {
	return writeTopLevelKeepingUntouched(source, doc.blocks, next);
}

export function blockTreeDropTransaction(source: string, doc: EditorDocument, draggedId: string, targetId: string, placement: TreeDropPlacement): BuiltTransaction {
	if (isIdentityTreeDrop(doc.blocks, draggedId, targetId, placement)) return fail('Block tree drop made no source changes.', 'no-change');
	const next = copyTopLevelForBlocks(doc.blocks, [draggedId, targetId]);
	if (!applyBlockTreeDrop(next, draggedId, targetId, placement)) return fail('Block tree drop failed.');
	const dragged = findBlockLocation(doc.blocks, draggedId)!.block;
	const at = Math.max(0, Math.min(source.length, dragged.sourceRange.start));
	const id = `block-tree-drop:${draggedId}`;
	if (placement === 'nest' || placement === 'outdent') {
		const text = writeTreeKeepingUntouched(source, doc, next);
		if (text === source) return fail('Block tree drop made no source changes.', 'no-change');
		// A nest the Markdown cannot hold (a line indented under a paragraph reads as a paragraph of its own)
		// would not be what the note says when read again: refused, the block stays where it is.
		if (treeShape(parseMarkdownDocument(text, doc.fileName ?? null).blocks) !== treeShape(next)) return fail('Block tree drop made no source changes.', 'no-change');
		const rowStart = movedRowStart(doc, next, draggedId, text);
		return { ok: true, transaction: { id, operations: [replaceSlice(0, source.length, text)], selection: caret(Math.min(at, text.length)) }, ...(rowStart === undefined ? {} : { rowStart }) };
	}
	const ops = buildStructuralReplaceOps(source, doc.blocks, next);
	if (ops.length) return { ok: true, transaction: { id, operations: ops, selection: caret(at) } };
	const from = doc.blocks.findIndex((b) => b.id === draggedId);
	const to = next.findIndex((b) => b.id === draggedId);
	const sameSet = from >= 0 && to >= 0 && from !== to && next.length === doc.blocks.length;
	if (!sameSet) return fail('Block tree drop made no source changes.', 'no-change');
	const first = doc.blocks[0];
	const last = doc.blocks[doc.blocks.length - 1];
	if (!isSourceAnchored(first) || !isSourceAnchored(last)) return fail('Block tree drop has no source span.');
	const { result: moved, layout } = moveBlockToIndexOneReadWithLayout(source, doc, from, to);
	if (!moved.ok) return fail(moved.error);
	const tail = source.length - last.sourceRange.end;
	const span = moved.source.slice(first.sourceRange.start, moved.source.length - tail);
	const built = { ok: true as const, transaction: { id, operations: [replaceSlice(first.sourceRange.start, last.sourceRange.end, span)], selection: caret(at) } };
	// The reorder's reading of the new text comes along, for the editor to read only what it changed.
	return layout ? { ...built, reorderLayout: layout } : built;
}

/** Tab nests a block under its previous sibling; Shift+Tab lifts it out of its parent. */
export function tabReparentBlockTransaction(source: string, doc: EditorDocument, blockId: string, shift: boolean): BuiltTransaction {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return fail('Block not found.');
	if (shift) {
		if (!loc.parent) return fail('Cannot outdent.');
		return blockTreeDropTransaction(source, doc, blockId, loc.parent.id, 'outdent');
	}
	if (loc.index === 0) return fail('Cannot nest.');
	return blockTreeDropTransaction(source, doc, blockId, loc.siblings[loc.index - 1].id, 'nest');
}
