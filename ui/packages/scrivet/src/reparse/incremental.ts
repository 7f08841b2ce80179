// Re-reads only the edited block when it can prove the result equal to a full read.
import type { EditorBlock, EditorDocument, InlineNode, SourceRange } from '../model/types';
import { isSourceAnchored } from '../model/types';
import { findBlockLocation } from '../model/tree';
import { lineFeedsBefore, lineFeedsBetween } from '../model/lines';
import { markListStarts, parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPassToBlockIndices } from '../inline/second-pass';
import { collectDefinitionsAndExcluded, primeDefinitions, sameDefinitions } from '../inline-specs/link-definitions';
import { reconcileBlockIds } from './reconcile';
import { MOVED, moves, type Moved } from '../model/moves';
import { splicedMoved } from '../model/moved-list';

export interface IncrementalRequest {
	blockId: string;
	expectedType: EditorBlock['type'];
}

export type IncrementalResult =
	| { ok: true; document: EditorDocument; mode: 'block' | 'columnsRegion'; changed?: { start: number; oldEnd: number; newEnd: number } }
	| { ok: false; reason: string };

function isRange(v: unknown): v is SourceRange {
	if (!v || typeof v !== 'object') return false;
	const r = v as Record<string, unknown>;
	return typeof r.start === 'number' && typeof r.end === 'number' && typeof r.startLine === 'number' && typeof r.endLine === 'number';
}

function shiftValue(v: unknown, dOff: number, dLine: number): unknown {
	if (Array.isArray(v)) return v.map((x) => shiftValue(x, dOff, dLine));
	if (!v || typeof v !== 'object') return v;
	const o = { ...(v as Record<string, unknown>) };
	if (isRange(o)) {
		// The detached inline range (all four -1) has no place at all, so it does not move.
		if (o.synthetic && o.startLine === -1 && o.endLine === -1) return o;
		o.startLine = (o.startLine as number) + dLine;
		o.endLine = (o.endLine as number) + dLine;
		if (!o.synthetic) {
			o.start = (o.start as number) + dOff;
			o.end = (o.end as number) + dOff;
		}
		return o;
	}
	for (const k of Object.keys(o)) o[k] = shiftValue(o[k], dOff, dLine);
	return o;
}

export function shiftBlock(b: EditorBlock, dOff: number, dLine: number): EditorBlock {
	const r = b.sourceRange;
	const sourceRange = r.synthetic
		? { ...r, startLine: r.startLine + dLine, endLine: r.endLine + dLine }
		: { ...r, start: r.start + dOff, end: r.end + dOff, startLine: r.startLine + dLine, endLine: r.endLine + dLine };
	let data = b.data && typeof b.data === 'object' ? (shiftValue(b.data, dOff, dLine) as Record<string, unknown>) : b.data;
	if (data && typeof data === 'object' && !Array.isArray(data)) {
		for (const f of ['lineIndex', 'startLineIndex', 'startLine']) if (typeof data[f] === 'number') data = { ...data, [f]: (data[f] as number) + dLine };
	}
	const out: EditorBlock = { ...b, sourceRange, data };
	if (b.inlines) out.inlines = shiftValue(b.inlines, dOff, dLine) as EditorBlock['inlines'];
	if (b.children) out.children = b.children.map((c) => shiftBlock(c, dOff, dLine));
	return out;
}

/** `shiftValue` without copying what holds no range: data records are mostly plain text and numbers. */
function shiftQuick(v: unknown, dOff: number, dLine: number): unknown {
	if (!v || typeof v !== 'object') return v;
	if (Array.isArray(v)) {
		let out: unknown[] | null = null;
		for (let i = 0; i < v.length; i++) {
			const x = shiftQuick(v[i], dOff, dLine);
			if (x !== v[i]) (out ??= v.slice())[i] = x;
		}
		return out ?? v;
	}
	const o = v as Record<string, unknown>;
	if (isRange(o)) return isDetached(o) ? o : shiftValue(o, dOff, dLine);
	let out: Record<string, unknown> | null = null;
	for (const k in o) {
		const x = shiftQuick(o[k], dOff, dLine);
		if (x !== o[k]) (out ??= { ...o })[k] = x;
	}
	return out ?? o;
}

/** The detached inline range (all four -1) has no place at all: it does not move, so it is kept as it is. */
function isDetached(r: SourceRange): boolean {
	return r.synthetic === true && r.startLine === -1 && r.endLine === -1;
}

