// Enter: dispatched by where the block lives, then by its kind; each case is one transaction with a focus outcome.
import type { EditorBlock, EditorDocument, InlineNode } from '../types';
import { isSourceAnchored } from '../types';
import { deepCloneBlock, findBlockLocation, normalizeListOrdinalsForest, type BlockLocation } from '../tree';
import { parseMarkdownDocument } from '../../reader/parse-document';
import { freshBlockId } from '../ids';
import { blockDisplayPlain, blockquoteDisplayPlain, listItemDisplayPlain } from '../display-plain';
import { inlineNodesToPlainText } from '../../inline/plain';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { splitInlineNodesAtPlainOffset } from '../inline/inline-edits';
import {
	insertEmptyParagraphRelative,
	replaceBlockMarkdownSlice,
	newEmptyParagraph,
	setBlockInlines,
	splitBlockAtPlainOffset
} from '../transactions/block-operations';
import { focusedBlockTreeTransaction } from '../transactions/structural-transaction';
import { caret, fail, replaceSlice, sourceEditToTransaction, type EditorTransaction, type SourceEditResult } from '../transactions/editor-transaction';
import type { FocusOutcome } from '../../editor/focus-outcome';
import { containerExitTransaction } from './container-edits';
import { isNestedQuoteChild } from '../../block-specs/blockquote/syntax';
import { demoteItemToParagraph, listRegionStructMutation, setListItemBodyPlain, textNodes } from './list-edits';
import { markerOnlyListShortcutMarkdown, paragraphShortcutMarkdown } from './markdown-shortcuts';
import { readDocument } from '../../reparse/coordinator';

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

/**
 * Quote Enter on a copy of a quote; `exit` means the quote is written again followed by a new paragraph.
 * A new row goes where the caret was: after the row's line (for a row that opens a level, the quote
 * itself or a deeper quote, first among its own rows). An empty row leaves its level only after an
 * empty row (or, opening a level, when its last row is empty) and takes the empty rows with it.
 */
type QuoteEnter = RowFocus & { exit: boolean; focus: FocusOutcome; before?: boolean; asList?: boolean };

/** The list item a quote line typed as a list line reads as (a quote reads lists only in its body), and the marker's length. */
function listItemOfLine(text: string): { item: EditorBlock; marker: number } | null {
	const md = paragraphShortcutMarkdown(text) ?? markerOnlyListShortcutMarkdown(text);
	if (md === null || md.startsWith('#')) return null;
	const read = readDocument(md).blocks[0];
	if (!read || read.type !== 'listItem') return null;
	const body = listItemDisplayPlain(read);
	const marker = /^(?:-\s+\[[ xX/>]\]\s*|[-*+]\s*|\d+\.\s*)/.exec(text)?.[0].length ?? 0;
	const item: EditorBlock = { ...read, id: freshBlockId(), sourceRange: { start: -1, end: -1, startLine: 0, endLine: 0, synthetic: true } };
	item.inlines = textNodes(body);
	return { item, marker };
}

/**
 * Enter on a quote line (its first line, or one right under it) typed as a list line: the line becomes
 * the first item of a list in its level's body, where the quote reads lists, and the list's Enter goes on.
 */
function quoteLineAsListEnter(root: EditorBlock, row: EditorBlock, loc: BlockLocation | null, opensLevel: boolean, text: string, offset: number): QuoteEnter | null {
	const made = listItemOfLine(text);
	if (!made || row.data?.lines) return null;
	const { item, marker } = made;
	let holder: EditorBlock;
	let list: EditorBlock[];
	if (opensLevel) {
		holder = row;
		// Its text went to the list: the level keeps no line of its own.
		delete row.inlines;
		row.data = { ...row.data, lines: [] };
		list = row.children ??= [];
		list.unshift(item);
	} else {
		holder = loc!.parent ?? root;
		list = loc!.siblings;
		list.splice(loc!.index, 1, item, ...(row.children ?? []));
	}
	const body = listItemDisplayPlain(item);
	const r = listEnterAtPlain(list, list.indexOf(item), body, Math.max(0, Math.min(body.length, offset - marker)));
	normalizeListOrdinalsForest(list);
	const to = list.findIndex((b) => b.id === (r.newId ?? r.rowId));
	return { ...r, sameParent: false, exit: false, asList: true, focus: { mode: 'blockChild', parentBlockId: holder.id, childIndex: to, plain: { start: 0, end: 0 } } };
}

