// Enter: dispatched by where the block lives, then by its kind; each case is one transaction with a focus outcome.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { deepCloneBlock, findBlockLocation, normalizeListOrdinalsForest } from '../tree';
import { freshBlockId } from '../ids';
import { blockDisplayPlain, blockquoteDisplayPlain, listItemDisplayPlain } from '../display-plain';
import { inlineNodesToPlainText } from '../../inline/plain';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { splitInlineNodesAtPlainOffset } from '../inline/inline-edits';
import {
	insertEmptyParagraphRelative,
	newEmptyParagraph,
	setBlockInlines,
	splitBlockAtPlainOffset
} from '../transactions/block-operations';
import { focusedBlockTreeTransaction } from '../transactions/structural-transaction';
import { caret, fail, replaceSlice, sourceEditToTransaction, type EditorTransaction, type SourceEditResult } from '../transactions/editor-transaction';
import type { FocusOutcome } from '../../editor/focus-outcome';
import { containerExitTransaction } from './container-edits';
import { demoteItemToParagraph, listRegionStructMutation, setListItemBodyPlain, textNodes } from './list-edits';

export type EnterResult =
	| { ok: true; transaction: EditorTransaction; focus: FocusOutcome; dirtyTopLevelIndex: number }
	| { ok: false; error: string };

export function resolveEnterPlainSnapshot(block: EditorBlock, plainText: string, plainOffset: number, kind = block.type): { text: string; offset: number } {
	const display = kind === 'paragraph' || kind === 'heading' ? blockDisplayPlain(block) : plainText;
	if (plainOffset >= plainText.length || plainOffset >= display.length) return { text: display, offset: display.length };
	const clamp = (t: string) => Math.max(0, Math.min(t.length, plainOffset));
	if (block.inlines && block.inlines.length && plainText !== display) return { text: display, offset: clamp(display) };
	return { text: plainText, offset: clamp(plainText) };
}

function newRow(type: 'paragraph' | 'blockquote' | 'listItem', like: EditorBlock, text: string, data?: unknown): EditorBlock {
	const line = like.sourceRange.startLine;
	const base = type === 'paragraph' ? newEmptyParagraph(line) : {
		type,
		id: freshBlockId(),
		sourceRange: { start: -1, end: -1, startLine: line, endLine: line, synthetic: true as const },
		data: data ?? {}
	};
	base.inlines = textNodes(text);
	if (type === 'paragraph') setBlockInlines(base, base.inlines);
	return base;
}

function newItemLike(item: EditorBlock, text: string): EditorBlock {
	const data = { ...item.data };
	if (data.task) data.task = 'todo';
	delete data.taskMarkerChar;
	// The new item goes on the list of the items before it; a list start stays with the item read as one.
	delete data.startsList;
	return newRow('listItem', item, text, data);
}

type RowFocus = { rowId: string; newId: string | null; sameParent: boolean };

/** List Enter on the item's sibling list (a copy); returns where the caret goes. */
export function listEnterAtPlain(siblings: EditorBlock[], index: number, text: string, offset: number): RowFocus {
	const item = siblings[index];
	if (text.trim() === '') {
		siblings[index] = demoteItemToParagraph(item);
		return { rowId: item.id, newId: null, sameParent: true };
	}
	if (offset <= 0) {
		const n = newItemLike(item, '');
		siblings.splice(index, 0, n);
		return { rowId: item.id, newId: n.id, sameParent: true };
	}
	if (offset >= text.length) {
		const n = newItemLike(item, '');
		siblings.splice(index + 1, 0, n);
		return { rowId: item.id, newId: n.id, sameParent: true };
	}
	setListItemBodyPlain(item, text.slice(0, offset));
	const n = newItemLike(item, text.slice(offset));
	siblings.splice(index + 1, 0, n);
	return { rowId: item.id, newId: n.id, sameParent: true };
}

function isEmptyQuoteRow(b: EditorBlock | undefined, source?: string): boolean {
	return !!b && b.type === 'blockquote' && blockquoteDisplayPlain(b, source) === '';
}