function shiftRange(r: SourceRange, dOff: number, dLine: number): SourceRange {
	// The common range, four numbers, written out: a spread with overrides costs several times more.
	if (!('synthetic' in r)) return { start: r.start + dOff, end: r.end + dOff, startLine: r.startLine + dLine, endLine: r.endLine + dLine };
	if (r.synthetic) {
		if (r.startLine === -1 && r.endLine === -1) return r;
		return { ...r, startLine: r.startLine + dLine, endLine: r.endLine + dLine };
	}
	return { ...r, start: r.start + dOff, end: r.end + dOff, startLine: r.startLine + dLine, endLine: r.endLine + dLine };
}

const LINE_FIELDS = ['lineIndex', 'startLineIndex', 'startLine'];
const BLOCK_FIELDS = new Set(['type', 'id', 'sourceRange', 'data', 'inlines', 'children']);

function isPlainTextNode(n: InlineNode): boolean {
	for (const k in n) if (k !== 'type' && k !== 'text' && k !== 'sourceRange') return false;
	return true;
}

/** Inline nodes moved: each holds its range and, for marks and links, its children, next to plain fields. */
function shiftInlines(list: InlineNode[], dOff: number, dLine: number): InlineNode[] {
	const out = new Array<InlineNode>(list.length);
	for (let i = 0; i < list.length; i++) {
		const n = list[i];
		const sourceRange = shiftRange(n.sourceRange, dOff, dLine);
		if (n.type === 'text' && isPlainTextNode(n)) {
			out[i] = { type: 'text', text: n.text, sourceRange };
			continue;
		}
		const m = { ...n, sourceRange };
		if ('children' in n && Array.isArray(n.children)) (m as { children: InlineNode[] }).children = shiftInlines(n.children, dOff, dLine);
		out[i] = m;
	}
	return out;
}

/** A block's data moved by `dOff` and `dLine` (read from `b` as it is). */
function shiftedData(b: EditorBlock, dOff: number, dLine: number): EditorBlock['data'] {
	let data = b.data && typeof b.data === 'object' ? (shiftQuick(b.data, dOff, dLine) as Record<string, unknown>) : b.data;
	if (dLine !== 0 && data && typeof data === 'object' && !Array.isArray(data)) {
		for (const f of LINE_FIELDS) {
			if (typeof data[f] !== 'number') continue;
			if (data === b.data) data = { ...data };
			data[f] = (data[f] as number) + dLine;
		}
	}
	return data;
}

type ContentField = 'data' | 'inlines' | 'children';

function shiftedField(b: EditorBlock, field: ContentField, dOff: number, dLine: number): unknown {
	if (field === 'data') return shiftedData(b, dOff, dLine);
	if (field === 'inlines') return b.inlines ? shiftInlines(b.inlines, dOff, dLine) : b.inlines;
	return b.children ? b.children.map((c) => shiftBlockQuick(c, dOff, dLine)) : b.children;
}

// A moved block's content is moved when first read (`moves`): an edit moves every block after it, and
// most of them are never read before the next edit moves them again. Blocks moved from one another
// share a token, not one another, so their versions do not keep each other alive once in place.

/** True when `a` and `b` are one block moved by `shiftBlockQuick`, without comparing them. */
export function movedOnly(a: EditorBlock, b: EditorBlock): boolean {
	const t = moves.get(a)?.token;
	return t !== undefined && t === moves.get(b)?.token;
}

function putInPlace(b: EditorBlock, field: ContentField, value: unknown): void {
	Object.defineProperty(b, field, { value, writable: true, enumerable: true, configurable: true });
}

/** The field of a moved block, put in place as a plain field the first time it is read. */
function settle(b: EditorBlock, field: ContentField): unknown {
	const move = moves.get(b)!;
	const value = shiftedField(move.from!, field, move.dOff, move.dLine);
	putInPlace(b, field, value);
	if (--move.left === 0) move.from = null;
	return value;
}

/** A write to a field not yet moved takes the place of the moved value; the block is then a plain one. */
function settleWith(b: EditorBlock, field: ContentField, value: unknown): void {
	for (const f of ['data', 'inlines', 'children'] as const) {
		if (f !== field && Object.getOwnPropertyDescriptor(b, f)?.get) settle(b, f);
	}
	putInPlace(b, field, value);
	const move = moves.get(b)!;
	// Its content is its own now: a later move reads it, and it is no longer known as the others moved.
	moves.set(b, { token: {}, from: null, dOff: 0, dLine: 0, left: 0, extra: move.extra });
}

