// List rows: the region transaction that rewrites a whole run of items, and the row operations on a copy of the tree.
import type { EditorBlock, EditorDocument, InlineNode } from '../types';
import { isSourceAnchored, syntheticInlineRange } from '../types';
import { copyTopLevelForEdit, findBlockLocation, listRegionBounds, normalizeListOrdinalsForest, sourceRangeForBlockSpan } from '../tree';
import { canNestUnder } from '../nesting';
import { emptyParagraphData } from '../empty';
import { serializeTopLevelBlockSpan, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { taskCheckboxFromMarker, type TaskState } from '../../block-specs/list-item/syntax';
import { listItemDisplayPlain } from '../display-plain';
import { caret, fail, replaceSlice, separateListStarts, type BuiltTransaction } from '../transactions/editor-transaction';
import { movedRowStart } from './moved-row';

export type TopLevelMutation = (topLevel: EditorBlock[]) => EditorBlock[] | null | undefined;

export function textNodes(text: string): InlineNode[] {
	return text === '' ? [] : [{ type: 'text', text, sourceRange: syntheticInlineRange() }];
}

export function setListItemBodyPlain(item: EditorBlock, text: string): void {
	item.inlines = textNodes(text);
}

/** The span written back; a list that began apart from the one before it keeps the blank lines between them. */
function writeSpanKeepingListGaps(blocks: EditorBlock[], start: number, end: number, source: string, gaps: Map<string, { start: number; end: number }>): string {
	let out = '';
	let from = start;
	for (let k = start + 1; k <= end; k++) {
		const gap = k < end ? gaps.get(blocks[k].id) : undefined;
		if (k < end && !gap) continue;
		out += serializeTopLevelBlockSpan(blocks, from, k, source);
		if (gap) out += '\n' + source.slice(gap.start, gap.end);
		from = k;
	}
	return out;
}

/** Rewrites the run of top-level items that holds the row (or the row's top-level block) after a mutation of a copy. */
export function listRegionStructMutation(
	source: string,
	doc: EditorDocument,
	rowId: string,
	mutation: TopLevelMutation,
	txId: string,
	caretRowId: string
): BuiltTransaction {
	const loc = findBlockLocation(doc.blocks, rowId);
	if (!loc) return fail('Block not found.');
	const span = listRegionBounds(doc.blocks, loc.topLevelIndex);
	const end0 = span.start === span.end ? span.start + 1 : span.end;
	const region: number[] = [];
	for (let i = span.start; i < end0; i++) region.push(i);
	// The mutation works inside the region: only it (and runs the renumbering may change) is copied.
	const next = mutation(copyTopLevelForEdit(doc.blocks, region));
	if (!next) return fail('List edit failed.');
	normalizeListOrdinalsForest(next);
	const range = sourceRangeForBlockSpan(doc.blocks, span.start, end0);
	if (!range) return fail('List region has no source range.');
	const newEnd = Math.max(span.start, Math.min(next.length, end0 + (next.length - doc.blocks.length)));
	const text = writeSpanKeepingListGaps(next, span.start, newEnd, source, separateListStarts(doc.blocks, span.start, end0));
	const written = normalizeBlockSliceReplacement(source, range.start, range.end, text);
	if (source.slice(range.start, range.end) === written) return fail('List edit made no source changes.', 'no-change');
	const row = findBlockLocation(next, caretRowId)?.block;
	const at = row && isSourceAnchored(row) ? row.sourceRange.start : range.start;
	const dirty: number[] = [];
	for (let i = span.start; i < end0; i++) dirty.push(i);
	const rowStart = movedRowStart(doc, next, caretRowId, source.slice(0, range.start) + written + source.slice(range.end));
	return {
		ok: true,
		transaction: { id: `${txId}:${rowId}`, operations: [replaceSlice(range.start, range.end, written)], selection: caret(at) },
		dirtyTopLevelIndices: dirty,
		...(rowStart === undefined ? {} : { rowStart })
	};
}

function itemLoc(top: EditorBlock[], id: string) {
	const loc = findBlockLocation(top, id);
	return loc && loc.block.type === 'listItem' ? loc : null;
}

function setChildren(parent: EditorBlock | null, list: EditorBlock[]): void {
	if (parent) {
		if (list.length) parent.children = list;
		else delete parent.children;
	}
}

export function listIndentItem(top: EditorBlock[], itemId: string): EditorBlock[] | null {
	const loc = itemLoc(top, itemId);
	if (!loc || loc.index === 0) return null;
	const prev = loc.siblings[loc.index - 1];
	if (prev.type !== 'listItem') return null;
	loc.siblings.splice(loc.index, 1);
	prev.children = [...(prev.children ?? []), loc.block];
	normalizeListOrdinalsForest(top);
	return top;
}

export function listOutdentItem(top: EditorBlock[], itemId: string): EditorBlock[] | null {
	const loc = itemLoc(top, itemId);
	if (!loc || !loc.parent) return null;
	const parentLoc = findBlockLocation(top, loc.parent.id);
	if (!parentLoc || !canNestUnder(parentLoc.parent ? parentLoc.parent.type : null, 'listItem')) return null;
	loc.siblings.splice(loc.index, 1);
	setChildren(loc.parent, loc.siblings);
	parentLoc.siblings.splice(parentLoc.index + 1, 0, loc.block);
	normalizeListOrdinalsForest(top);
	return top;
}

const STATE_MARKER: Record<Exclude<TaskState, 'other'>, string> = { todo: ' ', done: 'x', in_progress: '/', deferred: '>' };

export function listSetTaskState(top: EditorBlock[], itemId: string, state: TaskState, customMarker?: string): EditorBlock[] | null {
	const loc = itemLoc(top, itemId);
	if (!loc || !loc.block.data.task) return null;
	const data = { ...loc.block.data, task: state };
	if (state === 'other' && customMarker) data.taskMarkerChar = customMarker;
	else if (state !== 'other') delete data.taskMarkerChar;
	loc.block.data = data;
	return top;
}

export const TASK_BOX = /^\[([ xX/>])\]$/;

export function listPromoteToTaskFromBodyShortcut(top: EditorBlock[], itemId: string, text: string): EditorBlock[] | null {
	const loc = itemLoc(top, itemId);
	const m = TASK_BOX.exec(text);
	if (!loc || !m || loc.block.data.task) return null;
	loc.block.data = { ...loc.block.data, task: taskCheckboxFromMarker(m[1]) };
	setListItemBodyPlain(loc.block, '');
	return top;
}

export function listMergeWithPrevious(top: EditorBlock[], itemId: string, source?: string): { blocks: EditorBlock[]; prevId: string; caret: number } | null {
	const loc = itemLoc(top, itemId);
	if (!loc || loc.index === 0) return null;
	const prev = loc.siblings[loc.index - 1];
	if (prev.type !== 'listItem') return null;
	const prevText = listItemDisplayPlain(prev, source);
	setListItemBodyPlain(prev, prevText + listItemDisplayPlain(loc.block, source));
	if (loc.block.children?.length) prev.children = [...(prev.children ?? []), ...loc.block.children];
	loc.siblings.splice(loc.index, 1);
	setChildren(loc.parent, loc.siblings);
	normalizeListOrdinalsForest(top);
	return { blocks: top, prevId: prev.id, caret: prevText.replace(/[ \t]+$/, '').length };
}

/** An empty item ends the list there: it becomes an empty paragraph with the same id, range and children. */
export function demoteItemToParagraph(item: EditorBlock): EditorBlock {
	const p: EditorBlock = {
		type: 'paragraph',
		id: item.id,
		sourceRange: { ...item.sourceRange },
		data: emptyParagraphData(item.sourceRange.startLine),
		inlines: []
	};
	if (item.children?.length) p.children = item.children;
	return p;
}

export function listDemoteEmptyItemAt(top: EditorBlock[], itemId: string): EditorBlock[] | null {
	const loc = itemLoc(top, itemId);
	if (!loc) return null;
	if (!canNestUnder(loc.parent ? loc.parent.type : null, 'paragraph')) return null;
	loc.siblings[loc.index] = demoteItemToParagraph(loc.block);
	return top;
}