export function quoteEnterAtPlain(root: EditorBlock, rowId: string, text: string, offset: number, source?: string): QuoteEnter | null {
	const loc = rowId === root.id ? null : findBlockLocation(root.children ?? [], rowId);
	if (rowId !== root.id && !loc) return null;
	const row = loc ? loc.block : root;
	const parent = loc ? (loc.parent ?? root) : null;
	const opensLevel = !loc || (source !== undefined && isNestedQuoteChild(source, parent!, row));
	const asList = quoteLineAsListEnter(root, row, loc, opensLevel, text, offset);
	if (asList) return asList;
	const placeAfter = (n: EditorBlock) => {
		if (opensLevel) (row.children ??= []).unshift(n);
		else loc!.siblings.splice(loc!.index + 1, 0, n);
	};
	const at0 = { start: 0, end: 0 };
	// Row ids outlive the reparse; a new row is found from the row it follows.
	const result = (newId: string | null): QuoteEnter => ({
		rowId,
		newId,
		sameParent: !opensLevel,
		exit: false,
		focus: newId === null ? { mode: 'blockId', blockId: rowId, plain: at0 } : opensLevel ? { mode: 'blockChild', parentBlockId: rowId, childIndex: 0, plain: at0 } : { mode: 'siblingOffset', anchorBlockId: rowId, offset: 1, plain: at0 }
	});
	if (text.length === 0) {
		const kids = row.children ?? [];
		// A row that opens a level leaves it when its last row is empty too; a line without rows of its
		// own leaves when the line before it, or the row it is the first line of, is empty too.
		const lastEmpty = opensLevel && kids.length > 0 && isEmptyQuoteRow(kids[kids.length - 1], source);
		const prevEmpty = !!loc && kids.length === 0 && loc.index > 0 && isEmptyQuoteRow(loc.siblings[loc.index - 1], source);
		const underEmpty = !!loc && kids.length === 0 && loc.index === 0 && blockquoteDisplayPlain(parent!, source) === '';
		if (!lastEmpty && !prevEmpty && !underEmpty) {
			const n = newRow('blockquote', row, '');
			placeAfter(n);
			return result(n.id);
		}
		if (lastEmpty) {
			while (row.children?.length && isEmptyQuoteRow(row.children[row.children.length - 1], source)) row.children.pop();
			if (row.children?.length === 0) delete row.children;
			return leaveQuoteLevel(root, row, rowId, source);
		}
		// Leaving takes the empty line before it along: none stays behind in the quote.
		const { siblings, index } = loc!;
		siblings.splice(prevEmpty ? index - 1 : index, prevEmpty ? 2 : 1);
		if (siblings.length === 0) delete parent!.children;
		return leaveQuoteLevel(root, parent!, rowId, source);
	}
	const at = Math.max(0, Math.min(text.length, offset));
	if (at === 0) {
		// The text moves down a line with the caret at its start: an empty line goes before it, for
		// the quote's first line an empty paragraph before the quote.
		if (!loc) return { ...result(null), before: true };
		loc.siblings.splice(loc.index, 0, newRow('blockquote', row, ''));
		// By place: the line's id may go to the empty line now where it was.
		return { ...result(null), focus: { mode: 'blockChild', parentBlockId: parent!.id, childIndex: loc.index + 1, plain: at0 } };
	}
	const nodes = row.inlines && inlineNodesToPlainText(row.inlines) === text ? row.inlines : textNodes(text);
	const { left, right } = at >= text.length ? { left: nodes, right: [] } : splitInlineNodesAtPlainOffset(nodes, at);
	if (at < text.length) setBlockquoteNodes(row, left);
	const n = newRow('blockquote', row, '');
	n.inlines = right;
	placeAfter(n);
	return result(n.id);
}

