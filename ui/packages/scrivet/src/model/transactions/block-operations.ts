// Block operations: by id on a copy of the tree, and by top-level index as direct slice replacements.
import type { EditorBlock, EditorDocument, InlineNode, SourceSelection } from '../types';
import { isSourceAnchored } from '../types';
import { deepCloneBlock, findBlockLocation, type BlockLocation } from '../tree';
import { assignFreshIds, freshBlockId } from '../ids';
import { normalizeEmptySource, emptyParagraphData } from '../empty';
import { canNestUnder } from '../nesting';
import { syntheticInlineRange } from '../types';
import { parseMarkdownDocument } from '../../reader/parse-document';
import { cleanGap, holdsLooseOpener, type ReorderLayout } from '../../reparse/region';
import { gapHoldsListsApartLine, settledListsApartGap } from '../lists-apart';
import { scanClosedFences } from '../../block-specs/code-fence/syntax';
import { FRONTMATTER_OPEN } from '../../block-specs/frontmatter/syntax';
import { FENCE_OPEN } from '../../reader/context';
import { lineAt, lineBoundsAt, splitLinesWithOffsets } from '../lines';
import { serializeEditorBlock, normalizeBlockSliceReplacement, serializeInlineNodes } from '../../writer/serialize';
import { inlineNodesToPlainText } from '../../inline/plain';
import { paragraphBlockFromPlainTextPreservingMeta, paragraphDisplayPlain } from '../../block-specs/paragraph/syntax';
import { headingMarkdown } from '../../block-specs/heading/syntax';
import { blockDisplayPlain, headingDisplayPlain, isDisplayEmpty } from '../display-plain';
import { splitInlineNodesAtPlainOffset, wrapInlineSelection, deepCloneInlines, type InlineWrapKind } from '../inline/inline-edits';
import { focusBlock, type FocusOutcome, type PlainRange } from '../../editor/focus-outcome';
import { caret, fail, replaceSlice, resolveBlockSourceOwner, type BuiltTransaction, type EditorTransaction, type SourceEditResult } from './editor-transaction';
import { serializeCalloutOpener, type CalloutBlockData } from '../../block-specs/callout/syntax';
import { isToggleCloser, serializeToggleOpener, type ToggleBlockData } from '../../block-specs/toggle/syntax';
import { focusedBlockTreeTransaction } from './structural-transaction';

const INLINE_DRAFT_KINDS = new Set(['paragraph', 'heading', 'listItem', 'blockquote']);

export function newEmptyParagraph(startLineIndex = 0): EditorBlock {
	return {
		type: 'paragraph',
		id: freshBlockId(),
		sourceRange: { start: -1, end: -1, startLine: startLineIndex, endLine: startLineIndex, synthetic: true },
		data: emptyParagraphData(startLineIndex)
	};
}

/** Sets a text row's inline nodes, keeping the kind's own data in step. */
export function setBlockInlines(block: EditorBlock, nodes: InlineNode[]): void {
	block.inlines = deepCloneInlines(nodes);
	const plain = inlineNodesToPlainText(nodes);
	if (block.type === 'paragraph') {
		block.data = paragraphBlockFromPlainTextPreservingMeta(plain, block.data);
	} else if (block.type === 'heading') block.data = { ...block.data, text: plain };
}

export function commitBlockInlineDraftTransaction(source: string, doc: EditorDocument, blockId: string, nodes: InlineNode[], plainCaret: number): BuiltTransaction {
	return focusedBlockTreeTransaction(source, doc, blockId, 'commit-inline-draft', (_top, t) => {
		if (!INLINE_DRAFT_KINDS.has(t.block.type)) return null;
		setBlockInlines(t.block, nodes);
		const len = inlineNodesToPlainText(nodes).length;
		const c = Math.max(0, Math.min(len, plainCaret));
		return focusBlock(blockId, c);
	});
}

export function replaceBlockByIdTransaction(source: string, doc: EditorDocument, blockId: string, replacement: EditorBlock, focus?: FocusOutcome): BuiltTransaction {
	const head = containerHeadInPlace(source, doc, blockId, replacement, focus);
	if (head) return head;
	return focusedBlockTreeTransaction(source, doc, blockId, 'replace-block', (_top, t) => {
		const copy = deepCloneBlock(replacement);
		copy.id = blockId;
		t.siblings[t.index] = copy;
		return focus ?? focusBlock(blockId);
	});
}

/**
 * A container's head line as the writer writes it, with the `+` run its toggle opened with; null for
 * a toggle the text does not close (the writer closes it).
 */
function containerHead(b: EditorBlock, data: EditorBlock['data'], line: string, source: string): string | null {
	if (b.type === 'callout') return serializeCalloutOpener(data as CalloutBlockData);
	if (b.type !== 'toggle') return null;
	const fence = /\+{3,}/.exec(line)?.[0].length;
	const last = source.slice(b.sourceRange.start, b.sourceRange.end).replace(/\r?\n$/, '').split('\n').pop() ?? '';
	if (!fence || !isToggleCloser(last.replace(/^(?:[ \t]*>[ \t]?)*/, ''), fence)) return null;
	return serializeToggleOpener(data as ToggleBlockData, fence);
}

/**
 * A callout or toggle whose head alone changes (its type, title or fold state) has its head line
 * written anew in place, so the lines of its body keep their bytes; null when that does not apply
 * (its children change, or its head is not written as the writer writes it).
 */