/** Quote Enter on a copy of a quote; `exit` means the quote is written again followed by a new paragraph. */
export function quoteEnterAtPlain(root: EditorBlock, rowId: string, text: string, offset: number, source?: string): (RowFocus & { exit: boolean }) | null {
	const loc = rowId === root.id ? null : findBlockLocation(root.children ?? [], rowId);
	const row = loc ? loc.block : root;
	if (rowId !== root.id && !loc) return null;
	const parent = loc ? (loc.parent ?? root) : null;
	const kids = () => (root.children ??= []);
	const empty = () => newRow('blockquote', row, '');
	if (text.length === 0) {
		let exit = false;
		if (!loc) exit = isEmptyQuoteRow(kids()[kids().length - 1], source);
		else if (loc.index > 0) exit = isEmptyQuoteRow(loc.siblings[loc.index - 1], source);
		else exit = parent !== null && blockquoteDisplayPlain(parent, source) === '';
		if (exit) {
			if (!loc) {
				setBlockquoteText(root, '');
				while (root.children?.length && isEmptyQuoteRow(root.children[root.children.length - 1], source)) root.children.pop();
				if (root.children?.length === 0) delete root.children;
			} else {
				loc.siblings.splice(loc.index, 1);
				if (loc.siblings.length === 0 && parent) delete parent.children;
			}
			return { rowId, newId: null, sameParent: false, exit: true };
		}
		const n = empty();
		if (!loc) kids().push(n);
		else loc.siblings.splice(loc.index + 1, 0, n);
		return { rowId, newId: n.id, sameParent: !!loc, exit: false };
	}
	if (offset <= 0) {
		const n = empty();
		if (!loc) kids().unshift(n);
		else loc.siblings.splice(loc.index, 0, n);
		return { rowId, newId: n.id, sameParent: !!loc, exit: false };
	}
	if (offset >= text.length) {
		const n = empty();
		if (!loc) kids().push(n);
		else loc.siblings.splice(loc.index + 1, 0, n);
		return { rowId, newId: n.id, sameParent: !!loc, exit: false };
	}
	setBlockquoteText(row, text.slice(0, offset));
	const n = newRow('blockquote', row, text.slice(offset));
	if (!loc) kids().unshift(n);
	else loc.siblings.splice(loc.index + 1, 0, n);
	return { rowId, newId: n.id, sameParent: !!loc, exit: false };
}

function setBlockquoteText(row: EditorBlock, text: string): void {
	row.inlines = textNodes(text);
}

/** Enter in a body row of a callout or toggle (a copy); `exit` leaves the container. */
export function containerChildEnterAtPlain(container: EditorBlock, rowId: string, text: string, offset: number, source?: string): (RowFocus & { exit: boolean; byId?: boolean }) | null {
	const loc = findBlockLocation(container.children ?? [], rowId);
	if (!loc) return null;
	const row = loc.block;
	if (row.type === 'paragraph') {
		const list = loc.siblings;
		if (text.trim() === '') {
			const prev = list[loc.index - 1];
			if (prev && prev.type === 'paragraph' && blockDisplayPlain(prev).trim() === '') {
				// Leaving takes both empty lines along: none stays behind in the container.
				list.splice(loc.index - 1, 2);
				return { rowId, newId: null, sameParent: false, exit: true };
			}
			const n = newRow('paragraph', row, '');
			list.splice(loc.index + 1, 0, n);
			return { rowId, newId: n.id, sameParent: true, exit: false };
		}
		if (offset <= 0 || offset >= text.length) {
			const n = newRow('paragraph', row, '');
			list.splice(offset <= 0 ? loc.index : loc.index + 1, 0, n);
			return { rowId, newId: n.id, sameParent: true, exit: false };
		}
		setBlockInlines(row, textNodes(text.slice(0, offset)));
		const n = newRow('paragraph', row, text.slice(offset));
		list.splice(loc.index + 1, 0, n);
		return { rowId, newId: n.id, sameParent: true, exit: false };
	}
	if (row.type === 'listItem') {
		const r = listEnterAtPlain(loc.siblings, loc.index, text, offset);
		normalizeListOrdinalsForest(container.children ?? []);
		return { ...r, exit: false };
	}
	if (row.type === 'blockquote') {
		// The quote directly inside the container that holds the row.
		const top = findBlockLocation(container.children ?? [], rowId);
		let quoteIndex = top ? top.path[0] : -1;
		const quote = (container.children ?? [])[quoteIndex];
		if (!quote || quote.type !== 'blockquote') return null;
		const r = quoteEnterAtPlain(quote, rowId, text, offset, source);
		if (!r) return null;
		if (r.exit) {
			const n = newRow('paragraph', quote, '');
			container.children![quoteIndex] = n;
			quoteIndex = -1;
			return { rowId, newId: n.id, sameParent: false, exit: false, byId: true };
		}
		return { ...r, exit: false, byId: true };
	}
	return null;
}