// The moved blocks' content fields, read through accessors shared by every shell: an object literal
// with getters of its own makes new functions for each shell and leaves it a slow dictionary of fields.
const FIELD_ACCESSORS = {
	data: { get(this: EditorBlock) { return settle(this, 'data'); }, set(this: EditorBlock, v: unknown) { settleWith(this, 'data', v); }, enumerable: true, configurable: true },
	inlines: { get(this: EditorBlock) { return settle(this, 'inlines'); }, set(this: EditorBlock, v: unknown) { settleWith(this, 'inlines', v); }, enumerable: true, configurable: true },
	children: { get(this: EditorBlock) { return settle(this, 'children'); }, set(this: EditorBlock, v: unknown) { settleWith(this, 'children', v); }, enumerable: true, configurable: true }
};
function movedShell(type: EditorBlock['type'], id: string, sourceRange: SourceRange, inlines: boolean, children: boolean, moved: Moved): EditorBlock {
	// One accessor at a time: a descriptor map costs more per shell than the calls.
	const shell = { type, id, sourceRange, [MOVED]: moved };
	Object.defineProperty(shell, 'data', FIELD_ACCESSORS.data);
	if (inlines) Object.defineProperty(shell, 'inlines', FIELD_ACCESSORS.inlines);
	if (children) Object.defineProperty(shell, 'children', FIELD_ACCESSORS.children);
	return shell as unknown as EditorBlock;
}

/** The same block as `shiftBlock` gives, its content moved when first read: a splice moves every block after the edit. */
export function shiftBlockQuick(b: EditorBlock, dOff: number, dLine: number): EditorBlock {
	if (dOff === 0 && dLine === 0) return b;
	const r = b.sourceRange;
	const sourceRange = r.synthetic ? { ...r, startLine: r.startLine + dLine, endLine: r.endLine + dLine } : shiftRange(r, dOff, dLine);
	let had = moves.get(b);
	if (!had) {
		let extra: string[] | null = null;
		for (const k in b) if (!BLOCK_FIELDS.has(k)) (extra ??= []).push(k);
		moves.set(b, (had = { token: {}, from: null, dOff: 0, dLine: 0, left: 0, extra }));
	}
	// A block whose fields were partly moved is read whole from the block it was moved from.
	const from = had.from ?? b;
	const base = had.from ? had : null;
	const inlines = 'inlines' in from;
	const children = 'children' in from;
	const moved: Moved = {
		token: had.token,
		from,
		dOff: (base?.dOff ?? 0) + dOff,
		dLine: (base?.dLine ?? 0) + dLine,
		left: 1 + +inlines + +children,
		extra: had.extra,
		self: null
	};
	const out = movedShell(b.type, b.id, sourceRange, inlines, children, moved);
	moved.self = out;
	if (had.extra) for (const k of had.extra) (out as unknown as Record<string, unknown>)[k] = (b as unknown as Record<string, unknown>)[k];
	return out;
}

function stripLaneIndent(text: string): string {
	return text.split('\n').map((l) => l.replace(/^(?:\t| {2,4})/, '')).join('\n');
}

function shape(b: EditorBlock): string {
	return `${b.type}(${(b.children ?? []).map(shape).join(',')})`;
}

/**
 * `followers` bounds the blocks after the edited one that the document holds (moved along); fewer
 * than all of them make a document for an edit of that block and its neighbour only.
 */
