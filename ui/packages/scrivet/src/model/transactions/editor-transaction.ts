// A transaction: slice replacements on the source plus the selection to set afterwards.
import type { EditorBlock, EditorDocument, SourceRange, SourceSelection } from '../types';
import { clampSourceSelection, isSourceAnchored } from '../types';
import { findBlockLocation, listRegionBounds, type BlockLocation } from '../tree';
import type { FocusOutcome } from '../../editor/focus-outcome';
import { commonPrefixLength, commonSuffixLength } from '../text-compare';
import type { ReorderLayout } from '../../reparse/region';

export interface ReplaceSliceOperation {
	type: 'replaceSlice';
	range: { start: number; end: number };
	text: string;
}

export type EditorOperation = ReplaceSliceOperation;

export interface EditorTransaction {
	id: string;
	operations: EditorOperation[];
	selection: SourceSelection;
}

export type SourceEditResult =
	| { ok: true; source: string; selection: SourceSelection; focusAfter?: FocusOutcome; splice?: SourceSplice }
	| { ok: false; error: string };

/** The one replacement that made a source edit's text, when the builder knows it. */
export interface SourceSplice {
	start: number;
	end: number;
	text: string;
}

export type BuiltTransaction =
	| {
			ok: true;
			transaction: EditorTransaction;
			focus?: FocusOutcome;
			dirtyTopLevelIndices?: number[];
			reorderLayout?: ReorderLayout;
			/** Where a row that moved in the tree starts in the new text (its old id may name another block once read). */
			rowStart?: number;
	  }
	| { ok: false; error: string; reason?: 'no-change' };

export function fail(error: string, reason?: 'no-change'): { ok: false; error: string; reason?: 'no-change' } {
	return reason ? { ok: false, error, reason } : { ok: false, error };
}

export function caret(offset: number): SourceSelection {
	return { anchor: offset, focus: offset };
}

export function replaceSlice(start: number, end: number, text: string): ReplaceSliceOperation {
	return { type: 'replaceSlice', range: { start, end }, text };
}

/** Applies the operations in order, each to the text the previous one produced. Throws on an unknown operation. */
export function applyEditorTransaction(source: string, tx: EditorTransaction): { source: string; selection: SourceSelection } {
	let text = source;
	for (const op of tx.operations) {
		if ((op as { type: string }).type !== 'replaceSlice') throw new Error(`Unknown editor operation: ${(op as { type: string }).type}`);
		const start = Math.max(0, Math.min(text.length, op.range.start));
		const end = Math.max(start, Math.min(text.length, op.range.end));
		text = text.slice(0, start) + op.text + text.slice(end);
	}
	return { source: text, selection: clampSourceSelection(tx.selection, text.length) };
}

/** A source edit as a transaction replacing the whole text (for builders that produce a new source). */
export function sourceEditToTransaction(id: string, oldSource: string, edit: Extract<SourceEditResult, { ok: true }>): EditorTransaction {
	// A builder that knows its replacement spares comparing the two whole texts.
	if (edit.splice) return { id, operations: [replaceSlice(edit.splice.start, edit.splice.end, edit.splice.text)], selection: edit.selection };
	const a = oldSource;
	const b = edit.source;
	const p = commonPrefixLength(a, b);
	const q = commonSuffixLength(a, b, Math.min(a.length, b.length) - p);
	return { id, operations: [replaceSlice(p, a.length - q, b.slice(p, b.length - q))], selection: edit.selection };
}

export interface BlockSourceOwner {
	target: BlockLocation;
	root: EditorBlock;
	kind: 'listRegion' | 'columns' | 'block';
	startIndex: number;
	endIndex: number;
	range: SourceRange;
}

export function resolveBlockSourceOwner(doc: EditorDocument, blockId: string): BlockSourceOwner | null {
	const target = findBlockLocation(doc.blocks, blockId);
	if (!target) return null;
	const root = doc.blocks[target.topLevelIndex];
	const kind = root.type === 'listItem' ? 'listRegion' : root.type === 'columns' ? 'columns' : 'block';
	const span = kind === 'listRegion' ? listRegionBounds(doc.blocks, target.topLevelIndex) : { start: target.topLevelIndex, end: target.topLevelIndex + 1 };
	const first = doc.blocks[span.start].sourceRange;
	const last = doc.blocks[span.end - 1].sourceRange;
	const range: SourceRange = {
		start: first.start,
		end: last.end,
		startLine: first.startLine,
		endLine: last.endLine,
		synthetic: first.synthetic || last.synthetic ? true : undefined
	};
	if (range.synthetic === undefined) delete range.synthetic;
	return { target, root, kind, startIndex: span.start, endIndex: span.end, range };
}

export interface TopLevelSegment {
	anchor: string;
	start: number;
	end: number;
	blocks: EditorBlock[];
	list: boolean;
}

/**
 * The ids of the top-level list items in [from, to) that begin a list of their own in the text: the
 * item before them is a list item too, but blank lines lie between the two; each with the range of that gap.
 */
export function separateListStarts(blocks: EditorBlock[], from = 0, to = blocks.length): Map<string, { start: number; end: number }> {
	const out = new Map<string, { start: number; end: number }>();
	for (let i = Math.max(from, 1); i < to; i++) {
		const a = blocks[i - 1];
		const b = blocks[i];
		if (a.type !== 'listItem' || b.type !== 'listItem' || !isSourceAnchored(a) || !isSourceAnchored(b)) continue;
		if (a.sourceRange.end < b.sourceRange.start) out.set(b.id, { start: a.sourceRange.end, end: b.sourceRange.start });
	}
	return out;
}

/**
 * Each run of list items is one segment, cut before an item of `listStarts`; every other block is a
 * segment of its own.
 */
export function topLevelSegments(blocks: EditorBlock[], from = 0, to = blocks.length, listStarts?: ReadonlyMap<string, unknown>): TopLevelSegment[] {
	const out: TopLevelSegment[] = [];
	let i = from;
	while (i < to) {
		if (blocks[i].type === 'listItem') {
			let j = i + 1;
			while (j < to && blocks[j].type === 'listItem' && !listStarts?.has(blocks[j].id)) j++;
			out.push({ anchor: blocks[i].id, start: i, end: j, blocks: blocks.slice(i, j), list: true });
			i = j;
		} else {
			out.push({ anchor: blocks[i].id, start: i, end: i + 1, blocks: [blocks[i]], list: false });
			i++;
		}
	}
	return out;
}
