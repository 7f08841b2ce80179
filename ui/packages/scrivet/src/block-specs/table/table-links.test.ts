// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MarkdownEditor } from '../../editor/markdown-editor.svelte';
import { syntheticInlineRange, type InlineNode } from '../../model/types';

const NOTE = 'Intro\n\n| a | b |\n| --- | --- |\n| see [site](https://x.test) now | ![pic](p.png) |\n| <https://auto.test> | x \\| y |\n\nOutro\n';

function editor(): MarkdownEditor {
	const e = new MarkdownEditor();
	e.setSource(NOTE);
	return e;
}
const tableId = (e: MarkdownEditor) => e.document.blocks.find((b) => b.type === 'table')!.id;
const text = (t: string): InlineNode => ({ type: 'text', text: t, sourceRange: syntheticInlineRange() });

describe('links and pictures in table cells', () => {
	it('keeps cells with links, pictures and escaped bars as written when another cell is typed in', () => {
		const e = editor();
		const id = tableId(e);
		expect(e.commitTableCellInlineDraftAtBlock(id, -1, 0, [text('A')], 1)).toBe(true);
		expect(e.source).toBe(NOTE.replace('| a |', '| A |'));
	});

	it.each([
		['link update', (e: MarkdownEditor, id: string) => e.applyInlineLinkEditAtBlock(id, 4, 8, { label: 'home', href: 'https://y.test', title: null }, { row: 0, col: 0 }), '| see [home](https://y.test) now | ![pic](p.png) |', 4],
		['unlink', (e: MarkdownEditor, id: string) => e.applyInlineLinkUnlinkAtBlock(id, 4, 8, { row: 0, col: 0 }), '| see site now | ![pic](p.png) |', 4],
		['address link unlink', (e: MarkdownEditor, id: string) => e.applyInlineLinkUnlinkAtBlock(id, 0, 17, { row: 1, col: 0 }), '| https://auto.test | x \\| y |', 0],
		['picture update', (e: MarkdownEditor, id: string) => e.applyInlineImageEditAtBlock(id, 0, 3, { href: 'q.png', title: 'Q', displayWidth: null, floatAlign: null }, { row: 0, col: 1 }), '| see [site](https://x.test) now | ![pic](q.png "Q") |', 3]
	])('%s rewrites only that cell and leaves the caret in it', (_name, run, line, caret) => {
		const e = editor();
		const id = tableId(e);
		expect(run(e, id)).toBe(true);
		expect(e.source.split('\n')).toContain(line);
		expect(e.source.startsWith('Intro\n\n| a | b |\n| --- | --- |\n')).toBe(true);
		expect(e.source.endsWith('\n\nOutro\n')).toBe(true);
		expect(e.source).toContain('x \\| y');
		expect(e.documentSelection?.tableCell).toBeDefined();
		expect(e.documentSelection?.plain?.start).toBe(caret);
		expect(e.undo()).toBe(true);
		expect(e.source).toBe(NOTE);
	});

	it.each([
		['a range that is not exactly one link', (e: MarkdownEditor, id: string) => e.applyInlineLinkUnlinkAtBlock(id, 3, 8, { row: 0, col: 0 }), 'Could not update link.'],
		['a link edit on a picture', (e: MarkdownEditor, id: string) => e.applyInlineLinkUnlinkAtBlock(id, 0, 3, { row: 0, col: 1 }), 'Could not update link.'],
		['a picture edit on a link', (e: MarkdownEditor, id: string) => e.applyInlineImageEditAtBlock(id, 4, 8, { href: 'q.png', title: null, displayWidth: null, floatAlign: null }, { row: 0, col: 0 }), 'Could not update image.'],
		['an unsafe address', (e: MarkdownEditor, id: string) => e.applyInlineLinkEditAtBlock(id, 4, 8, { label: 'x', href: 'javascript:alert(1)', title: null }, { row: 0, col: 0 }), 'Could not update link.'],
		['a cell outside the table', (e: MarkdownEditor, id: string) => e.applyInlineLinkUnlinkAtBlock(id, 0, 1, { row: 5, col: 0 }), 'Could not update link.']
	])('refuses %s and changes nothing', (_name, run, message) => {
		const e = editor();
		expect(run(e, tableId(e))).toBe(false);
		expect(e.error).toBe(message);
		expect(e.source).toBe(NOTE);
	});

	it('refuses without a cell, outside a table and when read-only', () => {
		const e = editor();
		const id = tableId(e);
		expect(e.applyInlineLinkUnlinkAtBlock(id, 4, 8)).toBe(false);
		expect(e.applyInlineLinkUnlinkAtBlock(e.document.blocks[0].id, 0, 1, { row: 0, col: 0 })).toBe(false);
		e.setReadonly(true);
		expect(e.applyInlineLinkUnlinkAtBlock(id, 4, 8, { row: 0, col: 0 })).toBe(false);
		expect(e.source).toBe(NOTE);
	});
});
