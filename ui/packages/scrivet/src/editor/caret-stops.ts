// Caret stops in visual order and the rows a vertical (Shift+Up/Down) selection covers.
import type { EditorBlock, TableCellAddress } from '../model/types';
import { blockDisplayPlain } from '../model/display-plain';
import { tableCellDisplayPlain } from '../block-specs/table/syntax';

export type CaretStop =
	| { kind: 'inline'; blockId: string }
	| { kind: 'tableCell'; blockId: string; cell: TableCellAddress }
	| { kind: 'codeFence'; blockId: string };

export interface CaretAddress {
	blockId: string;
	plain: number;
	cell?: TableCellAddress;
}

export type VerticalHighlight = null | { kind: 'all' } | { kind: 'range'; start: number; end: number };

const INLINE_KINDS = new Set(['paragraph', 'heading', 'listItem', 'blockquote']);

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
			else if (b.type === 'codeFence') out.push({ kind: 'codeFence', blockId: b.id });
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

/** The display length of a stop's text: a cell's text, a code block's code, 0 when the block is gone. */
export function stopTextLength(block: EditorBlock | null, cell?: TableCellAddress): number {
	if (!block) return 0;
	if (block.type === 'table' && cell) return tableCellDisplayPlain(block.data, cell.row, cell.col).length;
	return blockDisplayPlain(block).length;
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