function containerHeadInPlace(source: string, doc: EditorDocument, blockId: string, replacement: EditorBlock, focus?: FocusOutcome): BuiltTransaction | null {
	const current = findBlockLocation(doc.blocks, blockId)?.block;
	if (!current || current.type !== replacement.type || !isSourceAnchored(current)) return null;
	const kids = current.children ?? [];
	const next = replacement.children ?? [];
	if (kids.length !== next.length || kids.some((k, i) => k !== next[i])) return null;
	const { start, end } = lineBoundsAt(source, current.sourceRange.start);
	const line = source.slice(start, end);
	const was = containerHead(current, current.data, line, source);
	const now = containerHead(current, replacement.data, line, source);
	if (was === null || now === null) return null;
	const written = line.trimEnd();
	const prefix = written.slice(0, written.length - was.trimEnd().length);
	if (!written.endsWith(was.trimEnd()) || !/^[ \t>]*$/.test(prefix)) return null;
	const owner = resolveBlockSourceOwner(doc, blockId);
	if (!owner) return null;
	if (prefix + now === line) return fail('Block mutation made no source changes.', 'no-change');
	const dirty: number[] = [];
	for (let i = owner.startIndex; i < owner.endIndex; i++) dirty.push(i);
	return { ok: true, transaction: { id: `head:${blockId}`, operations: [replaceSlice(start, end, prefix + now)], selection: caret(start) }, focus: focus ?? focusBlock(blockId), dirtyTopLevelIndices: dirty };
}

export function mutateBlockChildrenByIdTransaction(
	source: string,
	doc: EditorDocument,
	blockId: string,
	fn: (children: EditorBlock[]) => EditorBlock[] | null | undefined,
	focus?: FocusOutcome
): BuiltTransaction {
	return focusedBlockTreeTransaction(source, doc, blockId, 'mutate-children', (_top, t) => {
		const next = fn(t.block.children ?? []);
		if (!next) return null;
		t.block.children = next;
		return focus ?? focusBlock(blockId);
	});
}

function endOfDisplay(b: EditorBlock): FocusOutcome {
	const n = blockDisplayPlain(b).length;
	return focusBlock(b.id, n);
}

export function promoteBlockChildrenByIdTransaction(source: string, doc: EditorDocument, blockId: string): BuiltTransaction {
	return focusedBlockTreeTransaction(source, doc, blockId, 'promote-children', (_top, t) => {
		const kids = (t.block.children ?? []).map(deepCloneBlock);
		const prev = t.index > 0 ? t.siblings[t.index - 1] : null;
		const oldStart = t.block.sourceRange.start;
		if (t.parent?.type === 'column' && t.siblings.length === 1 && kids.length === 0) {
			t.siblings[0] = newEmptyParagraph(t.block.sourceRange.startLine);
			return { mode: 'sourceOffset', offset: Math.max(0, oldStart) };
		}
		t.siblings.splice(t.index, 1, ...kids);
		return prev ? endOfDisplay(prev) : { mode: 'sourceOffset', offset: Math.max(0, oldStart) };
	});
}

export function moveBlockSiblingByIdTransaction(source: string, doc: EditorDocument, blockId: string, direction: 'up' | 'down', plain: PlainRange = { start: 0, end: 0 }): BuiltTransaction {
	return focusedBlockTreeTransaction(source, doc, blockId, 'move-block', (_top, t) => {
		const j = direction === 'up' ? t.index - 1 : t.index + 1;
		if (j < 0 || j >= t.siblings.length) return null;
		[t.siblings[t.index], t.siblings[j]] = [t.siblings[j], t.siblings[t.index]];
		return { mode: 'blockId', blockId, plain: { ...plain } };
	});
}

export function duplicateBlockByIdTransaction(source: string, doc: EditorDocument, blockId: string): BuiltTransaction {
	return focusedBlockTreeTransaction(source, doc, blockId, 'duplicate-block', (_top, t) => {
		const copy = deepCloneBlock(t.block);
		assignFreshIds(copy);
		t.siblings.splice(t.index + 1, 0, copy);
		return { mode: 'siblingOffset', anchorBlockId: blockId, offset: 1, plain: { start: 0, end: 0 } };
	});
}

export function deleteBlockByIdTransaction(source: string, doc: EditorDocument, blockId: string): BuiltTransaction {
	return focusedBlockTreeTransaction(source, doc, blockId, 'delete-block', (top, t) => {
		if (t.parent?.type === 'column' && t.siblings.length === 1) {
			t.siblings[0] = newEmptyParagraph(t.block.sourceRange.startLine);
			return { mode: 'sourceOffset', offset: Math.max(0, t.block.sourceRange.start) };
		}
		const prev = t.siblings[t.index - 1];
		const next = t.siblings[t.index + 1];
		t.siblings.splice(t.index, 1);
		if (t.parent) t.parent.children = t.siblings.length ? t.siblings : undefined;
		if (top.length === 0) {
			top.push(newEmptyParagraph());
			return { mode: 'sourceOffset', offset: 0 };
		}
		const to = prev ?? next ?? t.parent;
		return to ? focusBlock(to.id) : { mode: 'sourceOffset', offset: 0 };
	});
}

// ---- by top-level index ----

function blockAt(doc: EditorDocument, index: number): EditorBlock | null {
	return index >= 0 && index < doc.blocks.length ? doc.blocks[index] : null;
}

function ok(source: string, at: number, focusAfter?: FocusOutcome): SourceEditResult {
	return focusAfter ? { ok: true, source, selection: caret(at), focusAfter } : { ok: true, source, selection: caret(at) };
}

function spliceSlice(source: string, start: number, end: number, text: string): string {
	return source.slice(0, start) + normalizeBlockSliceReplacement(source, start, end, text) + source.slice(end);
}

/** A result made by one replacement, which it carries for the transaction built from it. */
function okSpliced(source: string, start: number, end: number, text: string, at: number): SourceEditResult {
	return { ok: true, source: source.slice(0, start) + text + source.slice(end), selection: caret(at), splice: { start, end, text } };
}

export function deleteBlockTransaction(source: string, doc: EditorDocument, index: number): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return fail('Invalid block index.');
	if (!isSourceAnchored(b)) return fail('Cannot delete synthetic block.');
	const { start, end } = b.sourceRange;
	return ok(normalizeEmptySource(source.slice(0, start) + source.slice(end)), start);
}

