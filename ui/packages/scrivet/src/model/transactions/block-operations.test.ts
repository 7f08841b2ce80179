// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { checkEdit, editorDoc, type EditExpectation } from '../../test-support/check-edit';
import { applyEditorTransaction } from './editor-transaction';
import { buildStructuralReplaceOps } from './structural-transaction';
import {
	deleteBlockByIdTransaction,
	deleteBlockTransaction,
	duplicateBlockByIdTransaction,
	insertEmptyParagraphRelative,
	mergeWithPreviousBlock,
	moveBlockSiblingByIdTransaction,
	moveBlockToIndex,
	moveBlockToIndexOneRead,
	promoteBlockChildrenByIdTransaction,
	splitBlockAtPlainOffset,
	swapAdjacentBlocks,
	convertParagraphToHeading,
	convertHeadingToParagraph,
	commitBlockInlineDraftTransaction,
	applyInlineWrap,
	projectSourceLines,
	mapProjectedSourceOffset
} from './block-operations';
import type { EditorDocument } from '../types';
import { deepCloneBlocks } from '../tree';
import { readDocument } from '../../reparse/coordinator';
import { buildDetachedInlines } from '../../inline/build-inlines';
import { parseMarkdownDocument } from '../../reader/parse-document';
import { fencePairsStayInBlocks } from '../../reparse/region';

// Every reading of a text passes here: the reorder tests count the readings of the whole text.
vi.mock('../../reader/parse-document', async (importOriginal) => {
	const m = await importOriginal<typeof import('../../reader/parse-document')>();
	return { ...m, parseMarkdownDocument: vi.fn(m.parseMarkdownDocument) };
});

type Case = { name: string; source: string; run: (src: string, doc: EditorDocument) => Parameters<typeof checkEdit>[1]; want: (doc: EditorDocument) => EditExpectation };

const id = (doc: EditorDocument, i: number, ...path: number[]) => {
	let b = doc.blocks[i];
	for (const p of path) b = b.children![p];
	return b.id;
};

