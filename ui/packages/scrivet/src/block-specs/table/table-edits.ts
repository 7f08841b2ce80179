// Table cells, rows and columns: model edits, navigation and the whole-table rewrites.
import type { EditorBlock, EditorDocument, InlineNode, TableCellAddress } from '../../model/types';
import { isSourceAnchored } from '../../model/types';
import { inlineNodesToPlainText } from '../../inline/plain';
import { normalizeBlockSliceReplacement } from '../../writer/serialize';
import { deepCloneInlines, normalizeInlineNodes } from '../../model/inline/inline-edits';
import { patchImageInInlines, patchLinkInInlines, soleInlineNodeAt, unlinkLinkInInlines, type ImageEditPatch, type LinkEditPatch } from '../../model/inline/link-image-edits';

export { soleInlineNodeAt };
import { padRow, serializeTableData, tableCellDisplayPlain, type TableBlockData } from './syntax';
import { applyEditorTransaction, fail, type SourceEditResult } from '../../model/transactions/editor-transaction';
import { replaceBlockByIdTransaction } from '../../model/transactions/block-operations';
import { findBlockLocation } from '../../model/tree';

export { tableCellDisplayPlain };

export function defaultTableBlockData(startLineIndex = 0): TableBlockData {
	return { headers: ['', ''], aligns: [null, null], rows: [], startLineIndex };
}

export function tableCellModelInlines(d: TableBlockData, row: number, col: number): InlineNode[] {
	const inl = row < 0 ? d.headerInlines?.[col] : d.rowInlines?.[row]?.[col];
	return inl ? deepCloneInlines(inl) : [];
}

function copyData(d: TableBlockData): TableBlockData {
	return {
		...d,
		headers: [...d.headers],
		aligns: [...d.aligns],
		rows: d.rows.map((r) => [...r]),
		headerInlines: d.headerInlines?.map((c) => c),
		rowInlines: d.rowInlines?.map((r) => r.map((c) => c))
	};
}

export function setTableCellInlines(data: TableBlockData, row: number, col: number, nodes: InlineNode[]): TableBlockData {
	const d = copyData(data);
	const n = d.headers.length;
	const plain = inlineNodesToPlainText(nodes);
	if (row < 0) {
		d.headers[col] = plain;
		const hi = d.headerInlines ?? [];
		while (hi.length < n) hi.push([]);
		hi[col] = deepCloneInlines(nodes);
		d.headerInlines = hi;
		return d;
	}
	while (d.rows.length <= row) d.rows.push(new Array(n).fill(''));
	d.rows[row] = padRow(d.rows[row], n);
	d.rows[row][col] = plain;
	const ri = d.rowInlines ?? [];
	while (ri.length <= row) ri.push([]);
	while (ri[row].length < n) ri[row].push([]);
	ri[row][col] = deepCloneInlines(nodes);
	d.rowInlines = ri;
	return d;
}

export function appendTableRow(data: TableBlockData): TableBlockData {
	const d = copyData(data);
	d.rows.push(new Array(d.headers.length).fill(''));
	if (d.rowInlines) d.rowInlines.push(d.headers.map(() => []));
	return d;
}

export function appendTableColumn(data: TableBlockData): TableBlockData {
	const d = copyData(data);
	d.headers.push('');
	d.aligns.push(null);
	d.rows = d.rows.map((r) => [...padRow(r, d.headers.length - 1), '']);
	if (d.headerInlines) d.headerInlines.push([]);
	if (d.rowInlines) d.rowInlines = d.rowInlines.map((r) => [...r, []]);
	return d;
}

export type TableMove = 'next' | 'previous' | 'up' | 'down';

export function navigateTableCell(data: TableBlockData, from: TableCellAddress, move: TableMove): TableCellAddress | null {
	const C = data.headers.length;
	const B = data.rows.length;
	const { row: r, col: c } = from;
	switch (move) {
		case 'next':
			if (c + 1 < C) return { row: r, col: c + 1 };
			if (r < 0) return B > 0 ? { row: 0, col: 0 } : null;
			return r + 1 < B ? { row: r + 1, col: 0 } : null;
		case 'previous':
			if (c > 0) return { row: r, col: c - 1 };
			if (r === 0) return { row: -1, col: C - 1 };
			return r > 0 ? { row: r - 1, col: C - 1 } : null;
		case 'down':
			if (r < 0) return B > 0 ? { row: 0, col: c } : null;
			return r + 1 < B ? { row: r + 1, col: c } : null;
		case 'up':
			if (r === 0) return { row: -1, col: c };
			return r > 0 ? { row: r - 1, col: c } : null;
	}
}

/** A table found by id, at the top level or in a column lane, and the document it belongs to. */
type TableAt = { block: EditorBlock; doc: EditorDocument; nested: boolean };

/** The table written again with data `d`; a table in a lane through its owner, so the lane keeps its indentation. */
function rewrite(source: string, at: TableAt, d: TableBlockData): SourceEditResult {
	const b = at.block;
	const { start, end } = b.sourceRange;
	if (at.nested) {
		const built = replaceBlockByIdTransaction(source, at.doc, b.id, { ...b, data: d });
		if (!built.ok) return fail(built.error);
		return { ok: true, source: applyEditorTransaction(source, built.transaction).source, selection: { anchor: start, focus: start } };
	}
	const text = normalizeBlockSliceReplacement(source, start, end, serializeTableData(d));
	return { ok: true, source: source.slice(0, start) + text + source.slice(end), selection: { anchor: start, focus: start } };
}