export function replaceBlockMarkdownSlice(source: string, doc: EditorDocument, index: number, markdown: string): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return fail('Invalid block index.');
	if (!isSourceAnchored(b)) return fail('Cannot replace synthetic block.');
	const { start, end } = b.sourceRange;
	return ok(spliceSlice(source, start, end, markdown), start + markdown.length);
}

function textNodesOf(b: EditorBlock): InlineNode[] {
	if (b.inlines && b.inlines.length) return deepCloneInlines(b.inlines);
	const t = blockDisplayPlain(b);
	return t === '' ? [] : [{ type: 'text', text: t, sourceRange: syntheticInlineRange() }];
}

export function applyInlineWrap(
	source: string,
	doc: EditorDocument,
	index: number,
	plainStart: number,
	plainEnd: number,
	kind: InlineWrapKind,
	linkHref?: string | null,
	highlightColor?: string | null
): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return fail('Invalid block index.');
	if (b.type !== 'paragraph' && b.type !== 'heading') return fail('Inline formatting applies to paragraphs and headings only.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const nodes = wrapInlineSelection(textNodesOf(b), plainStart, plainEnd, kind, linkHref ?? null, highlightColor ?? null);
	if (!nodes) return fail('Could not apply inline format.');
	const copy = deepCloneBlock(b);
	setBlockInlines(copy, nodes);
	const md = serializeEditorBlock(copy, source);
	const { start, end } = b.sourceRange;
	// The caret lands after the written text of everything up to the selection's end.
	const head = wrapInlineSelection(textNodesOf(b), plainStart, plainEnd, kind, linkHref ?? null, highlightColor ?? null) ?? [];
	const upTo = splitInlineNodesAtPlainOffset(head, Math.max(plainStart, plainEnd)).left;
	const prefix = b.type === 'heading' ? `${'#'.repeat(b.data.level)} ` : copy.data?.firstLineIndent ? '\t' : '';
	return ok(spliceSlice(source, start, end, md), start + prefix.length + serializeInlineNodes(upTo).length);
}

function trimEndSpaces(s: string): string {
	return s.replace(/[ \t]+$/, '');
}

function trimStartSpaces(s: string): string {
	return s.replace(/^[ \t]+/, '');
}

export function splitBlockAtPlainOffset(source: string, doc: EditorDocument, index: number, offset: number, liveText?: string): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return fail('Invalid block index.');
	if (b.type !== 'paragraph' && b.type !== 'heading') return fail('Split not supported for this block type.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const nodes = liveText !== undefined && liveText !== blockDisplayPlain(b)
		? liveText === '' ? [] : [{ type: 'text', text: liveText, sourceRange: syntheticInlineRange() } as InlineNode]
		: textNodesOf(b);
	const len = inlineNodesToPlainText(nodes).length;
	if (offset < 0 || offset > len) return fail('Caret out of range.');
	if (offset === 0 || offset === len) return fail('Use empty paragraph insert for boundary split.');
	const { left, right } = splitInlineNodesAtPlainOffset(nodes, offset);
	const leftBlock = deepCloneBlock(b);
	delete leftBlock.children;
	let rightNodes = right;
	if (b.type === 'heading') {
		setBlockInlines(leftBlock, trimInlineEnd(left));
		rightNodes = trimInlineStart(right);
	} else setBlockInlines(leftBlock, left);
	const rightBlock: EditorBlock = { ...newEmptyParagraph(), children: b.children?.map(deepCloneBlock) };
	if (!rightBlock.children) delete rightBlock.children;
	setBlockInlines(rightBlock, rightNodes);
	const leftMd = serializeEditorBlock(leftBlock, source);
	const rightMd = serializeEditorBlock({ ...rightBlock, sourceRange: { ...b.sourceRange } }, source);
	const { start, end } = b.sourceRange;
	return okSpliced(source, start, end, normalizeBlockSliceReplacement(source, start, end, `${leftMd}\n\n${rightMd}`), start + leftMd.length + 2);
}

function trimInlineEnd(nodes: InlineNode[]): InlineNode[] {
	const out = deepCloneInlines(nodes);
	const last = out[out.length - 1];
	if (last && last.type === 'text') {
		last.text = last.text.replace(/\s+$/, '');
		if (last.text === '') out.pop();
	}
	return out;
}

function trimInlineStart(nodes: InlineNode[]): InlineNode[] {
	const out = deepCloneInlines(nodes);
	const first = out[0];
	if (first && first.type === 'text') {
		first.text = first.text.replace(/^\s+/, '');
		if (first.text === '') out.shift();
	}
	return out;
}

export function insertEmptyParagraphRelative(source: string, doc: EditorDocument, index: number, where: 'after' | 'before'): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return ok(normalizeEmptySource(source), 0);
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	if (where === 'before') {
		const at = b.sourceRange.start;
		return okSpliced(source, at, at, ' \n\n', at + 1);
	}
	const at = b.sourceRange.end;
	// A range that ends with its line break already ends the line: one more break gives the blank line.
	const endsLine = at > 0 && (source[at - 1] === '\n' || source[at - 1] === '\r');
	const lead = endsLine ? lineBreakAt(source, at) : '\n\n';
	const next = doc.blocks[index + 1];
	const tail = next && isSourceAnchored(next) && next.sourceRange.start === at ? (endsLine ? lineBreakAt(source, at) : '\n') : '';
	const inserted = lead + ' ' + (endsLine ? lineBreakAt(source, at) : '') + tail;
	return okSpliced(source, at, at, inserted, at + lead.length + 1);
}

function lineBreakAt(source: string, end: number): string {
	return source[end - 1] === '\n' && source[end - 2] === '\r' ? '\r\n' : '\n';
}