const cases: Case[] = [
	{
		name: 'moving a top-level paragraph up by id falls back to the reorder by swaps',
		source: 'a\r\n\r\nb\r\n\r\n# c\r\n',
		run: (s, d) => moveBlockSiblingByIdTransaction(s, d, id(d, 1), 'up'),
		want: (d) => ({ source: 'b\r\n\r\na\r\n\r\n# c\r\n', keptIds: [id(d, 0), id(d, 1)], focus: { mode: 'blockId', blockId: id(d, 1) } })
	},
	{
		name: 'duplicating a nested list item gives the copy new ids and keeps the rest',
		source: 'intro\n\n- a\n    - b\n    - c\n\ntail\n',
		run: (s, d) => duplicateBlockByIdTransaction(s, d, id(d, 1, 0)),
		want: () => ({ tree: ['paragraph:intro', 'listItem:a', '  listItem:b', '  listItem:b', '  listItem:c', 'paragraph:tail'], within: [7, 30], focus: { mode: 'siblingOffset', offset: 1 } })
	},
	{
		name: 'duplicating the last numbered item keeps the blank line before the bullet list after it',
		source: '1. a\n2. b\n\n- x\n',
		run: (s, d) => duplicateBlockByIdTransaction(s, d, id(d, 1)),
		want: () => ({ source: '1. a\n2. b\n3. b\n\n- x\n' })
	},
	{
		name: 'deleting the last top-level block leaves one empty paragraph and the caret at 0',
		source: 'only\n',
		run: (s, d) => deleteBlockByIdTransaction(s, d, id(d, 0)),
		want: () => ({ tree: ['paragraph:'], focus: { mode: 'sourceOffset', offset: 0 } })
	},
	{
		name: 'deleting the only block of a column lane leaves an empty paragraph in the lane',
		source: '<columns>\n\t<column>\n\tleft\n\t</column>\n\t<column>\n\tright\n\t</column>\n</columns>\n',
		run: (s, d) => deleteBlockByIdTransaction(s, d, id(d, 0, 0, 0)),
		want: () => ({ tree: ['columns:', '  column:', '    paragraph:', '  column:', '    paragraph:right'] })
	},
	{
		name: 'deleting a block by index removes only its slice',
		source: 'a\n\nb\n\nc\n',
		run: (s, d) => deleteBlockTransaction(s, d, 1),
		want: () => ({ tree: ['paragraph:a', 'paragraph:c'], within: [3, 5], caret: 3 })
	},
	{
		name: 'deleting a synthetic block is refused',
		source: 'a\n',
		run: (s, d) => deleteBlockTransaction(s, { ...d, blocks: [{ ...d.blocks[0], sourceRange: { start: -1, end: -1, startLine: 0, endLine: 0, synthetic: true } }] }, 0),
		want: () => ({ error: 'Cannot delete synthetic block.' })
	},
	{
		name: 'promoting a quote row lifts its children into its place',
		source: 'x\n\n- a\n    - b\n    - c\n',
		run: (s, d) => promoteBlockChildrenByIdTransaction(s, d, id(d, 1)),
		want: () => ({ tree: ['paragraph:x', 'listItem:b', 'listItem:c'], focus: { mode: 'blockId', plain: { start: 1, end: 1 } } })
	},
	{
		name: 'an inline draft commit rewrites only its paragraph, CR LF kept',
		source: 'one\r\n\r\ntwo\r\n\r\nthree\r\n',
		run: (s, d) => commitBlockInlineDraftTransaction(s, d, id(d, 1), buildDetachedInlines('two **bold**'), 99),
		want: (d) => ({ source: 'one\r\n\r\ntwo **bold**\r\n\r\nthree\r\n', keptIds: [id(d, 0), id(d, 2)], focus: { mode: 'blockId', blockId: id(d, 1), plain: { start: 8, end: 8 } } })
	},
	{
		name: 'typing in a paragraph leaves a list numbered by hand elsewhere byte for byte',
		source: '1. a\n1. b\n\npara\n',
		run: (s, d) => commitBlockInlineDraftTransaction(s, d, id(d, 2), buildDetachedInlines('para!'), 5),
		want: () => ({ source: '1. a\n1. b\n\npara!\n' })
	},
	{
		name: 'an inline draft commit on a table is refused',
		source: '| a | b |\n| --- | --- |\n| 1 | 22 |\n',
		run: (s, d) => commitBlockInlineDraftTransaction(s, d, id(d, 0), [], 0),
		want: () => ({ error: 'Block mutation failed.' })
	},
	{
		name: 'an inline draft that changes nothing is no change',
		source: 'same\n',
		run: (s, d) => commitBlockInlineDraftTransaction(s, d, id(d, 0), buildDetachedInlines('same'), 0),
		want: () => ({ error: 'Block mutation made no source changes.', reason: 'no-change' })
	},
	{
		name: 'splitting a paragraph at its very start is refused',
		source: 'hello\n',
		run: (s, d) => splitBlockAtPlainOffset(s, d, 0, 0),
		want: () => ({ error: 'Use empty paragraph insert for boundary split.' })
	},
	{
		name: 'splitting a paragraph outside its text is refused',
		source: 'hello\n',
		run: (s, d) => splitBlockAtPlainOffset(s, d, 0, 9),
		want: () => ({ error: 'Caret out of range.' })
	},
	{
		name: 'splitting a bold word keeps the mark on both halves',
		source: 'x\n\nab **cd** ef\n\ny\n',
		run: (s, d) => splitBlockAtPlainOffset(s, d, 1, 4),
		want: () => ({ source: 'x\n\nab **c**\n\n**d** ef\n\ny\n', caret: 3 + 'ab **c**'.length + 2 })
	},
	{
		name: 'splitting a heading makes the right half a paragraph without leading space',
		source: '## Two words\n',
		run: (s, d) => splitBlockAtPlainOffset(s, d, 0, 3),
		want: () => ({ tree: ['heading:Two', 'paragraph:words'] })
	},
	{
		name: 'inserting an empty paragraph after a block between two others',
		source: 'a\r\n\r\nb\r\n',
		run: (s, d) => insertEmptyParagraphRelative(s, d, 0, 'after'),
		want: () => ({ tree: ['paragraph:a', 'paragraph:', 'paragraph:b'], within: [3, 3] })
	},
	{
		name: 'inserting an empty paragraph before the first block',
		source: 'a\n',
		run: (s, d) => insertEmptyParagraphRelative(s, d, 0, 'before'),
		want: () => ({ source: ' \n\na\n', caret: 1, tree: ['paragraph:', 'paragraph:a'] })
	},
	{
		name: 'merging an empty paragraph into a preceding table puts the caret at the end of its last cell',
		source: '| a | b |\n| --- | --- |\n| 1 | 22 |\n\n \n',
		run: (s, d) => mergeWithPreviousBlock(s, d, 1),
		want: (d) => ({ tree: ['table:'], focus: { mode: 'blockId', blockId: id(d, 0), tableCell: { row: 0, col: 1 }, plain: { start: 2, end: 2 } } })
	},
	{
		name: 'merging paragraphs with spaces at the seam joins them with one space',
		source: 'left \n\n right\n',
		run: (s, d) => mergeWithPreviousBlock(s, d, 1),
		want: (d) => ({ tree: ['paragraph:left right'], focus: { blockId: id(d, 0), plain: { start: 5, end: 5 } } })
	},
	{
		name: 'merging two headings keeps the smaller level',
		source: '### a\n\n# b\n',
		run: (s, d) => mergeWithPreviousBlock(s, d, 1),
		want: () => ({ source: '# a b\n', focus: { plain: { start: 2, end: 2 } } })
	},
	{
		name: 'merging a paragraph into a heading joins the lines',
		source: '# Title\n\nmore  \ntext\n',
		run: (s, d) => mergeWithPreviousBlock(s, d, 1),
		want: () => ({ source: '# Title more text\n', focus: { plain: { start: 6, end: 6 } } })
	},
	{
		name: 'merging into nothing is refused',
		source: 'a\n',
		run: (s, d) => mergeWithPreviousBlock(s, d, 0),
		want: () => ({ error: 'Nothing to merge into.' })
	},
	{
		name: 'merging a list item into a paragraph is not supported',
		source: 'a\n\n- b\n',
		run: (s, d) => mergeWithPreviousBlock(s, d, 1),
		want: () => ({ error: 'Merge not supported for this block pair.' })
	},
	{
		name: 'swapping a heading with a final unterminated paragraph keeps the length and a blank line',
		source: '# h\n\nb',
		run: (s, d) => swapAdjacentBlocks(s, d, 0),
		want: () => ({ source: 'b\n\n# h', tree: ['paragraph:b', 'heading:h'] })
	},
	{
		name: 'swapping across no gap at all keeps the two lines apart',
		source: '# h\nb',
		run: (s, d) => swapAdjacentBlocks(s, d, 0),
		want: () => ({ source: 'b\n# h', tree: ['paragraph:b', 'heading:h'] })
	},
	{
		name: 'swapping front matter is refused',
		source: '---\na: 1\n---\ntext\n',
		run: (s, d) => swapAdjacentBlocks(s, d, 0),
		want: () => ({ error: 'Frontmatter block is pinned to the top.' })
	},
	{
		name: 'moving the last block to the top keeps the irregular gaps with their blocks',
		source: 'a\n\n\n\nb\n\nc\n',
		run: (s, d) => moveBlockToIndex(s, d, 2, 0),
		want: () => ({ tree: ['paragraph:c', 'paragraph:a', 'paragraph:b'], caret: 0 })
	},
	{
		name: 'reordering an empty index is refused',
		source: 'a\n',
		run: (s, d) => moveBlockToIndex(s, d, 0, 3),
		want: () => ({ error: 'Invalid block index.' })
	},
	{
		name: 'a paragraph becomes a heading',
		source: 'x\r\n\r\nPlan  \r\n',
		run: (s, d) => convertParagraphToHeading(s, d, 1, 2),
		want: () => ({ source: 'x\r\n\r\n## Plan\r\n' })
	},
	{
		name: 'a heading becomes a paragraph; a paragraph is not a heading',
		source: '# T\n',
		run: (s, d) => convertHeadingToParagraph(s, d, 0),
		want: () => ({ source: 'T\n', caret: 1 })
	},
	{
		name: 'wrapping a word of a heading in bold puts the caret after the mark',
		source: '# one two\n',
		run: (s, d) => applyInlineWrap(s, d, 0, 4, 7, 'strong'),
		want: () => ({ source: '# one **two**\n', caret: '# one **two**'.length })
	},
	{
		name: 'wrapping in a list item is refused',
		source: '- a\n',
		run: (s, d) => applyInlineWrap(s, d, 0, 0, 1, 'strong'),
		want: () => ({ error: 'Inline formatting applies to paragraphs and headings only.' })
	}
];

