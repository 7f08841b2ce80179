// Backspace at the start of a container body row, and in an empty container title.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { deepCloneBlock, findBlockLocation, renumberEditedChildLists } from '../tree';
import { serializeEditorBlock, serializeTopLevelBlockSpan, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { blockDisplayPlain, blockquoteDisplayPlain } from '../display-plain';
import { deleteBlockTransaction, setBlockInlines } from '../transactions/block-operations';
import { caret, fail, replaceSlice, sourceEditToTransaction, type EditorTransaction } from '../transactions/editor-transaction';
import type { FocusOutcome } from '../../editor/focus-outcome';
import { textNodes } from './list-edits';
import { findQuoteBlockPath } from './container-edits';

export type ContainerBackspaceResult =
	| { ok: true; transaction: EditorTransaction; focus: FocusOutcome; dirtyTopLevelIndex: number }
	| { ok: false; error: string };

function joined(prev: string, cur: string): { text: string; at: number } {
	const l = prev.replace(/[ \t]+$/, '');
	const r = cur.replace(/^[ \t]+/, '');
	const space = l !== '' && r !== '' ? ' ' : '';
	return { text: l + space + r, at: l.length + space.length };
}

function rewrite(source: string, top: EditorBlock, index: number, copy: EditorBlock, focus: FocusOutcome): ContainerBackspaceResult {
	// A row taken from between two lists joins them: numbered as one list, as every reader reads it.
	renumberEditedChildLists(copy, top);
	const { start, end } = top.sourceRange;
	const written = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(copy, source));
	return { ok: true, transaction: { id: `container-backspace:${top.id}`, operations: [replaceSlice(start, end, written)], selection: caret(start) }, focus, dirtyTopLevelIndex: index };
}

export function buildContainerChildBackspaceCommand(source: string, doc: EditorDocument, blockId: string, plainText: string): ContainerBackspaceResult {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return fail('Block not found.');
	const top = doc.blocks[loc.topLevelIndex];
	if (!isSourceAnchored(top)) return fail('Block is not editable.');
	const copy = deepCloneBlock(top);
	const at = (id: string, n: number): FocusOutcome => ({ mode: 'blockId', blockId: id, plain: { start: n, end: n } });
	if (loc.block.type === 'paragraph' && (top.type === 'callout' || top.type === 'toggle') && loc.parent?.id === top.id) {
		const kids = copy.children!;
		const i = loc.index;
		if (plainText.trim() === '') {
			kids.splice(i, 1);
			if (kids.length === 0) delete copy.children;
			const prev = kids[i - 1];
			return rewrite(source, top, loc.topLevelIndex, copy, prev ? at(prev.id, blockDisplayPlain(prev).length) : at(top.id, String(top.data.title ?? '').length));
		}
		const prev = kids[i - 1];
		if (!prev) return fail('No previous block to join.');
		if (prev.type !== 'paragraph') return fail('Join target is not a paragraph.');
		const j = joined(blockDisplayPlain(prev), plainText);
		setBlockInlines(prev, textNodes(j.text));
		kids.splice(i, 1);
		return rewrite(source, top, loc.topLevelIndex, copy, at(prev.id, j.at));
	}
	if (loc.block.type === 'blockquote') {
		const quote = top.type === 'blockquote' ? copy : (copy.children ?? []).find((c) => c.type === 'blockquote' && findQuoteBlockPath(c, blockId) !== null);
		if (!quote) return fail('Not a container child Backspace.');
		const path = findQuoteBlockPath(quote, blockId);
		if (!path) return fail('Not a container child Backspace.');
		if (path.length === 0) return fail('Blockquote root Backspace not handled here.');
		let parent = quote;
		for (const k of path.slice(0, -1)) parent = parent.children![k];
		const i = path[path.length - 1];
		const row = parent.children![i];
		const prev = i > 0 ? parent.children![i - 1] : null;
		const pred = prev ?? parent;
		if (!pred) return fail('No previous blockquote row.');
		const kids = row.children ?? [];
		if (plainText.trim() === '') {
			parent.children!.splice(i, 1, ...kids);
			if (parent.children!.length === 0) delete parent.children;
			return rewrite(source, top, loc.topLevelIndex, copy, at(pred.id, blockquoteDisplayPlain(pred, source).length));
		}
		const j = joined(blockquoteDisplayPlain(pred, source), plainText);
		pred.inlines = textNodes(j.text);
		if (prev) {
			parent.children!.splice(i, 1);
			if (kids.length) prev.children = [...(prev.children ?? []), ...kids];
		} else parent.children!.splice(i, 1, ...kids);
		if (parent.children!.length === 0) delete parent.children;
		return rewrite(source, top, loc.topLevelIndex, copy, at(pred.id, j.at));
	}
	return fail('Not a container child Backspace.');
}

export function buildContainerTitleBackspace(kind: string, source: string, doc: EditorDocument, blockIndex: number): ContainerBackspaceResult {
	if (kind !== 'callout' && kind !== 'toggle') return fail(`${kind} has no title.`);
	const b = doc.blocks[blockIndex];
	if (!b || b.type !== kind) return fail(`Expected ${kind} block.`);
	if (!isSourceAnchored(b)) return fail(`Cannot edit synthetic ${kind}.`);
	const prev = doc.blocks[blockIndex - 1];
	const focus: FocusOutcome = prev
		? { mode: 'blockId', blockId: prev.id, plain: { start: blockDisplayPlain(prev, source).length, end: blockDisplayPlain(prev, source).length } }
		: { mode: 'sourceOffset', offset: b.sourceRange.start };
	const rows = b.children ?? [];
	if (rows.length === 0) {
		const r = deleteBlockTransaction(source, doc, blockIndex);
		if (!r.ok) return r;
		return { ok: true, transaction: sourceEditToTransaction(`container-title-backspace:${b.id}`, source, r), focus, dirtyTopLevelIndex: blockIndex };
	}
	const { start, end } = b.sourceRange;
	const text = serializeTopLevelBlockSpan(rows, 0, rows.length, source);
	const written = normalizeBlockSliceReplacement(source, start, end, text);
	return { ok: true, transaction: { id: `container-title-backspace:${b.id}`, operations: [replaceSlice(start, end, written)], selection: caret(start) }, focus, dirtyTopLevelIndex: blockIndex };
}