export function tryIncrementalReparse(source: string, fileName: string | null, prev: EditorDocument, req: IncrementalRequest, keepWarnings = true, followers = Infinity): IncrementalResult {
	const loc = findBlockLocation(prev.blocks, req.blockId);
	if (!loc) return { ok: false, reason: 'Inline draft target was not found.' };
	if (loc.block.type !== req.expectedType) return { ok: false, reason: 'Block type mismatch.' };
	if (!isSourceAnchored(loc.block)) return { ok: false, reason: 'Block is not incrementally reparseable.' };
	const top = prev.blocks[loc.topLevelIndex];
	const columns = top.type === 'columns';
	if (!columns && loc.parent !== null) return { ok: false, reason: 'Nested owner requires a full reparse.' };
	if (!columns && !['paragraph', 'heading', 'table'].includes(loc.block.type)) {
		return { ok: false, reason: 'Block type is not incrementally reparseable.' };
	}
	const owner = top;
	const oldStart = owner.sourceRange.start;
	const oldEnd = owner.sourceRange.end;
	const newEnd = oldEnd + (source.length - prev.source.length);
	const boundaryOk =
		oldStart >= 0 && oldEnd >= oldStart && newEnd >= oldStart &&
		source.slice(0, oldStart) === prev.source.slice(0, oldStart) &&
		prev.source.slice(oldEnd) === source.slice(newEnd);
	if (!boundaryOk) return { ok: false, reason: columns ? 'Columns region boundary validation failed.' : 'Edited block boundary validation failed.' };
	const slice = source.slice(oldStart, newEnd);
	const oldSlice = prev.source.slice(oldStart, oldEnd);
	const dOff = newEnd - oldEnd;
	if (!slice.includes(']:') && !oldSlice.includes(']:')) {
		// Neither the old nor the new text of the block holds a definition line, and the lines around it
		// are unchanged: the definitions are the old ones, those after the block moved along.
		const d = collectDefinitionsAndExcluded(prev.source);
		primeDefinitions(source, { defs: d.defs, ordered: d.ordered, excluded: d.excluded.map((e) => (e.start >= oldEnd ? { start: e.start + dOff, end: e.end + dOff } : e)) });
	} else if (!sameDefinitions(collectDefinitionsAndExcluded(prev.source), collectDefinitionsAndExcluded(source))) {
		return { ok: false, reason: columns ? 'Columns edit changes link-reference definitions.' : 'Edit changes link-reference definitions.' };
	}
	if (columns && (slice.includes(']:') || oldSlice.includes(']:'))) {
		const oldRegion = stripLaneIndent(oldSlice);
		if (!sameDefinitions(collectDefinitionsAndExcluded(oldRegion), collectDefinitionsAndExcluded(stripLaneIndent(slice)))) {
			return { ok: false, reason: 'Columns edit changes link-reference definitions.' };
		}
	}
	const read = parseMarkdownDocument(slice, fileName, { allowFrontmatter: false }).blocks.filter(isSourceAnchored);
	if (columns) {
		if (read.length !== 1 || read[0].type !== 'columns' || read[0].sourceRange.start !== 0 || read[0].sourceRange.end !== slice.length) {
			return { ok: false, reason: 'Region did not parse to exactly one columns block.' };
		}
	} else if (read.length !== 1 || read[0].type !== req.expectedType) {
		return { ok: false, reason: 'Slice did not parse to a single expected block.' };
	}
	// Without a CR every line ends in a LF: the block's own line number counts those before it.
	const linesBefore = source.includes('\r') ? lineFeedsBefore(source, oldStart) : owner.sourceRange.startLine;
	const placed = shiftBlock(read[0], oldStart, linesBefore);
	if (columns && shape(placed) !== shape(owner)) return { ok: false, reason: 'Columns subtree structure changed.' };
	const dLine = lineFeedsBetween(slice, 0, slice.length) - lineFeedsBetween(oldSlice, 0, oldSlice.length);
	const after = prev.blocks[loc.topLevelIndex + 1];
	if (after && isSourceAnchored(after)) {
		const r = after.sourceRange;
		if (prev.source.slice(r.start, r.end) !== source.slice(r.start + dOff, r.end + dOff)) {
			return { ok: false, reason: 'Next block source fingerprint mismatch.' };
		}
	}
	const i = loc.topLevelIndex;
	const blocks = splicedMoved(prev.blocks, i, [placed], i + 1, Math.min(prev.blocks.length, i + 1 + followers), dOff, dLine, shiftBlockQuick);
	// Read alone, the block cannot see the list before it.
	markListStarts(source, blocks, loc.topLevelIndex, loc.topLevelIndex + 1);
	let doc: EditorDocument = { source, fileName, blocks, parseWarnings: keepWarnings ? prev.parseWarnings : [] };
	doc = applyInlineSecondPassToBlockIndices(doc, [loc.topLevelIndex], { offset: oldStart, line: linesBefore });
	const [reconciled] = reconcileBlockIds([owner], [doc.blocks[loc.topLevelIndex]]);
	doc.blocks[loc.topLevelIndex] = reconciled;
	if (columns) {
		const found = findBlockLocation(doc.blocks, req.blockId);
		if (!found || found.block.type !== req.expectedType) return { ok: false, reason: 'Edited columns subtree could not be reconciled.' };
	}
	return { ok: true, document: doc, mode: columns ? 'columnsRegion' : 'block', changed: { start: oldStart, oldEnd, newEnd } };
}