function focusFor(r: RowFocus, tree: EditorBlock[]): FocusOutcome {
	if (r.newId === null) return { mode: 'blockId', blockId: r.rowId, plain: { start: 0, end: 0 } };
	const a = findBlockLocation(tree, r.rowId);
	const n = findBlockLocation(tree, r.newId);
	if (a && n && a.siblings === n.siblings) return { mode: 'siblingOffset', anchorBlockId: r.rowId, offset: n.index - a.index, plain: { start: 0, end: 0 } };
	return { mode: 'blockId', blockId: r.newId, plain: { start: 0, end: 0 } };
}

function editToEnter(id: string, source: string, edit: SourceEditResult, focus: FocusOutcome, index: number): EnterResult {
	if (!edit.ok) return edit;
	return { ok: true, transaction: sourceEditToTransaction(id, source, edit), focus, dirtyTopLevelIndex: index };
}

export function buildEnterCommand(source: string, doc: EditorDocument, blockId: string, plainOffset: number, plainText: string): EnterResult {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return fail('Block not found.');
	const top = doc.blocks[loc.topLevelIndex];
	const block = loc.block;
	const snap = resolveEnterPlainSnapshot(block, plainText, plainOffset);
	const tx = `enter:${blockId}`;

	if (top.type === 'columns' && loc.parent) return nestedEnter(source, doc, loc.topLevelIndex, blockId, snap.text, snap.offset);

	if ((top.type === 'callout' || top.type === 'toggle') && loc.parent) {
		if (!['paragraph', 'listItem', 'blockquote'].includes(block.type)) return fail(`Enter not supported for this ${block.type} child type.`);
		const copy = deepCloneBlock(top);
		const r = containerChildEnterAtPlain(copy, blockId, snap.text, snap.offset, source);
		if (!r) return fail('Enter not supported for this block type.');
		if (r.exit) {
			const built = containerExitTransaction(top.type, source, doc, loc.topLevelIndex, copy);
			if (!built.ok) return built;
			return { ok: true, transaction: built.transaction, focus: built.focus!, dirtyTopLevelIndex: loc.topLevelIndex };
		}
		if (!isSourceAnchored(top)) return fail('Block is not editable.');
		const { start, end } = top.sourceRange;
		const written = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(copy, source));
		const focus = r.byId && r.newId
			? ({ mode: 'blockId', blockId: r.newId, plain: { start: 0, end: 0 } } as FocusOutcome)
			: focusFor(r, copy.children ?? []);
		return { ok: true, transaction: { id: tx, operations: [replaceSlice(start, end, written)], selection: caret(start) }, focus, dirtyTopLevelIndex: loc.topLevelIndex };
	}

	if ((block.type === 'paragraph' || block.type === 'heading') && !loc.parent) {
		const i = loc.topLevelIndex;
		const next = { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain: { start: 0, end: 0 } } as FocusOutcome;
		if (block.type === 'paragraph' && snap.text.trim() === '') return editToEnter(tx, source, insertEmptyParagraphRelative(source, doc, i, 'after'), next, i);
		if (snap.offset <= 0) return editToEnter(tx, source, insertEmptyParagraphRelative(source, doc, i, 'before'), { mode: 'blockId', blockId, plain: { start: 0, end: 0 } }, i);
		if (snap.offset >= snap.text.length) return editToEnter(tx, source, insertEmptyParagraphRelative(source, doc, i, 'after'), next, i);
		return editToEnter(tx, source, splitBlockAtPlainOffset(source, doc, i, snap.offset, snap.text), next, i);
	}
	if (block.type === 'paragraph') return fail('Nested paragraph enter not supported.');

	if (block.type === 'listItem') {
		let rf = null as RowFocus | null;
		let tree: EditorBlock[] = [];
		const built = listRegionStructMutation(source, doc, blockId, (next) => {
			const l = findBlockLocation(next, blockId);
			if (!l) return null;
			rf = listEnterAtPlain(l.siblings, l.index, snap.text, snap.offset);
			if (l.parent && l.siblings.length === 0) delete l.parent.children;
			tree = next;
			return next;
		}, 'enter', blockId);
		if (!built.ok) return fail(built.error);
		return { ok: true, transaction: built.transaction, focus: focusFor(rf!, tree), dirtyTopLevelIndex: loc.topLevelIndex };
	}

	if (block.type === 'blockquote' && top.type === 'blockquote') {
		if (!isSourceAnchored(top)) return fail('Block is not editable.');
		const copy = deepCloneBlock(top);
		const r = quoteEnterAtPlain(copy, blockId, snap.text, snap.offset, source);
		if (!r) return fail('Enter not supported for this block type.');
		if (r.exit) {
			const built = containerExitTransaction('blockquote', source, doc, loc.topLevelIndex, copy);
			if (!built.ok) return built;
			return { ok: true, transaction: built.transaction, focus: built.focus!, dirtyTopLevelIndex: loc.topLevelIndex };
		}
		const { start, end } = top.sourceRange;
		const written = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(copy, source));
		return { ok: true, transaction: { id: tx, operations: [replaceSlice(start, end, written)], selection: caret(start) }, focus: focusFor(r, [copy]), dirtyTopLevelIndex: loc.topLevelIndex };
	}
	return fail('Enter not supported for this block type.');
}