describe('block operations', () => {
	it.each(cases)('$name', ({ source, run, want }) => {
		const { doc, coordinator } = editorDoc(source);
		checkEdit(source, run(source, doc), want(doc), coordinator);
	});
});

describe('structural diff', () => {
	it('one changed segment gives one replacement; two give one whole-document replacement keeping gaps', () => {
		const source = 'a\n\n\n- x\n- y\n\n\n\nb\n\nc\n';
		const { doc } = editorDoc(source);
		const one = deepCloneBlocks(doc.blocks);
		one[4].data = { ...one[4].data, lines: [{ text: 'C', softBreakAfter: false }] };
		delete one[4].inlines;
		const ops1 = buildStructuralReplaceOps(source, doc.blocks, one);
		expect(ops1).toHaveLength(1);
		expect(applyEditorTransaction(source, { id: 't', operations: ops1, selection: { anchor: 0, focus: 0 } }).source).toBe('a\n\n\n- x\n- y\n\n\n\nb\n\nC\n');
		// The list's second item goes down to the end: two segments change.
		const two = deepCloneBlocks(doc.blocks);
		const [y] = two.splice(2, 1);
		two.push(y);
		const ops2 = buildStructuralReplaceOps(source, doc.blocks, two);
		expect(ops2).toHaveLength(1);
		const out = applyEditorTransaction(source, { id: 't', operations: ops2, selection: { anchor: 0, focus: 0 } }).source;
		expect(out).toBe('a\n\n\n- x\n\n\n\nb\n\nc\n\n- y\n');
	});
});

