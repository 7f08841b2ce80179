// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MarkdownEditor } from '../../editor/markdown-editor.svelte';
import { parseMarkdownDocument } from '../../reader/parse-document';
import { applyInlineSecondPass } from '../../inline/second-pass';
import { syntheticInlineRange, type EditorDocument, type InlineNode, type TableCellAddress } from '../../model/types';
import { navigateTableCell, navigateTableCellInDocument, type TableMove } from './table-edits';
import type { TableBlockData } from './syntax';

const text = (t: string): InlineNode[] => [{ type: 'text', text: t, sourceRange: syntheticInlineRange() }];
const data = (cols: number, rows: number): TableBlockData => ({
	headers: new Array(cols).fill('h'),
	aligns: new Array(cols).fill(null),
	rows: Array.from({ length: rows }, () => new Array(cols).fill('c')),
	startLineIndex: 0
});
const at = (row: number, col: number): TableCellAddress => ({ row, col });

describe('moving between table cells', () => {
	it.each<[string, TableBlockData, TableCellAddress, TableMove, TableCellAddress | null]>([
		['next in a row', data(2, 2), at(-1, 0), 'next', at(-1, 1)],
		['next from the header end to the first body cell', data(2, 2), at(-1, 1), 'next', at(0, 0)],
		['next from the header end without body rows', data(2, 0), at(-1, 1), 'next', null],
		['next wraps to the following row', data(2, 2), at(0, 1), 'next', at(1, 0)],
		['next from the last cell', data(2, 2), at(1, 1), 'next', null],
		['previous from the first body cell to the header end', data(3, 1), at(0, 0), 'previous', at(-1, 2)],
		['previous wraps to the row above', data(3, 2), at(1, 0), 'previous', at(0, 2)],
		['previous from the first header cell', data(2, 2), at(-1, 0), 'previous', null],
		['down from the header', data(2, 1), at(-1, 1), 'down', at(0, 1)],
		['down from the header without body rows', data(2, 0), at(-1, 0), 'down', null],
		['down from the last row', data(2, 2), at(1, 0), 'down', null],
		['up from the first row to the header', data(2, 2), at(0, 1), 'up', at(-1, 1)],
		['up from a later row', data(2, 3), at(2, 0), 'up', at(1, 0)],
		['up from the header', data(2, 2), at(-1, 0), 'up', null]
	])('%s', (_name, d, from, move, to) => {
		expect(navigateTableCell(d, from, move)).toEqual(to);
	});
});

const NOTE = 'Top\n\n| a | bb |\n| --- | --- |\n| longer text | x |\n\nEnd\n';
const read = (s: string) => applyInlineSecondPass(parseMarkdownDocument(s, null));
const tableIndex = (s: string) => read(s).blocks.findIndex((b) => b.type === 'table');

describe('navigateTableCellInDocument', () => {
	it('commits the left cell and puts the caret in the target at the same offset, clamped to its text', () => {
		const doc = read(NOTE);
		const i = tableIndex(NOTE);
		const r = navigateTableCellInDocument(NOTE, doc, doc.blocks[i].id, at(0, 0), at(-1, 0), text('longer words'), 8);
		expect(r.ok).toBe(true);
		if (!r.ok) return;
		expect(r.source).toBe('Top\n\n| a | bb |\n| --- | --- |\n| longer words | x |\n\nEnd\n');
		expect(r.selection).toEqual({ anchor: 5, focus: 5 });
		expect(r.focusAfter).toEqual({ mode: 'blockId', blockId: doc.blocks[i].id, tableCell: at(-1, 0), plain: { start: 1, end: 1 } });
		const kept = navigateTableCellInDocument(NOTE, doc, doc.blocks[i].id, at(-1, 1), at(0, 0), text('bb'), 2);
		expect(kept.ok && kept.source).toBe(NOTE);
		expect(kept.ok && kept.focusAfter).toMatchObject({ plain: { start: 2, end: 2 } });
	});

	it.each([
		['a block that is not a table', (d: EditorDocument) => d.blocks[0].id, 'Invalid table block.'],
		['no block', () => 'missing', 'Invalid table block.']
	])('refuses %s', (_name, id, message) => {
		const doc = read(NOTE);
		expect(navigateTableCellInDocument(NOTE, doc, id(doc), at(0, 0), at(0, 1), text('x'), 0)).toEqual({ ok: false, error: message });
	});

	it('moves the editor caret to the target cell and keeps the move and the typing one undo step', () => {
		const e = new MarkdownEditor();
		e.setSource(NOTE);
		const id = e.document.blocks[tableIndex(NOTE)].id;
		e.beginPlainEditSessionForBlock(id);
		expect(e.navigateTableCellById(id, at(0, 0), at(0, 1), text('longer words'), 6)).toBe(true);
		expect(e.source).toContain('| longer words | x |');
		expect(e.documentSelection).toMatchObject({ tableCell: at(0, 1), plain: { start: 1, end: 1 } });
		expect(e.takePendingFocusForBlock(e.documentSelection!.blockId, at(0, 1))).toBe(true);
		expect(e.undo()).toBe(true);
		expect(e.source).toBe(NOTE);
		e.setReadonly(true);
		expect(e.navigateTableCellById(id, at(0, 0), at(0, 1), text('y'), 0)).toBe(false);
		expect(e.source).toBe(NOTE);
	});
});
