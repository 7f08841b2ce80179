// Two lists the editor holds apart stay two lists, for this reader and for another CommonMark reader, when the whole note is written.
import { expect, it } from 'vitest';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass } from '../inline/second-pass';
import { serializeMarkdownDocument } from './serialize';
import { reader } from '../test-support/commonmark-reading';
import { deleteBlockByIdTransaction, moveBlockSiblingByIdTransaction, moveBlockToIndex, moveBlockToIndexOneRead } from '../model/transactions/block-operations';
import { blockTreeDropTransaction } from '../model/commands/tree-drop';
import { listOrdinalsShown } from '../block-specs/list/task-states';

const read = (md: string) => applyInlineSecondPass(parseMarkdownDocument(md));
/** The top-level lists as this reader holds them: each run of items, by its items' text. */
const ourLists = (md: string) => {
	const runs: string[][] = [];
	let prev: string | null = null;
	for (const b of read(md).blocks) {
		if (b.type === 'listItem') {
			if (prev !== 'listItem' || b.data.startsList) runs.push([]);
			runs[runs.length - 1].push(md.slice(b.sourceRange.start, b.sourceRange.end).replace(/^\s*(?:[-*+]|\d+\.)\s+(?:\[.\]\s+)?/, '').trim());
		}
		prev = b.type;
	}
	return runs;
};
const theirLists = (md: string) => [...reader.render(md).matchAll(/<(?:ul|ol)[^>]*>([\s\S]*?)<\/(?:ul|ol)>/g)].map((m) => [...m[1].matchAll(/<li>(?:<p>)?(?:\[.\] )?([^<\n]*)/g)].map((l) => l[1].trim()));

it.each([
	['bullet lists apart by a blank line', '- a\n\n- b\n', [['a'], ['b']], '- a\n\n<!-- -->\n\n- b'],
	['numbered lists apart', '1. a\n2. x\n\n1. b\n', [['a', 'x'], ['b']], '1. a\n2. x\n\n<!-- -->\n\n1. b'],
	['task lists apart', '- [ ] a\n\n- [x] b\n', [['a'], ['b']], '- [ ] a\n\n<!-- -->\n\n- [x] b'],
	['lists apart by the comment', '- a\n\n<!-- -->\n\n- b\n- c\n', [['a'], ['b', 'c']], '- a\n\n<!-- -->\n\n- b\n- c'],
	['lists apart by an empty line', '- a\n\n \n\n- b\n', [['a'], ['b']], null],
	['a bullet list then a numbered list', '- a\n\n1. b\n', [['a'], ['b']], '- a\n\n1. b'],
	['one list', '- a\n- b\n', [['a', 'b']], '- a\n- b'],
	['lists apart by a paragraph', '- a\n\np\n\n- b\n', [['a'], ['b']], '- a\n\np\n\n- b']
])('%s: the whole note written keeps its lists', (_name, md, lists, written) => {
	expect(ourLists(md)).toEqual(lists);
	const out = serializeMarkdownDocument(read(md));
	if (written !== null) expect(out).toBe(written);
	expect(ourLists(out)).toEqual(lists);
	expect(theirLists(out)).toEqual(lists);
});

const applied = (md: string, ops: { range: { start: number; end: number }; text: string }[]) =>
	[...ops].sort((x, y) => y.range.start - x.range.start).reduce((s, op) => s.slice(0, op.range.start) + op.text + s.slice(op.range.end), md);

// Taking away what stood between two lists joins them, in this editor as in any reader.
it.each([
	['the paragraph between two bullet lists deleted', '- a\n\np\n\n- b\n', 'delete'],
	['the paragraph between two numbered lists deleted', '1. a\n\np\n\n1. b\n', 'delete'],
	['the paragraph between two lists dragged below them', '- a\n- x\n\np\n\n- b\n\nz\n', 'drop']
] as const)('%s: both readers read the lists the editor shows', (_name, md, how) => {
	const doc = read(md);
	const p = doc.blocks.find((b) => b.type === 'paragraph')!;
	const r = how === 'delete' ? deleteBlockByIdTransaction(md, doc, p.id) : blockTreeDropTransaction(md, doc, p.id, doc.blocks[doc.blocks.length - 1].id, 'after');
	if (!r.ok) throw new Error(r.error);
	const out = applied(md, r.transaction.operations);
	const lists = ourLists(out);
	expect(lists.length).toBe(1);
	expect(theirLists(out)).toEqual(lists);
	expect(ourLists(serializeMarkdownDocument(read(out)))).toEqual(lists);
});