/** Enter inside a column layout: a tree transaction on the layout's copy. */
function nestedEnter(source: string, doc: EditorDocument, topIndex: number, blockId: string, text: string, offset: number): EnterResult {
	let after: FocusOutcome | null = null;
	const built = focusedBlockTreeTransaction(source, doc, blockId, 'enter-nested', (_tree, t) => {
		const b = t.block;
		const parent = t.parent;
		if (parent && (parent.type === 'callout' || parent.type === 'toggle')) {
			const r = containerChildEnterAtPlain(parent, blockId, text, offset, source);
			if (!r) return null;
			if (r.exit) {
				const holder = findBlockLocation(_tree, parent.id)!;
				const n = newEmptyParagraph(parent.sourceRange.startLine);
				holder.siblings.splice(holder.index + 1, 0, n);
				after = { mode: 'siblingOffset', anchorBlockId: parent.id, offset: 1, plain: { start: 0, end: 0 } };
				return after;
			}
			after = focusFor(r, parent.children ?? []);
			return after;
		}
		if (b.type === 'listItem') {
			const r = listEnterAtPlain(t.siblings, t.index, text, offset);
			after = focusFor(r, t.siblings);
			return after;
		}
		if (b.type === 'blockquote') {
			const r = quoteEnterAtPlain(b, blockId, text, offset, source);
			if (!r) return null;
			if (r.exit) {
				t.siblings.splice(t.index + 1, 0, newEmptyParagraph(b.sourceRange.startLine));
				after = { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain: { start: 0, end: 0 } };
				return after;
			}
			after = focusFor(r, [b]);
			return after;
		}
		if (b.type === 'paragraph' || b.type === 'heading') {
			const nodes = b.inlines && inlineNodesToPlainText(b.inlines) === text ? b.inlines : textNodes(text);
			const at = Math.max(0, Math.min(text.length, offset));
			const blank = b.type === 'paragraph' && text.trim() === '';
			if (blank || at >= text.length) {
				t.siblings.splice(t.index + 1, 0, newEmptyParagraph(b.sourceRange.startLine));
				after = { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain: { start: 0, end: 0 } };
				return after;
			}
			if (at === 0) {
				t.siblings.splice(t.index, 0, newEmptyParagraph(b.sourceRange.startLine));
				after = { mode: 'blockId', blockId, plain: { start: 0, end: 0 } };
				return after;
			}
			const { left, right } = splitInlineNodesAtPlainOffset(nodes, at);
			setBlockInlines(b, left);
			const n = newEmptyParagraph(b.sourceRange.startLine);
			setBlockInlines(n, right);
			t.siblings.splice(t.index + 1, 0, n);
			after = { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain: { start: 0, end: 0 } };
			return after;
		}
		return null;
	});
	if (!built.ok) return fail(built.error);
	return { ok: true, transaction: built.transaction, focus: built.focus ?? after!, dirtyTopLevelIndex: topIndex };
}

export { listItemDisplayPlain };
