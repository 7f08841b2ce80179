// @vitest-environment node
// The block at a source offset, found by halving the top level, is the one a walk of every block finds;
// a selection told again at the same place is no change.
import { describe, expect, it } from 'vitest';
import { readDocument } from '../reparse/coordinator';
import { shiftBlockQuick } from '../reparse/incremental';
import type { DocumentSelection, EditorBlock } from '../model/types';
import { deepestBlockAtSourceOffset, deepestBlockWalked, DocumentFocusSink } from './focus-sink';

function walkedAt(blocks: EditorBlock[], offset: number): string | null {
	return deepestBlockWalked(blocks, offset)?.id ?? null;
}

describe('the block at a source offset', () => {
	const note = [
		'---\ntitle: x\n---',
		'# Heading',
		'Paragraph *one*\nsecond line',
		'- item\n  - nested\n- [x] task',
		'> quoted\n> > deeper',
		'> [!note] Callout\n> inside',
		'+++ Toggle\nhidden\n+++',
		'| a | b |\n| --- | --- |\n| 1 | 2 |',
		'```js\ncode\n```',
		'<div>\nhtml\n</div>',
		'---',
		'<columns>\n<column>\nleft\n</column>\n<column>\nright\n</column>\n</columns>',
		'last'
	].join('\n\n');
	const read = readDocument(note).blocks;
	// The same note one line lower, its blocks moved (their content moved when read).
	const moved = read.map((b) => shiftBlockQuick(b, 1, 1));

	it.each([
		['read', read, 0],
		['moved', moved, 1]
	])('is found at every offset of a note of every kind (%s)', (_, blocks, shift) => {
		for (let at = 0; at <= note.length + shift + 1; at++) expect([at, deepestBlockAtSourceOffset(blocks, at)?.id ?? null]).toEqual([at, walkedAt(blocks, at)]);
	});
});

describe('the document selection told again', () => {
	const at = (blockId: string, start: number, end = start, tableCell?: { row: number; col: number }) => ({ blockId, plain: { start, end }, ...(tableCell ? { tableCell } : {}) });

	it.each<[string, DocumentSelection, DocumentSelection, boolean]>([
		['the same caret: no change', at('a', 3), at('a', 3), false],
		['the same range, ends as given: no change', at('a', 5, 2), at('a', 5, 2), false],
		['the same table cell: no change', at('t', 1, 1, { row: 0, col: 1 }), at('t', 1, 1, { row: 0, col: 1 }), false],
		['a caret moved: a change', at('a', 3), at('a', 4), true],
		['a range grown: a change', at('a', 3), at('a', 3, 5), true],
		['another block: a change', at('a', 3), at('b', 3), true],
		['another table cell: a change', at('t', 0, 0, { row: 0, col: 1 }), at('t', 0, 0, { row: 1, col: 1 }), true],
		['a cell, then its table: a change', at('t', 0, 0, { row: 0, col: 1 }), at('t', 0), true],
		['no range, then a caret: a change', { blockId: 'a' }, at('a', 0), true]
	])('%s', (_, first, next, notifies) => {
		const told: unknown[] = [];
		const sink = new DocumentFocusSink((sel) => told.push(sel));
		sink.emitDocumentSelection(first, false);
		sink.emitDocumentSelection(next, false);
		expect(told).toEqual(notifies ? [first, next] : [first]);
		expect(sink.documentSelection).toEqual(notifies ? next : first);
	});

	it('a cleared selection cleared again notifies once', () => {
		const told: unknown[] = [];
		const sink = new DocumentFocusSink((sel) => told.push(sel));
		sink.setDocumentSelection(at('a', 1));
		sink.setDocumentSelection(null);
		sink.setDocumentSelection(null);
		expect(told).toEqual([at('a', 1), null]);
	});
});