export function buildEmptyParagraphInsertTransaction(source: string, doc: EditorDocument, index: number, where: 'after' | 'before', id: string): BuiltTransaction {
	const r = insertEmptyParagraphRelative(source, doc, index, where);
	if (!r.ok) return r;
	const b = blockAt(doc, index);
	const at = b ? (where === 'before' ? b.sourceRange.start : b.sourceRange.end) : 0;
	const inserted = r.source.length - source.length;
	const op = b ? replaceSlice(at, at, r.source.slice(at, at + inserted)) : replaceSlice(0, source.length, r.source);
	return { ok: true, transaction: { id, operations: [op], selection: r.selection }, dirtyTopLevelIndices: b ? [index] : [] };
}

/** The last caret-capable row of a block, looked for in its deepest last child first. */
function lastCaretStop(b: EditorBlock): FocusOutcome | null {
	const kids = b.children ?? [];
	for (let i = kids.length - 1; i >= 0; i--) {
		const f = lastCaretStop(kids[i]);
		if (f) return f;
	}
	if (['paragraph', 'heading', 'listItem', 'blockquote'].includes(b.type)) return endOfDisplay(b);
	if (b.type === 'codeFence') return focusBlock(b.id, String(b.data.code ?? '').length);
	if (b.type === 'htmlBlock') return focusBlock(b.id, String(b.data.html ?? '').length);
	if (b.type === 'table') {
		const rows: string[][] = b.data.rows ?? [];
		const row = rows.length ? rows.length - 1 : -1;
		const cells: string[] = row >= 0 ? rows[row] : b.data.headers;
		const col = Math.max(0, cells.length - 1);
		const text = cells[col] ?? '';
		return { mode: 'blockId', blockId: b.id, tableCell: { row, col }, plain: { start: text.length, end: text.length } };
	}
	return null;
}

/** Where the caret enters a block at its start: a titled container's title, else its first row, cell or code. */
export function firstCaretStop(b: EditorBlock): FocusOutcome | null {
	if (['callout', 'toggle', 'paragraph', 'heading', 'listItem', 'blockquote', 'codeFence', 'htmlBlock'].includes(b.type)) return focusBlock(b.id, 0);
	if (b.type === 'table') return { mode: 'blockId', blockId: b.id, tableCell: { row: -1, col: 0 }, plain: { start: 0, end: 0 } };
	for (const k of b.children ?? []) {
		const f = firstCaretStop(k);
		if (f) return f;
	}
	return null;
}

/** Blocks that are one thing a caret cannot enter: Backspace or Delete next to one removes it whole. */
export const ATOM_BLOCK_KINDS: ReadonlySet<string> = new Set(['horizontalRule', 'toc', 'bookmark', 'fileEmbed']);

/**
 * What Backspace at the start of a top-level block does when it cannot merge with the block before:
 * an atom before it is removed; otherwise the caret goes to the end of the last caret-capable row
 * before it (front matter has none, and the caret stays).
 */
export function backspacePastUnmergeable(doc: EditorDocument, index: number): { removeAtom: string } | { focus: FocusOutcome } | null {
	const prev = index > 0 ? doc.blocks[index - 1] : null;
	if (!prev || !isSourceAnchored(prev)) return null;
	if (ATOM_BLOCK_KINDS.has(prev.type)) return { removeAtom: prev.id };
	const focus = lastCaretStop(prev);
	return focus ? { focus } : null;
}

export function mergeWithPreviousBlock(source: string, doc: EditorDocument, index: number): SourceEditResult {
	const cur = blockAt(doc, index);
	if (!cur) return fail('Invalid block index.');
	if (index === 0) return fail('Nothing to merge into.');
	const prev = doc.blocks[index - 1];
	if (!isSourceAnchored(cur) || !isSourceAnchored(prev)) return fail('Cannot merge synthetic blocks.');
	if (isDisplayEmpty(cur)) {
		const { start, end } = cur.sourceRange;
		let focus: FocusOutcome | null = null;
		for (let k = index - 1; k >= 0 && !focus; k--) focus = lastCaretStop(doc.blocks[k]);
		return ok(normalizeEmptySource(source.slice(0, start) + source.slice(end)), prev.sourceRange.end, focus ?? focusBlock(prev.id));
	}
	const from = prev.sourceRange.start;
	const to = cur.sourceRange.end;
	const write = (md: string, at: number, plain: number) => ok(spliceSlice(source, from, to, md), at, focusBlock(prev.id, plain));
	if (prev.type === 'paragraph' && cur.type === 'paragraph') {
		const l = trimEndSpaces(serializeEditorBlock(prev, source));
		const r = trimStartSpaces(serializeEditorBlock(cur, source));
		const lEmpty = l.trim() === '';
		const rEmpty = r.trim() === '';
		const space = !lEmpty && !rEmpty ? ' ' : '';
		const left = lEmpty ? '' : l;
		const md = left + space + r;
		const plain = trimEndSpaces(paragraphDisplayPlain(prev)).length + space.length;
		return write(md === '' ? ' ' : md, from + left.length + space.length, plain);
	}
	if (prev.type === 'heading' && cur.type === 'heading') {
		const a = headingDisplayPlain(prev);
		const text = `${a} ${headingDisplayPlain(cur)}`.trim();
		const md = headingMarkdown(Math.min(prev.data.level, cur.data.level), text);
		const plain = Math.min(text.length, a.length + 1);
		return write(md, from + md.length - text.length + plain, plain);
	}
	if (prev.type === 'heading' && cur.type === 'paragraph') {
		const a = headingDisplayPlain(prev);
		const text = `${a} ${paragraphDisplayPlain(cur).replace(/[ \t]*\r?\n/g, ' ')}`.trim();
		const md = headingMarkdown(prev.data.level, text);
		const plain = Math.min(text.length, a.length + 1);
		return write(md, from + md.length - text.length + plain, plain);
	}
	if (prev.type === 'paragraph' && cur.type === 'heading') {
		const l = serializeEditorBlock(prev, source).replace(/\s+$/, '');
		const h = serializeEditorBlock(cur, source);
		const md = `${l}\n${h}`;
		const plain = paragraphDisplayPlain(prev).replace(/\s+$/, '').length + 1 + (h.length - headingDisplayPlain(cur).length);
		return write(md, from + l.length + 1, plain);
	}
	return fail('Merge not supported for this block pair.');
}

