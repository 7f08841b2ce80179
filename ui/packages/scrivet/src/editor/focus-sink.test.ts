// @vitest-environment node
// The block at a source offset, found by halving the top level, is the one a walk of every block finds.
import { describe, expect, it } from 'vitest';
import { readDocument } from '../reparse/coordinator';
import { shiftBlockQuick } from '../reparse/incremental';
import type { EditorBlock } from '../model/types';
import { deepestBlockAtSourceOffset, deepestBlockWalked } from './focus-sink';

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
