// @vitest-environment node
// A table in a column lane takes every table edit as a top-level table does: only its own lines change,
// and they keep the lane's indentation.
import { expect, it } from 'vitest';
import { MarkdownEditor } from '../../editor/markdown-editor.svelte';
import { findBlockLocation } from '../../model/tree';
import { syntheticInlineRange, type EditorBlock, type InlineNode } from '../../model/types';

const lane = (...table: string[]) => `<columns>\n\t<column width="0.5">\n\tleft\n\n\t${table.join('\n\t')}\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>\n`;
const NOTE = lane('| a | b |', '| --- | --- |', '| see [site](https://x.test) now | ![pic](p.png) |');
const text = (t: string): InlineNode[] => [{ type: 'text', text: t, sourceRange: syntheticInlineRange() }];

function tableIn(blocks: EditorBlock[]): EditorBlock | undefined {
	for (const b of blocks) {
		if (b.type === 'table') return b;
		const inner = tableIn(b.children ?? []);
		if (inner) return inner;
	}
}

it.each([
	['a cell typed in', (e: MarkdownEditor, id: string) => e.commitTableCellInlineDraftAtBlock(id, -1, 0, text('A'), 1), lane('| A | b |', '| --- | --- |', '| see [site](https://x.test) now | ![pic](p.png) |')],
	['Tab to the next cell', (e: MarkdownEditor, id: string) => e.navigateTableCellById(id, { row: -1, col: 0 }, { row: -1, col: 1 }, text('head'), 4), lane('| head | b |', '| --- | --- |', '| see [site](https://x.test) now | ![pic](p.png) |')],
	['a row added', (e: MarkdownEditor, id: string) => e.appendTableRowById(id), lane('| a | b |', '| --- | --- |', '| see [site](https://x.test) now | ![pic](p.png) |', '|  |  |')],
	['a column added', (e: MarkdownEditor, id: string) => e.appendTableColumnById(id), lane('| a | b |  |', '| --- | --- | --- |', '| see [site](https://x.test) now | ![pic](p.png) |  |')],
	['a link changed', (e: MarkdownEditor, id: string) => e.applyInlineLinkEditAtBlock(id, 4, 8, { label: 'home', href: 'https://y.test', title: null }, { row: 0, col: 0 }), lane('| a | b |', '| --- | --- |', '| see [home](https://y.test) now | ![pic](p.png) |')],
	['a link taken off', (e: MarkdownEditor, id: string) => e.applyInlineLinkUnlinkAtBlock(id, 4, 8, { row: 0, col: 0 }), lane('| a | b |', '| --- | --- |', '| see site now | ![pic](p.png) |')],
	['a picture changed', (e: MarkdownEditor, id: string) => e.applyInlineImageEditAtBlock(id, 0, 3, { href: 'q.png', title: null, displayWidth: null, floatAlign: null }, { row: 0, col: 1 }), lane('| a | b |', '| --- | --- |', '| see [site](https://x.test) now | ![pic](q.png) |')]
])('a table in a column lane: %s', (_name, run, saved) => {
	const e = new MarkdownEditor();
	e.setSource(NOTE);
	const id = tableIn(e.document.blocks)!.id;
	expect(run(e, id)).toBe(true);
	expect(e.error).toBeNull();
	expect(e.source).toBe(saved);
	const sel = e.documentSelection;
	expect(sel && findBlockLocation(e.document.blocks, sel.blockId)?.block.type).toBe('table');
	expect(e.undo()).toBe(true);
	expect(e.source).toBe(NOTE);
});