/** The caret at the start of the text of a written quote's second line. */
function secondLineFocus(written: string, start: number): FocusOutcome {
	let at = written.indexOf('\n') + 1;
	// The rows of one level are apart by a line holding only the markers.
	while (/^(?:>[ \t]?)*>$/.test(written.slice(at).split('\n')[0]) && written.indexOf('\n', at) >= 0) at = written.indexOf('\n', at) + 1;
	const line = written.slice(at).split('\n')[0];
	const marker = /^(?:>[ \t]?)+/.exec(line)?.[0].length ?? 0;
	return { mode: 'sourceOffset', offset: start + at + marker, plain: { start: 0, end: 0 } };
}

/**
 * Leaves a quote level: the quote itself exits; a deeper level gets a new empty row of its parent's
 * level after it, in its place when nothing is left of it.
 */
function leaveQuoteLevel(root: EditorBlock, level: EditorBlock, rowId: string, source?: string): QuoteEnter {
	const plain = { start: 0, end: 0 };
	if (level === root) return { rowId, newId: null, sameParent: false, exit: true, focus: { mode: 'blockId', blockId: rowId, plain } };
	const at = findBlockLocation(root.children ?? [], level.id)!;
	const n = newRow('blockquote', level, '');
	if (isWhollyEmptyQuote(level, source)) {
		at.siblings[at.index] = n;
		return { rowId, newId: n.id, sameParent: false, exit: false, focus: { mode: 'blockChild', parentBlockId: (at.parent ?? root).id, childIndex: at.index, plain } };
	}
	at.siblings.splice(at.index + 1, 0, n);
	return { rowId, newId: n.id, sameParent: false, exit: false, focus: { mode: 'siblingOffset', anchorBlockId: level.id, offset: 1, plain } };
}

/** A quote without text and without rows: leaving it leaves nothing of it behind. */
export function isWhollyEmptyQuote(b: EditorBlock, source?: string): boolean {
	return !b.children?.length && blockquoteDisplayPlain(b, source) === '';
}

function setBlockquoteNodes(row: EditorBlock, nodes: InlineNode[]): void {
	row.inlines = nodes;
	// Its soft-broken lines were its text; the nodes are now.
	if (row.data?.lines) delete row.data.lines;
}

/** Whether a row's text is a closing line of the toggle it is the last row of. */
function closesToggle(parent: EditorBlock | null | undefined, index: number, count: number, text: string): boolean {
	return parent?.type === 'toggle' && index === count - 1 && /^\+{3,}$/.test(text.trim());
}