export function swapAdjacentBlocks(source: string, doc: EditorDocument, upper: number, apart = listsApartFlags(source, doc.blocks)): SourceEditResult {
	const a = blockAt(doc, upper);
	const b = blockAt(doc, upper + 1);
	if (!a || !b) return fail('No adjacent pair to swap.');
	if (a.type === 'frontmatter' || b.type === 'frontmatter') return fail('Frontmatter block is pinned to the top.');
	if (!isSourceAnchored(a) || !isSourceAnchored(b)) return fail('Block is not editable.');
	const bs = doc.blocks;
	if (!bs.every(isSourceAnchored)) return fail('Block is not editable.');
	const types = bs.map((x) => x.type);
	const slices = bs.map((x) => source.slice(x.sourceRange.start, x.sourceRange.end));
	const gaps = bs.slice(0, -1).map((x, k) => source.slice(x.sourceRange.end, bs[k + 1].sourceRange.start));
	[slices[upper], gaps[upper], slices[upper + 1]] = swappedParts(slices[upper], gaps[upper], slices[upper + 1]);
	[types[upper], types[upper + 1]] = [types[upper + 1], types[upper]];
	const moved = apart.slice();
	[moved[upper], moved[upper + 1]] = [moved[upper + 1], moved[upper]];
	settleListsApartGaps(types, slices, gaps, moved, [upper - 1, upper, upper + 1]);
	let text = source.slice(0, bs[0].sourceRange.start);
	let at = 0;
	slices.forEach((x, k) => {
		if (k === upper) at = text.length;
		text += x + (k < gaps.length ? gaps[k] : '');
	});
	return ok(text + source.slice(bs[bs.length - 1].sourceRange.end), at);
}

/** The lower block, the gap and the upper block once swapped; the last block has no line break of its own: it takes the upper one's, so the lines stay apart. */
function swappedParts(upper: string, gap: string, lower: string): [string, string, string] {
	const term = /\r\n$|\n$|\r$/.exec(upper)?.[0];
	if (term && !/[\r\n]$/.test(lower)) return [lower, term + gap, upper.slice(0, -term.length)];
	return [lower, gap, upper];
}

/** Whether each top-level block is a list item that starts a list of its own where it stands (read so, or after the lists' comment). */
function listsApartFlags(source: string, blocks: EditorBlock[]): boolean[] {
	return blocks.map((b, i) => {
		if (b.type !== 'listItem') return false;
		if (b.data?.startsList) return true;
		const p = blocks[i - 1];
		return !!p && isSourceAnchored(p) && isSourceAnchored(b) && gapHoldsListsApartLine(source.slice(p.sourceRange.end, b.sourceRange.start));
	});
}

/** After a reorder step, the gaps at places `ks` (gap k lies below block k) hold the lists' comment only where it keeps two lists apart. */
function settleListsApartGaps(types: string[], slices: string[], gaps: string[], apart: boolean[], ks: number[]): void {
	const empty = (k: number) => types[k] === 'paragraph' && slices[k].trim() === '';
	// Below empty lines the gap before the next block has a new list above it too.
	const at = ks.slice();
	for (let k = ks[ks.length - 1]; k + 1 < types.length && empty(k + 1); k++) at.push(k + 1);
	for (const k of at) {
		if (k < 0 || k + 1 >= types.length || gaps[k] === undefined) continue;
		let j = k;
		while (j >= 0 && empty(j)) j--;
		const above = j >= 0 && types[j] === 'listItem' ? slices[j] : null;
		const below = types[k + 1] === 'listItem' ? slices[k + 1] : null;
		// A block that gave its line break to the gap (the last block, moved up) ends its line there.
		const end = /[\r\n]$/.test(slices[k]) ? '' : (/^\r?\n/.exec(gaps[k])?.[0] ?? '');
		gaps[k] = end + settledListsApartGap(gaps[k].slice(end.length), above, below, !!apart[k + 1], j === k);
	}
}

/** The line terminator a text ends with, if any (looked at from the end, whatever the length). */
function lineEndAtEnd(text: string): string | undefined {
	const n = text.length;
	const last = text.charCodeAt(n - 1);
	if (last === 10) return text.charCodeAt(n - 2) === 13 ? '\r\n' : '\n';
	return last === 13 ? '\r' : undefined;
}

function checkReorder(doc: EditorDocument, from: number, to: number): string | null {
	if (doc.blocks.length === 0) return 'Document has no blocks.';
	if (from < 0 || from >= doc.blocks.length || to < 0 || to >= doc.blocks.length) return 'Invalid block index.';
	if (!doc.blocks.every(isSourceAnchored)) return 'Block is not editable.';
	return null;
}

/** Moves a top-level block by neighbour swaps, reading the text again before every swap. */
export function moveBlockToIndex(source: string, doc: EditorDocument, from: number, to: number): SourceEditResult {
	const bad = checkReorder(doc, from, to);
	if (bad) return fail(bad);
	if (from === to) return ok(source, doc.blocks[from].sourceRange.start);
	let text = source;
	let cur = doc;
	let at = from;
	// Whether each place's block started a list of its own where it came from: moved with the block.
	let apart = listsApartFlags(source, doc.blocks);
	while (at !== to) {
		const upper = at < to ? at : at - 1;
		const r = swapAdjacentBlocks(text, cur, upper, apart);
		if (!r.ok) return r;
		text = r.source;
		// Only the blocks' kinds and ranges are looked at: no warnings, no inline pass.
		const count = cur.blocks.length;
		cur = parseMarkdownDocument(text, doc.fileName, { warnings: false });
		if (cur.blocks.length === count) [apart[upper], apart[upper + 1]] = [apart[upper + 1], apart[upper]];
		else apart = listsApartFlags(text, cur.blocks);
		at = at < to ? at + 1 : at - 1;
	}
	const moved = cur.blocks[to];
	if (!moved || !isSourceAnchored(moved)) return fail('Reorder produced invalid block.');
	return ok(text, moved.sourceRange.start);
}