describe('one-read reorder', () => {
	it.each([
		['a\n\nb\n\nc\n\nd\n', 3, 0],
		['# h\nb\n\n- x\n- y\n\nz', 0, 2],
		['a\n\n\n\nb\n\n> q\n\nc', 3, 1],
		['a\nb\n', 0, 0]
	])('%j moving %i to %i equals the stepwise reorder', (source, from, to) => {
		const { doc } = editorDoc(source);
		expect(moveBlockToIndexOneRead(source, doc, from, to)).toEqual(moveBlockToIndex(source, doc, from, to));
	});

	it('moves the last of many mixed blocks to the top as the stepwise reorder does', () => {
		const kinds = ['para {i}\n', '# head {i}\n', '- item {i}\n- more\n', '> quote {i}\n', '```\ncode {i}\n```\n', '1. one {i}\n'];
		const source = Array.from({ length: 60 }, (_, i) => kinds[i % kinds.length].replace('{i}', String(i))).join('\n') + '\nlast';
		const { doc } = editorDoc(source);
		const last = doc.blocks.length - 1;
		const one = moveBlockToIndexOneRead(source, doc, last, 0);
		const step = moveBlockToIndex(source, doc, last, 0);
		expect(one).toEqual(step);
		if (!one.ok) throw new Error(one.error);
		const order = (text: string) => readDocument(text).blocks.map((b) => `${b.type}:${text.slice(b.sourceRange.start, b.sourceRange.end).trim()}`);
		expect(order(one.source)[0]).toBe('paragraph:last');
		expect(order(one.source).slice(1)).toEqual(order(source).slice(0, last));
	});

	it('moves a block past a fence pair that spans blocks without reading the whole text again', () => {
		// The indented fence in the list item pairs with the indented line of a later block.
		const head = '- item\n    ```\n\npara\n\n    ```\n\n';
		const body = Array.from({ length: 150 }, (_, i) => (i % 3 === 2 ? `> quote ${i}\n` : `para ${i}\n`)).join('\n');
		const source = `${head}${body}\n[![badge](https://x.test/b.svg)](https://x.test)\n`;
		const { doc } = editorDoc(source);
		expect(fencePairsStayInBlocks(doc)).toBe(false);
		const last = doc.blocks.length - 1;
		const reads = vi.mocked(parseMarkdownDocument);
		reads.mockClear();
		const one = moveBlockToIndexOneRead(source, doc, last, 0);
		const whole = reads.mock.calls.filter(([text]) => text.length > source.length / 2).length;
		expect(whole).toBe(0);
		expect(one).toEqual(moveBlockToIndex(source, doc, last, 0));
		expect(one.ok && one.source.startsWith('[![badge]')).toBe(true);
	});

	it('gives the stepwise result where blocks join their new neighbours or cannot be read apart', () => {
		// The list moved up joins the list; the quote joins the quote; a heading moved below an opener
		// without a close is read into its body, so the move is left to the stepwise reorder.
		for (const [source, from, to] of [
			['- a\n\npara\n\n- b\n', 2, 0],
			['> q\n\n# t\n> r\n\nz\n', 0, 3],
			['# Title\n\n+++ T\n\nalpha beta\n\n', 0, 1]
		] as const) {
			const { doc } = editorDoc(source);
			expect(moveBlockToIndexOneRead(source, doc, from, to)).toEqual(moveBlockToIndex(source, doc, from, to));
		}
	});
});

describe('source projection', () => {
	it('maps offsets of prefixed lines back to the owner text', () => {
		const owner = '\tab\r\n\tcd\n';
		const p = projectSourceLines(owner, [0, 5], [1, 1]);
		expect(p.text).toBe('ab\r\ncd\n');
		expect(mapProjectedSourceOffset(p, 1, 'start', -1)).toBe(2);
		expect(mapProjectedSourceOffset(p, 2, 'start', -1)).toBe(3);
		expect(mapProjectedSourceOffset(p, 3, 'start', -1)).toBe(4);
		expect(mapProjectedSourceOffset(p, 4, 'start', -1)).toBe(6);
		expect(mapProjectedSourceOffset(p, 4, 'end', -1)).toBe(5);
		expect(mapProjectedSourceOffset(p, 99, 'start', -1)).toBe(9);
		expect(mapProjectedSourceOffset(projectSourceLines('', [], []), 0, 'start', 7)).toBe(7);
	});
});