/** Enter in a body row of a callout or toggle (a copy); `exit` leaves the container. */
export function containerChildEnterAtPlain(container: EditorBlock, rowId: string, text: string, offset: number, source?: string): (RowFocus & { exit: boolean; quoteFocus?: FocusOutcome }) | null {
	const loc = findBlockLocation(container.children ?? [], rowId);
	if (!loc) return null;
	const row = loc.block;
	if (row.type === 'paragraph') {
		const list = loc.siblings;
		// A toggle's closing line typed as its last row closes it: the row goes and the caret leaves, to
		// a new line after it when the toggle lies inside the container.
		const owner = loc.parent ?? container;
		if (closesToggle(owner, loc.index, list.length, text)) {
			list.splice(loc.index, 1);
			if (owner === container) return { rowId, newId: null, sameParent: false, exit: true };
			const at = findBlockLocation(container.children ?? [], owner.id)!;
			const n = newRow('paragraph', owner, '');
			at.siblings.splice(at.index + 1, 0, n);
			return { rowId, newId: n.id, sameParent: false, exit: false, quoteFocus: { mode: 'siblingOffset', anchorBlockId: owner.id, offset: 1, plain: { start: 0, end: 0 } } };
		}
		if (text.trim() === '') {
			const prev = list[loc.index - 1];
			const prevBlank = !!prev && prev.type === 'paragraph' && blockDisplayPlain(prev).trim() === '';
			// An empty line after an empty line leaves, taking both along: none stays behind in the container.
			if (prevBlank) {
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
		const quoteIndex = top ? top.path[0] : -1;
		const quote = (container.children ?? [])[quoteIndex];
		if (!quote || quote.type !== 'blockquote') return null;
		const r = quoteEnterAtPlain(quote, rowId, text, offset, source);
		if (!r) return null;
		if (r.before) {
			container.children!.splice(quoteIndex, 0, newRow('paragraph', quote, ''));
			return { ...r, exit: false, quoteFocus: r.focus };
		}
		if (r.exit) {
			// The quote keeps its text and a new paragraph follows it; an empty quote is replaced by it.
			const n = newRow('paragraph', quote, '');
			const emptyQuote = isWhollyEmptyQuote(quote, source);
			container.children!.splice(quoteIndex + (emptyQuote ? 0 : 1), emptyQuote ? 1 : 0, n);
			const at = quoteIndex + (emptyQuote ? 0 : 1);
			return { rowId, newId: n.id, sameParent: false, exit: false, quoteFocus: { mode: 'blockChild', parentBlockId: container.id, childIndex: at, plain: { start: 0, end: 0 } } };
		}
		return { ...r, exit: false, quoteFocus: r.focus };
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

/**
 * A line that opens a code fence, and its language. Its first backtick may be escaped: a row's fence
 * opener is written so, that other readers read the row as text until Enter opens its code block.
 */
const FENCE_OPENER = /^[ \t]*\\?`{3,}([^`\n]*)$/;

const FENCE_CONTAINERS = new Set(['blockquote', 'callout', 'toggle', 'columns']);

/**
 * Enter at the end of a fence opener typed as a row of a container (a quote, a callout, a toggle, a
 * column lane): an empty code block in the row's place with the caret in it, written with the
 * container's marks. Null when the container's text would not read back with that code block.
 */
function fenceInContainer(source: string, doc: EditorDocument, loc: BlockLocation, snap: { text: string; offset: number }, tx: string): EnterResult | null {
	const top = doc.blocks[loc.topLevelIndex];
	const row = loc.block;
	if (!FENCE_CONTAINERS.has(top.type) || row.id === top.id || !isSourceAnchored(top) || !loc.parent) return null;
	if (row.type !== 'paragraph' && row.type !== 'blockquote') return null;
	if (row.children?.length || (row.type === 'blockquote' && isNestedQuoteChild(source, loc.parent, row))) return null;
	const opener = snap.offset >= snap.text.length ? FENCE_OPENER.exec(snap.text) : null;
	if (!opener) return null;
	const copy = deepCloneBlock(top);
	let parent = copy;
	for (const i of loc.path.slice(1, -1)) parent = parent.children![i];
	const line = row.sourceRange.startLine;
	const language = opener[1].trim().split(/\s+/)[0] || null;
	parent.children![loc.index] = {
		type: 'codeFence',
		id: freshBlockId(),
		sourceRange: { start: -1, end: -1, startLine: line, endLine: line, synthetic: true },
		data: { kind: 'fenced', language, code: '', startLine: line }
	};
	const { start, end } = top.sourceRange;
	const written = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(copy, source));
	// Read back alone: the same one block, with the empty code block where the row was.
	const read = parseMarkdownDocument(written, doc.fileName ?? null).blocks;
	let fence: EditorBlock | undefined = read.length === 1 ? read[0] : undefined;
	for (const i of loc.path.slice(1)) fence = fence?.children?.[i];
	if (read.length !== 1 || read[0].type !== top.type || fence?.type !== 'codeFence' || fence.data.code !== '' || fence.sourceRange.end <= 0) return null;
	if (normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(read[0], written)) !== written) return null;
	const focus: FocusOutcome = { mode: 'sourceOffset', offset: start + fence.sourceRange.end - 1, plain: { start: 0, end: 0 } };
	return { ok: true, transaction: { id: tx, operations: [replaceSlice(start, end, written)], selection: caret(start) }, focus, dirtyTopLevelIndex: loc.topLevelIndex };
}