/**
 * The same reorder with the swaps simulated on the blocks' slices and gaps. After each swap the blocks
 * next to the changed gaps are read again by themselves, between empty lines, unless those gaps are
 * empty lines already and neither block holds an opener that looks below it; blocks that join when
 * they meet are read joined, as the stepwise reorder reads them. Blocks that cannot be read apart
 * from the rest leave the move to the stepwise reorder.
 */
export function moveBlockToIndexOneRead(source: string, doc: EditorDocument, from: number, to: number): SourceEditResult {
	return reorderOneRead(source, doc, from, to).result;
}

/** The one-read reorder with, when it did not fall back, the layout of its reading of the new text. */
export function moveBlockToIndexOneReadWithLayout(source: string, doc: EditorDocument, from: number, to: number): { result: SourceEditResult; layout?: ReorderLayout } {
	return reorderOneRead(source, doc, from, to);
}

function reorderOneRead(source: string, doc: EditorDocument, from: number, to: number): { result: SourceEditResult; layout?: ReorderLayout } {
	const r = reorderOneReadSteps(source, doc, from, to);
	return 'result' in r ? r : { result: r };
}

function reorderOneReadSteps(source: string, doc: EditorDocument, from: number, to: number): SourceEditResult | { result: SourceEditResult; layout: ReorderLayout } {
	const bad = checkReorder(doc, from, to);
	if (bad) return fail(bad);
	if (from === to) return ok(source, doc.blocks[from].sourceRange.start);
	const bs = doc.blocks;
	const types = bs.map((b) => b.type);
	if (types.includes('frontmatter') && (from === 0 || to === 0)) return fail('Frontmatter block is pinned to the top.');
	const stepwise = () => moveBlockToIndex(source, doc, from, to);
	const slices = bs.map((b) => source.slice(b.sourceRange.start, b.sourceRange.end));
	const gaps = bs.slice(0, -1).map((b, i) => source.slice(b.sourceRange.end, bs[i + 1].sourceRange.start));
	// Fences pair over the whole text: the gaps a pair spans tie its blocks, which are read together.
	const tied = fenceTiedGaps(source, bs);
	if (!tied) return stepwise();
	// Which old block each place holds with its text unchanged (-1 once read again or cut).
	const origins = bs.map((_b, i) => i);
	// Whether each place's block started a list of its own where it came from: moved with the block.
	const apart = listsApartFlags(source, bs);
	let head = source.slice(0, bs[0].sourceRange.start);
	let tail = source.slice(bs[bs.length - 1].sourceRange.end);
	// The last block may be an opener that found no close and read to the end of the text: a block of
	// its kind and text counts as loose wherever it goes.
	const last = bs[bs.length - 1];
	const lastLoose = ['toggle', 'callout', 'columns', 'htmlBlock'].includes(last.type) ? { type: last.type, slice: slices[slices.length - 1] } : null;
	// Whether each place's block is loose, worked out once and moved with its block (unknown after a change).
	const looseAt: (boolean | undefined)[] = new Array(slices.length);
	const isLoose = (k: number) => {
		let v = looseAt[k];
		if (v === undefined) {
			v = (lastLoose !== null && types[k] === lastLoose.type && slices[k] === lastLoose.slice) || holdsLooseOpener(types[k], slices[k]);
			looseAt[k] = v;
		}
		return v;
	};
	const clean = (k: number) => k < 0 || k >= gaps.length || (!tied[k] && cleanGap(gaps[k], 0, gaps[k].length));
	const tiedAt = (k: number) => k >= 0 && k < tied.length && tied[k];
	// Whether each place's block holds fence lines, and whether they all pair inside it; moved with the block.
	const fencedAt: (FenceLines | undefined)[] = new Array(slices.length);
	const fenced = (k: number) => (fencedAt[k] ??= fenceLinesOf(slices[k]));
	/**
	 * Reads the blocks around a swap again, by themselves between empty lines, as the stepwise move reads
	 * the whole text; when they read otherwise (blocks that joined), their new reading takes their place.
	 * False when they cannot be read apart from the rest.
	 */
	const readAgain = (u: number): boolean => {
		let l = Math.max(0, u - 1);
		let r = Math.min(slices.length - 1, u + 2);
		while (l > 0 && !clean(l - 1)) l--;
		while (r < slices.length - 1 && !clean(r)) r++;
		for (let k = l; k <= r; k++) if (isLoose(k)) return false;
		let text = l === 0 ? head : '';
		const starts: number[] = [];
		for (let k = l; k <= r; k++) {
			starts.push(text.length);
			text += slices[k] + (k < r ? gaps[k] : '');
		}
		const toEnd = r === slices.length - 1;
		if (toEnd) text += tail;
		if (l === 0 && types[0] !== 'frontmatter' && FRONTMATTER_OPEN.test(lineAt(text, 0))) return false;
		const read = parseMarkdownDocument(text, doc.fileName, { allowFrontmatter: l === 0, warnings: false }).blocks;
		const same = read.length === r - l + 1 && read.every((b, i) => b.type === types[l + i] && b.sourceRange.start === starts[i] && text.slice(b.sourceRange.start, b.sourceRange.end) === slices[l + i]);
		if (same) return true;
		// Blocks that joined: the stepwise move reads every list's place in the whole text again.
		if (read.length !== r - l + 1 || !read.every(isSourceAnchored)) return false;
		const first = read[0].sourceRange.start;
		const last = read[read.length - 1].sourceRange.end;
		const lead = text.slice(0, first);
		const trail = text.slice(last);
		if (l === 0) head = lead;
		else if (lead !== '') gaps[l - 1] += lead;
		if (toEnd) tail = trail;
		else gaps[r] = trail + gaps[r];
		slices.splice(l, r - l + 1, ...read.map((b) => text.slice(b.sourceRange.start, b.sourceRange.end)));
		types.splice(l, r - l + 1, ...read.map((b) => b.type));
		looseAt.splice(l, r - l + 1, ...read.map(() => undefined));
		const readApart = listsApartFlags(text, read);
		// Read by itself the window's first block has no list above it: one that read as a list of its
		// own, with its text and the block above unchanged, still is one.
		const firstKept = read[0].type === 'listItem' && text.slice(read[0].sourceRange.start, read[0].sourceRange.end) === slices[l] && apart[l];
		if (l > 0 && read[0].type === 'listItem' && (firstKept || gapHoldsListsApartLine(gaps[l - 1]))) readApart[0] = true;
		apart.splice(l, r - l + 1, ...readApart);
		fencedAt.splice(l, r - l + 1, ...read.map(() => undefined));
		origins.splice(l, r - l + 1, ...read.map(() => -1));
		gaps.splice(l, r - l, ...read.slice(1).map((b, i) => text.slice(read[i].sourceRange.end, b.sourceRange.start)));
		// The window starts and ends outside every fence pair: its own pairs are the whole text's.
		const inner = fenceTiedGaps(text, read);
		if (!inner) return false;
		tied.splice(l, r - l, ...inner);
		return true;
	};
	// The stepwise move's steps, each on the simulated reading.
	let at = from;
	while (at !== to) {
		const u = at < to ? at : at - 1;
		if (u < 0 || u + 1 >= slices.length) return fail('No adjacent pair to swap.');
		if (types[u] === 'frontmatter' || types[u + 1] === 'frontmatter') return fail('Frontmatter block is pinned to the top.');
		// Fence lines keep their order while at most one of the two blocks holds any, or while both hold
		// only pairs of their own outside every other pair; the gap between them then lies inside a pair
		// exactly when the one after the fenced block does.
		const fu = fenced(u);
		const fl = fenced(u + 1);
		if (fu !== 'none' && fl !== 'none') {
			if (fu === 'open' || fl === 'open' || tiedAt(u - 1) || tied[u] || tiedAt(u + 1)) return stepwise();
		} else tied[u] = fl === 'none' ? tiedAt(u - 1) : tiedAt(u + 1);
		[fencedAt[u], fencedAt[u + 1]] = [fencedAt[u + 1], fencedAt[u]];
		const up = slices[u];
		const lo = slices[u + 1];
		const term = lineEndAtEnd(up);
		if (term && !lineEndAtEnd(lo)) {
			slices[u] = lo;
			gaps[u] = term + gaps[u];
			slices[u + 1] = up.slice(0, -term.length);
			looseAt[u] = looseAt[u + 1];
			looseAt[u + 1] = undefined;
			origins[u] = origins[u + 1];
			origins[u + 1] = -1;
		} else {
			slices[u] = lo;
			slices[u + 1] = up;
			[looseAt[u], looseAt[u + 1]] = [looseAt[u + 1], looseAt[u]];
			[origins[u], origins[u + 1]] = [origins[u + 1], origins[u]];
		}
		[types[u], types[u + 1]] = [types[u + 1], types[u]];
		[apart[u], apart[u + 1]] = [apart[u + 1], apart[u]];
		settleListsApartGaps(types, slices, gaps, apart, [u - 1, u, u + 1]);
		const quiet = clean(u - 1) && clean(u) && clean(u + 1) && !isLoose(u) && !isLoose(u + 1) && (u > 0 || !FRONTMATTER_OPEN.test(lineAt(slices[0], 0)));
		if (!quiet && !readAgain(u)) return stepwise();
		at = at < to ? at + 1 : at - 1;
	}
	if (to >= slices.length) return fail('Reorder produced invalid block.');
	let text = head;
	let caretAt = 0;
	const starts: number[] = [];
	const ends: number[] = [];
	slices.forEach((s, i) => {
		if (i === to) caretAt = text.length;
		starts.push(text.length);
		text += s;
		ends.push(text.length);
		if (i < gaps.length) text += gaps[i];
	});
	text += tail;
	return { result: ok(text, caretAt), layout: { text, origins, starts, ends } };
}

