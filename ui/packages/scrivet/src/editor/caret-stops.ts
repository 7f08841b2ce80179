// Caret stops in visual order and the rows a vertical (Shift+Up/Down) selection covers.
import type { EditorBlock, TableCellAddress } from '../model/types';
import { blockDisplayPlain } from '../model/display-plain';
import { tableCellDisplayPlain } from '../block-specs/table/syntax';

export type CaretStop =
	| { kind: 'inline'; blockId: string }
	| { kind: 'tableCell'; blockId: string; cell: TableCellAddress }
	| { kind: 'code'; blockId: string };

export interface CaretAddress {
	blockId: string;
	plain: number;
	cell?: TableCellAddress;
}

export type VerticalHighlight = null | { kind: 'all' } | { kind: 'range'; start: number; end: number };

const INLINE_KINDS = new Set(['paragraph', 'heading', 'listItem', 'blockquote']);

/** Kinds whose text is edited in the code editor: a code block's code, an HTML block's source. */
export const CODE_KINDS: ReadonlySet<string> = new Set(['codeFence', 'htmlBlock']);

export function caretStopKey(blockId: string, cell?: TableCellAddress | null): string {
	return cell ? `${blockId}:${cell.row}:${cell.col}` : blockId;
}

export function stopKey(s: CaretStop): string {
	return s.kind === 'tableCell' ? caretStopKey(s.blockId, s.cell) : s.blockId;
}

/** Depth first: a block's own stops, then its children's. */
export function buildCaretStops(blocks: EditorBlock[]): CaretStop[] {
	const out: CaretStop[] = [];
	const walk = (list: EditorBlock[]) => {
		for (const b of list) {
			if (INLINE_KINDS.has(b.type)) out.push({ kind: 'inline', blockId: b.id });
			else if (CODE_KINDS.has(b.type)) out.push({ kind: 'code', blockId: b.id });
			else if (b.type === 'table') {
				const cols = b.data.headers.length;
				for (let c = 0; c < cols; c++) out.push({ kind: 'tableCell', blockId: b.id, cell: { row: -1, col: c } });
				for (let r = 0; r < b.data.rows.length; r++) for (let c = 0; c < cols; c++) out.push({ kind: 'tableCell', blockId: b.id, cell: { row: r, col: c } });
			}
			if (b.children) walk(b.children);
		}
	};
	walk(blocks);
	return out;
}

export function indexOfStop(stops: CaretStop[], blockId: string, cell?: TableCellAddress | null): number {
	const key = caretStopKey(blockId, cell);
	return stops.findIndex((s) => stopKey(s) === key);
}

/** A stop's text: a cell's text, a code block's code, an HTML block's source, nothing when the block is gone. */
function stopText(block: EditorBlock | null, cell?: TableCellAddress): string {
	if (!block) return '';
	if (block.type === 'table' && cell) return tableCellDisplayPlain(block.data, cell.row, cell.col);
	if (block.type === 'htmlBlock') return String(block.data?.html ?? '');
	return blockDisplayPlain(block);
}

export function stopTextLength(block: EditorBlock | null, cell?: TableCellAddress): number {
	return stopText(block, cell).length;
}

/**
 * Where a caret arriving at a column lands in a stop: on its first line coming down, on its last
 * coming up, the column clamped to that line.
 */
export function stopOffsetAtColumn(block: EditorBlock | null, cell: TableCellAddress | undefined, column: number, line: 'first' | 'last'): number {
	const text = stopText(block, cell);
	const start = line === 'first' ? 0 : text.lastIndexOf('\n') + 1;
	const nl = text.indexOf('\n', start);
	const end = nl < 0 ? text.length : nl;
	return start + Math.max(0, Math.min(column, end - start));
}

export function verticalHighlightForAddress(stops: CaretStop[], row: { blockId: string; cell?: TableCellAddress | null }, length: number, anchor: CaretAddress, focus: CaretAddress): VerticalHighlight {
	const i = indexOfStop(stops, row.blockId, row.cell);
	const a = indexOfStop(stops, anchor.blockId, anchor.cell);
	const f = indexOfStop(stops, focus.blockId, focus.cell);
	if (i < 0 || a < 0 || f < 0) return null;
	const low = Math.min(a, f);
	const high = Math.max(a, f);
	if (i < low || i > high) return null;
	if (i > low && i < high) return { kind: 'all' };
	if (low === high) return { kind: 'range', start: Math.min(anchor.plain, focus.plain), end: Math.max(anchor.plain, focus.plain) };
	const top = a < f ? anchor : focus;
	const bottom = a < f ? focus : anchor;
	if (i === low) return { kind: 'range', start: top.plain, end: length };
	return { kind: 'range', start: 0, end: bottom.plain };
}