/**
 * The empty item that ended a list inside a quote is read back as a row of the quote, under another
 * id: the caret goes to that row by its place in the written quote.
 */
function endedItemInQuoteFocus(transaction: EditorTransaction, doc: EditorDocument, loc: BlockLocation): FocusOutcome | null {
	const op = transaction.operations[0];
	if (transaction.operations.length !== 1 || op.type !== 'replaceSlice') return null;
	const read = parseMarkdownDocument(op.text, doc.fileName ?? null).blocks;
	let row: EditorBlock | undefined = read.length === 1 ? read[0] : undefined;
	for (const i of loc.path.slice(1)) row = row?.children?.[i];
	if (!row || !isSourceAnchored(row) || row.sourceRange.synthetic) return null;
	const line = op.text.slice(row.sourceRange.start).split('\n')[0];
	const marks = /^(?:>[ \t]?)+/.exec(line)?.[0].length ?? 0;
	return { mode: 'sourceOffset', offset: op.range.start + row.sourceRange.start + marks, plain: { start: 0, end: 0 } };
}

export function buildEnterCommand(source: string, doc: EditorDocument, blockId: string, plainOffset: number, plainText: string): EnterResult {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return fail('Block not found.');
	const top = doc.blocks[loc.topLevelIndex];
	const block = loc.block;
	const snap = resolveEnterPlainSnapshot(block, plainText, plainOffset);
	const tx = `enter:${blockId}`;

	const fence = fenceInContainer(source, doc, loc, snap, tx);
	if (fence) return fence;

	// A toggle's closing line is read from the live text: it is never committed as a row.
	const closer = block.type === 'paragraph' && closesToggle(loc.parent, loc.index, loc.siblings.length, plainText);
	if (top.type === 'columns' && loc.parent) return nestedEnter(source, doc, loc.topLevelIndex, blockId, closer ? plainText : snap.text, snap.offset);

	if ((top.type === 'callout' || top.type === 'toggle') && loc.parent) {
		if (!['paragraph', 'listItem', 'blockquote'].includes(block.type)) return fail(`Enter not supported for this ${block.type} child type.`);
		const copy = deepCloneBlock(top);
		const r = containerChildEnterAtPlain(copy, blockId, closer ? plainText : snap.text, snap.offset, source);
		if (!r) return fail('Enter not supported for this block type.');
		if (r.exit) {
			const built = containerExitTransaction(top.type, source, doc, loc.topLevelIndex, copy);
			if (!built.ok) return built;
			return { ok: true, transaction: built.transaction, focus: built.focus!, dirtyTopLevelIndex: loc.topLevelIndex };
		}
		if (!isSourceAnchored(top)) return fail('Block is not editable.');
		const { start, end } = top.sourceRange;
		const written = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(copy, source));
		const focus = r.quoteFocus ?? focusFor(r, copy.children ?? []);
		return { ok: true, transaction: { id: tx, operations: [replaceSlice(start, end, written)], selection: caret(start) }, focus, dirtyTopLevelIndex: loc.topLevelIndex };
	}

	if ((block.type === 'paragraph' || block.type === 'heading') && !loc.parent) {
		const i = loc.topLevelIndex;
		const next = { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain: { start: 0, end: 0 } } as FocusOutcome;
		if (block.type === 'paragraph' && snap.text.trim() === '') return editToEnter(tx, source, insertEmptyParagraphRelative(source, doc, i, 'after'), next, i);
		// A fence opener at its end opens an empty code block with the caret in it.
		const opener = block.type === 'paragraph' && snap.offset >= snap.text.length ? FENCE_OPENER.exec(snap.text) : null;
		if (opener) {
			const lang = opener[1].trim().split(/\s+/)[0] ?? '';
			const { start } = block.sourceRange;
			return editToEnter(tx, source, replaceBlockMarkdownSlice(source, doc, i, '```' + lang + '\n\n```'), { mode: 'sourceOffset', offset: start, plain: { start: 0, end: 0 } }, i);
		}
		if (snap.offset <= 0) return editToEnter(tx, source, insertEmptyParagraphRelative(source, doc, i, 'before'), { mode: 'blockId', blockId, plain: { start: 0, end: 0 } }, i);
		if (snap.offset >= snap.text.length) return editToEnter(tx, source, insertEmptyParagraphRelative(source, doc, i, 'after'), next, i);
		return editToEnter(tx, source, splitBlockAtPlainOffset(source, doc, i, snap.offset, snap.text), next, i);
	}
	// A line of a callout or toggle inside a quote goes as one in a column lane goes.
	if (block.type === 'paragraph' && (loc.parent?.type === 'callout' || loc.parent?.type === 'toggle')) return nestedEnter(source, doc, loc.topLevelIndex, blockId, closer ? plainText : snap.text, snap.offset);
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
		const ended = rf!.newId === null && top.type === 'blockquote' ? endedItemInQuoteFocus(built.transaction, doc, loc) : null;
		return { ok: true, transaction: built.transaction, focus: ended ?? focusFor(rf!, tree), dirtyTopLevelIndex: loc.topLevelIndex };
	}

	if (block.type === 'blockquote' && top.type === 'blockquote') {
		if (!isSourceAnchored(top)) return fail('Block is not editable.');
		const copy = deepCloneBlock(top);
		const r = quoteEnterAtPlain(copy, blockId, snap.text, snap.offset, source);
		if (!r) return fail('Enter not supported for this block type.');
		if (r.before) return editToEnter(tx, source, insertEmptyParagraphRelative(source, doc, loc.topLevelIndex, 'before'), r.focus, loc.topLevelIndex);
		if (r.exit && isWhollyEmptyQuote(copy, source)) {
			// Nothing is left of the quote: an empty paragraph takes its place.
			const { start } = top.sourceRange;
			return editToEnter(tx, source, replaceBlockMarkdownSlice(source, doc, loc.topLevelIndex, ' '), { mode: 'sourceOffset', offset: start, plain: { start: 0, end: 0 } }, loc.topLevelIndex);
		}
		if (r.exit) {
			const built = containerExitTransaction('blockquote', source, doc, loc.topLevelIndex, copy);
			if (!built.ok) return built;
			return { ok: true, transaction: built.transaction, focus: built.focus!, dirtyTopLevelIndex: loc.topLevelIndex };
		}
		const { start, end } = top.sourceRange;
		const written = normalizeBlockSliceReplacement(source, start, end, serializeEditorBlock(copy, source));
		// A new line under the quote's first line is found by its place: the first line's id may go to it.
		const focus = blockId === top.id && r.newId !== null && !r.asList ? secondLineFocus(written, start) : r.focus;
		return { ok: true, transaction: { id: tx, operations: [replaceSlice(start, end, written)], selection: caret(start) }, focus, dirtyTopLevelIndex: loc.topLevelIndex };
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
			after = r.quoteFocus ?? focusFor(r, parent.children ?? []);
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
			if (r.before) t.siblings.splice(t.index, 0, newEmptyParagraph(b.sourceRange.startLine));
			if (r.exit) {
				const gone = isWhollyEmptyQuote(b, source);
				t.siblings.splice(t.index + (gone ? 0 : 1), gone ? 1 : 0, newEmptyParagraph(b.sourceRange.startLine));
				const plain = { start: 0, end: 0 };
				after = gone && parent ? { mode: 'blockChild', parentBlockId: parent.id, childIndex: t.index, plain } : { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain };
				return after;
			}
			after = r.focus;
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