/** A block's fence lines: none, all paired inside it, or some left open. */
type FenceLines = 'none' | 'paired' | 'open';

function fenceLinesOf(slice: string): FenceLines {
	if (!slice.includes('```')) return 'none';
	const lines = splitLinesWithOffsets(slice);
	if (!lines.some((l) => FENCE_OPEN.test(l.line))) return 'none';
	// A fence-looking line that pairs with nothing inside the block is left over as an unclosed opener.
	return scanClosedFences(lines).unclosed.length === 0 ? 'paired' : 'open';
}

/**
 * For each gap between top-level blocks, whether a fence pair of the text spans it (its opener and
 * closer lie in different blocks); null when a fence line lies outside every block.
 */
function fenceTiedGaps(text: string, blocks: EditorBlock[]): boolean[] | null {
	const tied = new Array<boolean>(Math.max(0, blocks.length - 1)).fill(false);
	if (!text.includes('```')) return tied;
	const lines = splitLinesWithOffsets(text);
	const ownerOf = (line: number): number => {
		const at = lines[line].start;
		let lo = 0;
		let hi = blocks.length - 1;
		let found = -1;
		while (lo <= hi) {
			const mid = (lo + hi) >> 1;
			if (blocks[mid].sourceRange.start <= at) {
				found = mid;
				lo = mid + 1;
			} else hi = mid - 1;
		}
		return found >= 0 && at < blocks[found].sourceRange.end ? found : -1;
	};
	for (let i = 0; i < lines.length; i++) if (FENCE_OPEN.test(lines[i].line) && ownerOf(i) < 0) return null;
	for (const f of scanClosedFences(lines).fences.values()) {
		const a = ownerOf(f.openLine);
		const b = ownerOf(f.closeLine);
		for (let k = a; k < b; k++) tied[k] = true;
	}
	return tied;
}