// Two runs made one list are numbered as one, as a new item would number them, so the screen and
// every reader agree; one list as it was keeps its numbers and its bytes.
it.each([
	['the paragraph between two numbered lists deleted', '1. a\n\np\n\n1. b\n2. c\n', 'delete', '1. a\n2. b\n3. c\n', [1, 2, 3]],
	['the paragraph between two numbered lists dragged below', '1. a\n\np\n\n1. b\n\nz\n', 'drop', '1. a\n2. b\n\nz\n\np\n', [1, 2]],
	['an item in the middle deleted', '1. a\n2. x\n3. b\n', 'delete', '1. a\n2. b\n', [1, 2]],
	['a paragraph before a list numbered all 1. deleted', 'z\n\np\n\n1. a\n1. b\n', 'delete', 'z\n\n1. a\n1. b\n', [1, 1]],
	['the paragraph between two bullet lists deleted', '- a\n\np\n\n- b\n', 'delete', '- a\n- b\n', [null, null]]
] as const)('%s: numbered as one list', (_name, md, how, out, shown) => {
	const doc = read(md);
	const p = doc.blocks.find((b) => md.slice(b.sourceRange.start, b.sourceRange.end).trim() === 'p' || md.slice(b.sourceRange.start, b.sourceRange.end).includes('x'))!;
	const r = how === 'delete' ? deleteBlockByIdTransaction(md, doc, p.id) : blockTreeDropTransaction(md, doc, p.id, doc.blocks[doc.blocks.length - 1].id, 'after');
	if (!r.ok) throw new Error(r.error);
	const text = applied(md, r.transaction.operations);
	// (A deleted block's gaps may leave a second blank line, which no reader counts.)
	expect(text.replace(/\n{3,}/g, '\n\n')).toBe(out);
	expect(listOrdinalsShown(read(text).blocks.filter((b) => b.type === 'listItem'))).toEqual(shown);
	expect(theirLists(text).length).toBe(1);
});

// A reorder moves blocks and leaves the gaps: the comment between two lists is written only between
// two lists held apart (it goes with the list that started apart), never left as a block of its own.
it.each([
	['paragraph dragged above two lists apart', '- a\n\n<!-- -->\n\n- b\n\npara\n', 'drop', 2, 0, 'para\n\n- a\n\n<!-- -->\n\n- b\n', [['a'], ['b']]],
	['numbered list item dragged below a paragraph', '1. a\n\n<!-- -->\n\n1. b\n\npara\n', 'drop', 0, 2, '1. b\n\npara\n\n1. a\n', [['b'], ['a']]],
	['paragraph dragged below two lists apart', 'para\n\n- a\n\n<!-- -->\n\n- b\n', 'drop', 0, 2, '- a\n\n<!-- -->\n\n- b\n\npara\n', [['a'], ['b']]],
	['paragraph dragged above lists apart by an empty line', '- a\n\n \n\n<!-- -->\n\n- b\n\npara\n', 'drop', 3, 0, 'para\n\n- a\n\n \n\n<!-- -->\n\n- b\n', [['a'], ['b']]],
	['a list moved up above a paragraph', 'para\n\n- a\n\n<!-- -->\n\n- b\n', 'up', 1, 0, '- a\n\npara\n\n- b\n', [['a'], ['b']]],
	['a paragraph moved up between two lists', '- [ ] a\n\n<!-- -->\n\n- [ ] b\n\npara\n', 'up', 2, 1, '- [ ] a\n\npara\n\n- [ ] b\n', [['a'], ['b']]],
	['the paragraph between two lists dragged away', '- a\n\npara\n\n- b\n', 'drop', 1, 2, '- a\n- b\n\npara\n', [['a', 'b']]]
] as const)('%s: the comment stays only between lists apart', (_name, md, how, from, to, out, lists) => {
	const doc = read(md);
	const ids = doc.blocks.map((b) => b.id);
	const r = how === 'drop' ? blockTreeDropTransaction(md, doc, ids[from], ids[to], from < to ? 'after' : 'before') : moveBlockSiblingByIdTransaction(md, doc, ids[from], 'up');
	if (!r.ok) throw new Error(r.error);
	const text = applied(md, r.transaction.operations);
	expect(text).toBe(out);
	expect(read(text).blocks.some((b) => b.type === 'htmlBlock')).toBe(false);
	expect(ourLists(text)).toEqual(lists);
	expect(theirLists(text)).toEqual(lists);
	// Both ways of reordering write the same.
	const one = moveBlockToIndexOneRead(md, doc, from, to);
	const step = moveBlockToIndex(md, doc, from, to);
	expect(one.ok && step.ok && one.source === step.source).toBe(true);
});