function tableAt(doc: EditorDocument, blockId: string): TableAt | string {
	const loc = findBlockLocation(doc.blocks, blockId);
	const b = loc?.block;
	if (!loc || !b || b.type !== 'table') return 'Invalid table block.';
	if (!isSourceAnchored(b)) return 'Block is not editable.';
	return { block: b, doc, nested: loc.parent !== null };
}

export function commitTableCellInlineDraft(source: string, doc: EditorDocument, blockId: string, cell: TableCellAddress, nodes: InlineNode[]): SourceEditResult {
	const at = tableAt(doc, blockId);
	if (typeof at === 'string') return fail(at);
	const b = at.block;
	return rewrite(source, at, setTableCellInlines(b.data, cell.row, cell.col, nodes));
}

export function appendTableRowInDocument(source: string, doc: EditorDocument, blockId: string): SourceEditResult {
	const at = tableAt(doc, blockId);
	if (typeof at === 'string') return fail(at);
	const b = at.block;
	const d = appendTableRow(b.data);
	const r = rewrite(source, at, d);
	return r.ok ? { ...r, focusAfter: { mode: 'blockId', blockId: b.id, tableCell: { row: d.rows.length - 1, col: 0 } } } : r;
}

export function appendTableColumnInDocument(source: string, doc: EditorDocument, blockId: string): SourceEditResult {
	const at = tableAt(doc, blockId);
	if (typeof at === 'string') return fail(at);
	const b = at.block;
	const d = appendTableColumn(b.data);
	const r = rewrite(source, at, d);
	return r.ok ? { ...r, focusAfter: { mode: 'blockId', blockId: b.id, tableCell: { row: -1, col: d.headers.length - 1 } } } : r;
}

/**
 * Commits the typed nodes of cell `from` and moves the caret to cell `to` at the same plain offset,
 * clamped to the target's text; the source caret goes to the table start.
 */
export function navigateTableCellInDocument(source: string, doc: EditorDocument, blockId: string, from: TableCellAddress, to: TableCellAddress, nodes: InlineNode[], plainCaret: number): SourceEditResult {
	const at = tableAt(doc, blockId);
	if (typeof at === 'string') return fail(at);
	const b = at.block;
	const d = setTableCellInlines(b.data, from.row, from.col, nodes);
	const r = rewrite(source, at, d);
	if (!r.ok) return r;
	const caret = Math.max(0, Math.min(plainCaret, tableCellDisplayPlain(d, to.row, to.col).length));
	return { ...r, focusAfter: { mode: 'blockId', blockId: b.id, tableCell: { ...to }, plain: { start: caret, end: caret } } };
}

/** Replaces a paragraph or heading by the default table; the caret goes to the header's first cell. */
export function convertBlockToTable(source: string, doc: EditorDocument, blockId: string): SourceEditResult {
	const index = doc.blocks.findIndex((b) => b.id === blockId);
	const b = doc.blocks[index];
	if (!b) return fail('Block not found.');
	if (b.type !== 'paragraph' && b.type !== 'heading') return fail('Block type cannot convert to table.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const r = rewrite(source, { block: b, doc, nested: false }, defaultTableBlockData(b.sourceRange.startLine));
	return r.ok ? { ...r, focusAfter: { mode: 'sourceOffset', offset: b.sourceRange.start } } : r;
}

const LINK_KINDS = ['link', 'autolink'] as const;

function cellEdit(source: string, doc: EditorDocument, blockId: string, cell: TableCellAddress, error: string, kinds: readonly InlineNode['type'][], change: (nodes: InlineNode[]) => InlineNode[] | null, caretAt: number, range: { start: number; end: number }): SourceEditResult {
	const at = tableAt(doc, blockId);
	if (typeof at === 'string') return fail(at);
	const b = at.block;
	const d = b.data as TableBlockData;
	if (cell.col < 0 || cell.col >= d.headers.length || cell.row < -1 || cell.row >= d.rows.length) return fail(error);
	const nodes = tableCellModelInlines(d, cell.row, cell.col);
	const next = soleInlineNodeAt(nodes, range.start, range.end, kinds) < 0 ? null : change(nodes);
	if (!next) return fail(error);
	const normal = normalizeInlineNodes(next);
	const r = rewrite(source, at, setTableCellInlines(d, cell.row, cell.col, normal));
	if (!r.ok) return r;
	const caret = Math.min(caretAt, inlineNodesToPlainText(normal).length);
	return { ...r, focusAfter: { mode: 'blockId', blockId: b.id, tableCell: { ...cell }, plain: { start: caret, end: caret } } };
}

/** Changes the one link the range covers in a cell; the caret goes to the range start. */
export function applyTableCellLinkUpdate(source: string, doc: EditorDocument, blockId: string, cell: TableCellAddress, start: number, end: number, patch: LinkEditPatch): SourceEditResult {
	return cellEdit(source, doc, blockId, cell, 'Could not update link.', LINK_KINDS, (n) => patchLinkInInlines(n, start, end, patch), start, { start, end });
}

/** Replaces the one link the range covers by its label (an address link by its address). */
export function applyTableCellLinkUnlink(source: string, doc: EditorDocument, blockId: string, cell: TableCellAddress, start: number, end: number): SourceEditResult {
	return cellEdit(source, doc, blockId, cell, 'Could not update link.', LINK_KINDS, (n) => unlinkLinkInInlines(n, start, end), start, { start, end });
}

/** Changes the one picture the range covers in a cell; the caret goes to the range end. */
export function applyTableCellImageUpdate(source: string, doc: EditorDocument, blockId: string, cell: TableCellAddress, start: number, end: number, patch: ImageEditPatch): SourceEditResult {
	return cellEdit(source, doc, blockId, cell, 'Could not update image.', ['image'], (n) => patchImageInInlines(n, start, end, patch), end, { start, end });
}
