// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { MarkdownEditor } from './markdown-editor.svelte';
import { buildDetachedInlines } from '../inline/build-inlines';
import { blockDisplayPlain } from '../model/display-plain';
import { listIndentItem } from '../model/commands/list-edits';
import { ReparseCoordinator, readDocument } from '../reparse/coordinator';
import { blockTreeDropTransaction } from '../model/commands/tree-drop';
import { applyEditorTransaction } from '../model/transactions/editor-transaction';
import { moveBlockToIndex, moveBlockToIndexOneRead } from '../model/transactions/block-operations';
import type { EditorBlock } from '../model/types';

const line = fc.oneof(
	fc.constantFrom('alpha beta', 'one **two** three', 'see [x](https://x.test)', 'plain'),
	fc.constantFrom('# Title', '## Sub', '- item', '- [x] task', '1. first', '> quoted', ' ', '---', '| a | b |\n| --- | --- |')
);
const note = fc
	.tuple(fc.array(fc.tuple(line, fc.constantFrom('\n\n', '\n', '\n\n\n')), { minLength: 1, maxLength: 8 }), fc.boolean())
	.map(([parts, crlf]) => {
		const text = parts.map(([l, gap]) => l + gap).join('');
		return crlf ? text.replace(/\n/g, '\r\n') : text;
	});

type Op = { kind: number; pick: number; offset: number; text: string };
const op = fc.record({ kind: fc.integer({ min: 0, max: 8 }), pick: fc.nat(), offset: fc.nat({ max: 12 }), text: fc.constantFrom('x', ' y', '**b**', '', 'new words') });

function all(blocks: EditorBlock[], out: EditorBlock[] = []): EditorBlock[] {
	for (const b of blocks) {
		out.push(b);
		if (b.children) all(b.children, out);
	}
	return out;
}

function run(e: MarkdownEditor, o: Op): void {
	const list = all(e.document.blocks);
	const b = list[o.pick % list.length];
	const text = blockDisplayPlain(b, e.source);
	switch (o.kind) {
		case 0: e.commitInlineDraftAtBlock(b.id, buildDetachedInlines(text + o.text), 0); break;
		case 1: e.enterAt({ blockId: b.id, plainOffset: Math.min(o.offset, text.length), plainText: text }); break;
		case 2: e.mergeWithPreviousById(b.id); break;
		case 3: e.moveBlockSiblingById(b.id, o.offset % 2 ? 'up' : 'down'); break;
		case 4: e.duplicateBlockById(b.id); break;
		case 5: e.deleteBlockById(b.id); break;
		case 6: e.turnBlockIntoById(b.id, ['paragraph', 'heading2', 'bulletList', 'blockquote', 'callout', 'toggle', 'codeFence'][o.offset % 7]); break;
		case 7: e.applyListStructMutationById(b.id, (t) => listIndentItem(t, b.id)); break;
		case 8: e.applyBlockTreeTabReparent(b.id, o.offset % 2 === 0); break;
	}
}

describe('edit sequences', () => {
	it('undoing every edit gives the original text byte for byte, redoing gives the final one', () => {
		fc.assert(
			fc.property(note, fc.array(op, { maxLength: 12 }), (source, ops) => {
				const e = new MarkdownEditor();
				e.setSource(source);
				const start = e.source;
				for (const o of ops) run(e, o);
				const end = e.source;
				while (e.undo());
				expect(e.source).toBe(start);
				while (e.redo());
				expect(e.source).toBe(end);
			}),
			{ numRuns: 80 }
		);
	}, 60_000);

	// Openers that read to their close or to the end, and quotes that take the next quote line in.
	const movable = fc
		.tuple(
			fc.array(
				fc.tuple(
					fc.oneof(line, fc.constantFrom('+++ T', '+++', '<div>', '```', '```js\ncode\n```', '> [!note] x', 'lazy')),
					fc.constantFrom('\n\n', '\n', '\n\n\n')
				),
				{ minLength: 1, maxLength: 8 }
			),
			fc.boolean()
		)
		.map(([parts, crlf]) => {
			const text = parts.map(([l, gap]) => l + gap).join('');
			return crlf ? text.replace(/\n/g, '\r\n') : text;
		});

	it.each([
		// A quote moved up meets the quote above and joins it: the stepwise move then has no pair left to swap.
		['> quoted\n\n# Title\n> quoted\n\nalpha beta\n\n', 0, 3],
		// A heading moved below an opener without a close is read into its body.
		['# Title\n\n+++ T\n\nalpha beta\n\n', 0, 1],
		// A list of its own, read again as the first block of the blocks around a join, stays one.
		['alpha beta\n\n- [x] task\n\n- [x] task\n\n> [!note] x\n\nlazy\n> quoted\n\n+++ T\n\n', 4, 0],
		// An HTML block that takes in the list item below it, then moves past a task list: the lists meet as the whole text reads them.
		['<div>\n\n1. first\n- item\n\n- [x] task\n\n', 0, 2]
	])('the one-read reorder of %j from %i to %i is the stepwise one', (source, from, to) => {
		const doc = readDocument(source);
		expect(moveBlockToIndexOneRead(source, doc, from, to)).toEqual(moveBlockToIndex(source, doc, from, to));
	});

	it('the one-read reorder equals the stepwise one', () => {
		fc.assert(
			fc.property(movable, fc.nat(), fc.nat(), (source, a, b) => {
				const doc = readDocument(source);
				const n = doc.blocks.length;
				const from = a % n;
				const to = b % n;
				expect(moveBlockToIndexOneRead(source, doc, from, to)).toEqual(moveBlockToIndex(source, doc, from, to));
			}),
			{ numRuns: 2000 }
		);
	}, 60_000);

	it('a drop read from the reorder\'s own layout equals a full read of the new text, ids included', () => {
		let fromLayout = 0;
		fc.assert(
			fc.property(fc.oneof(note, movable), fc.nat(), fc.nat(), fc.boolean(), (source, a, b, after) => {
				const full = new ReparseCoordinator();
				const prev = full.reparse(source);
				const n = prev.blocks.length;
				const dragged = prev.blocks[a % n];
				const target = prev.blocks[b % n];
				const built = blockTreeDropTransaction(source, prev, dragged.id, target.id, after ? 'after' : 'before');
				if (!built.ok || !built.reorderLayout) return;
				const text = applyEditorTransaction(source, built.transaction).source;
				const fast = new ReparseCoordinator();
				fast.current = prev;
				const got = fast.reparse(text, null, { kind: 'reorder', layout: built.reorderLayout });
				const want = full.reparse(text);
				if (fast.lastMode === 'reorder') fromLayout++;
				// Ids the old reading did not have are new on both sides.
				const known = new Set<string>();
				const collect = (bs: EditorBlock[]) => bs.forEach((x) => (known.add(x.id), x.children && collect(x.children)));
				collect(prev.blocks);
				const shape = (bs: EditorBlock[]) => JSON.parse(JSON.stringify(bs, (k, v) => (k === 'id' && !known.has(v) ? 'new' : v)));
				expect(shape(got.blocks)).toEqual(shape(want.blocks));
			}),
			{ numRuns: Number(process.env.H60RUNS ?? 1500) }
		);
		expect(fromLayout).toBeGreaterThan(100);
	}, 60_000);
});