export function convertParagraphToHeading(source: string, doc: EditorDocument, index: number, level: number): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return fail('Invalid block index.');
	if (b.type !== 'paragraph') return fail('Block is not a paragraph.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const md = headingMarkdown(clampLevel(level), paragraphDisplayPlain(b).trimEnd());
	return ok(spliceSlice(source, b.sourceRange.start, b.sourceRange.end, md), b.sourceRange.start + md.length);
}

export function convertHeadingLevel(source: string, doc: EditorDocument, index: number, level: number): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return fail('Invalid block index.');
	if (b.type !== 'heading') return fail('Block is not a heading.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const body = b.inlines && b.inlines.length ? serializeInlineNodes(b.inlines) : String(b.data.text);
	const md = headingMarkdown(clampLevel(level), body);
	return ok(spliceSlice(source, b.sourceRange.start, b.sourceRange.end, md), b.sourceRange.start + md.length);
}

export function convertHeadingToParagraph(source: string, doc: EditorDocument, index: number): SourceEditResult {
	const b = blockAt(doc, index);
	if (!b) return fail('Invalid block index.');
	if (b.type !== 'heading') return fail('Block is not a heading.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const md = (b.inlines && b.inlines.length ? serializeInlineNodes(b.inlines) : String(b.data.text)) || ' ';
	return ok(spliceSlice(source, b.sourceRange.start, b.sourceRange.end, md), b.sourceRange.start + md.length);
}

export function clampLevel(level: number): number {
	return Math.max(1, Math.min(6, Math.trunc(level) || 1));
}

export function canNestKind(parent: EditorBlock | null, kind: EditorBlock['type']): boolean {
	return canNestUnder(parent ? parent.type : null, kind);
}

export type { BlockLocation, EditorTransaction, SourceSelection };

// ---- source projection (bodies whose lines carry a prefix) ----

export interface ProjectedLine {
	projectedStart: number;
	projectedContentEnd: number;
	projectedEnd: number;
	ownerContentStart: number;
	ownerContentEnd: number;
	ownerEnd: number;
}

export interface SourceProjection {
	text: string;
	lines: ProjectedLine[];
}

/** The text of a run of owner lines with each line's prefix (of the given length) removed, terminators kept. */
export function projectSourceLines(owner: string, lineStarts: number[], prefixLengths: number[]): SourceProjection {
	let text = '';
	const lines: ProjectedLine[] = [];
	lineStarts.forEach((start, i) => {
		let contentEnd = start;
		while (contentEnd < owner.length && owner[contentEnd] !== '\n' && owner[contentEnd] !== '\r') contentEnd++;
		let end = contentEnd;
		if (owner[end] === '\r' && owner[end + 1] === '\n') end += 2;
		else if (end < owner.length) end += 1;
		const contentStart = Math.min(contentEnd, start + (prefixLengths[i] ?? 0));
		const projectedStart = text.length;
		text += owner.slice(contentStart, contentEnd);
		const projectedContentEnd = text.length;
		text += owner.slice(contentEnd, end);
		lines.push({ projectedStart, projectedContentEnd, projectedEnd: text.length, ownerContentStart: contentStart, ownerContentEnd: contentEnd, ownerEnd: end });
	});
	return { text, lines };
}

export function mapProjectedSourceOffset(p: SourceProjection, offset: number, edge: 'start' | 'end', fallback: number): number {
	if (p.lines.length === 0) return fallback;
	for (let i = 0; i < p.lines.length; i++) {
		const l = p.lines[i];
		if (offset < l.projectedStart) continue;
		if (offset < l.projectedContentEnd) return l.ownerContentStart + (offset - l.projectedStart);
		if (offset === l.projectedContentEnd && l.projectedContentEnd !== l.projectedEnd) return l.ownerContentEnd;
		if (offset < l.projectedEnd) return l.ownerContentEnd + (offset - l.projectedContentEnd);
		if (offset === l.projectedEnd) {
			const next = p.lines[i + 1];
			if (edge === 'start' && next) return next.ownerContentStart;
			if (l.projectedContentEnd === l.projectedEnd) return l.ownerContentEnd;
			return l.ownerEnd;
		}
	}
	return p.lines[p.lines.length - 1].ownerEnd;
}

/**
 * Front matter typed line by line, each line a paragraph before the closing line: its lines are put
 * together without the blank lines the paragraphs stood apart by, and an empty paragraph follows with
 * the caret in it. Null when the block at `index` is no such front matter.
 */
export function closeTypedFrontmatter(source: string, doc: EditorDocument, index: number): SourceEditResult | null {
	const b = doc.blocks[index];
	if (index !== 0 || !b || b.type !== 'frontmatter' || !isSourceAnchored(b) || b.sourceRange.start !== 0) return null;
	const raw = String(b.data?.raw ?? '');
	const lines = raw.split(/\r?\n/);
	if (lines.length < 3 || !lines.slice(1, -1).some((l) => l.trim() === '')) return null;
	const kept = [lines[0], ...lines.slice(1, -1).filter((l) => l.trim() !== '').map((l) => l.replace(/ +$/, '')), lines[lines.length - 1]];
	const end = b.sourceRange.end;
	const endsLine = end > 0 && source[end - 1] === '\n';
	const head = kept.join('\n') + '\n\n';
	const next = doc.blocks[1];
	const tail = next && isSourceAnchored(next) && next.sourceRange.start === end ? '\n' : '';
	return okSpliced(source, 0, end, head + ' ' + (endsLine ? '\n' : '') + tail, head.length + 1);
}
