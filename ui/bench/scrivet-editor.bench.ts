// The note editor's edits on the 10,000-block note against a 16 ms frame, and markdown-it re-reading the whole text.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import MarkdownIt from 'markdown-it';
import { afterAll, bench, describe } from 'vitest';
import {
	MarkdownEditor,
	buildDetachedInlines,
	blockDisplayPlain,
	listIndentItem,
	moveBlockToIndex,
	moveBlockToIndexOneRead,
	readDocument,
	type EditorBlock
} from '../packages/scrivet/src/index';

const md = new MarkdownIt();
const once = { time: 0, warmupIterations: 0, warmupTime: 0 };

// The heap figure needs a collection before each reading; the flag set here gives the process its gc().
setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc') as () => void;

/** Each edit's times, printed against its goal when the file ends. */
const timings = new Map<string, { goal: number; ms: number[] }>();
function timed(name: string, goal: number, fn: () => void): () => void {
	const t = timings.get(name) ?? timings.set(name, { goal, ms: [] }).get(name)!;
	return () => {
		const start = performance.now();
		fn();
		t.ms.push(performance.now() - start);
	};
}
afterAll(() => {
	const rows = [...timings].map(([name, { goal, ms }]) => {
		const sorted = [...ms].sort((a, b) => a - b);
		const median = sorted[Math.floor(sorted.length / 2)] ?? NaN;
		const verdict = median <= goal ? 'meets' : 'misses';
		return `  ${name.padEnd(58)} median ${median.toFixed(2).padStart(9)} ms  goal ${String(goal).padStart(5)} ms  ${verdict}`;
	});
	console.log(`Edits on the ${note.length.toLocaleString('en')}-character note against their goals:\n${rows.join('\n')}`);
});

function readmes(dir: string, out: string[], depth = 0): void {
	if (depth > 4) return;
	for (const name of readdirSync(dir)) {
		const p = path.join(dir, name);
		let st;
		try {
			st = statSync(p);
		} catch {
			continue;
		}
		if (st.isDirectory()) readmes(p, out, depth + 1);
		else if (/^readme\.md$/i.test(name)) out.push(readFileSync(p, 'utf8'));
	}
}

const spec = readFileSync(path.resolve(import.meta.dirname, '../node_modules/commonmark-spec/spec.txt'), 'utf8');
const parts = [spec];
readmes(path.resolve(import.meta.dirname, '../node_modules'), parts);
let big = parts.join('\n\n');
while (big.length < 5_000_000) big += '\n\n' + big;
const bigDoc = readDocument(big);
// The first 10,000 blocks, as the model benchmark holds them.
const note = big.slice(0, bigDoc.blocks[Math.min(9_999, bigDoc.blocks.length - 1)].sourceRange.end);

function editorOn(text: string): MarkdownEditor {
	const e = new MarkdownEditor();
	e.setSource(text);
	return e;
}

/** Top-level paragraphs from the middle on whose text can be split. */
function middleParagraphs(e: MarkdownEditor, n: number, accept: (b: EditorBlock, i: number) => boolean = () => true): string[] {
	const bs = e.document.blocks;
	const out: string[] = [];
	for (let i = Math.floor(bs.length / 2); i < bs.length && out.length < n; i++) {
		const b = bs[i];
		if (b.type === 'paragraph' && blockDisplayPlain(b).length > 4 && !b.children && accept(b, i)) out.push(b.id);
	}
	return out;
}

const typing = editorOn(note);
const typedId = middleParagraphs(typing, 1)[0];
let typedText = blockDisplayPlain(typing.document.blocks.find((b) => b.id === typedId)!);
typing.onSourceChange(() => {});
typing.beginPlainEditSessionForBlock(typedId);

describe(`one typed character, ${typing.document.blocks.length} blocks (${(note.length / 1e6).toFixed(2)} MB); a frame is 16 ms`, () => {
	bench('commitInlineDraftAtBlock (draft, commit gate, incremental reparse, selection remap, listener)', timed('one typed character', 16, () => {
		typedText += 'x';
		typing.commitInlineDraftAtBlock(typedId, buildDetachedInlines(typedText), typedText.length);
	}), { iterations: 30, ...once });
	bench('markdown-it parse of the whole text', timed('markdown-it parse of the whole text (for comparison)', 16, () => void md.parse(typing.source, {})), { iterations: 5, ...once });
});

const entering = editorOn(note);
const enterIds = middleParagraphs(entering, 10);
let enterNext = 0;
const lists = (() => {
	const items = Array.from({ length: 1_000 }, (_, i) => `- item ${i}`).join('\n');
	const mid = note.indexOf('\n\n', Math.floor(note.length / 2));
	return note.slice(0, mid) + '\n\n' + items + '\n' + note.slice(mid);
})();
const tabbingList = editorOn(lists);
const listStart = tabbingList.document.blocks.findIndex((b) => b.type === 'listItem' && blockDisplayPlain(b, tabbingList.source) === 'item 0');
const tabbingParagraph = editorOn(note);
const nestable = middleParagraphs(tabbingParagraph, 5, (_b, i) => tabbingParagraph.document.blocks[i - 1]?.type === 'paragraph');
let nestNext = 0;

describe('structural edits on the same note; a frame is 16 ms', () => {
	bench('Enter in a middle paragraph', timed('Enter in a middle paragraph', 16, () => {
		const id = enterIds[enterNext++ % enterIds.length];
		const b = entering.document.blocks.find((x) => x.id === id)!;
		const text = blockDisplayPlain(b);
		entering.enterAt({ blockId: id, plainOffset: 2, plainText: text });
	}), { iterations: 10, ...once });
	bench('Tab in a 1,000-item list', timed('Tab in a 1,000-item list', 16, () => {
		const item = tabbingList.document.blocks[listStart + 1];
		tabbingList.applyListStructMutationById(item.id, (t) => listIndentItem(t, item.id));
	}), { iterations: 10, ...once });
	bench('Tab on a paragraph', timed('Tab on a paragraph (renumbers every ordered list)', 16, () => {
		tabbingParagraph.applyBlockTreeTabReparent(nestable[nestNext++ % nestable.length], false);
	}), { iterations: 5, ...once });
	bench('one undo', timed('one undo', 16, () => void entering.undo()), { iterations: 10, ...once });
});

// The stepwise move reads the text before every swap; on a 60-block note it can be timed next to the
// simulated one. On the 10,000-block note only the simulated one is timed, and the editor's own move.
const near = readDocument(note.slice(0, readDocument(note).blocks[59].sourceRange.end));
// Front matter stays pinned: "the top" is the first place below it.
const topOf = (d: { blocks: EditorBlock[] }) => (d.blocks[0].type === 'frontmatter' ? 1 : 0);
const lastNear = near.blocks.length - 1;
const farDoc = readDocument(note);
const lastFar = farDoc.blocks.length - 1;
const probe = moveBlockToIndexOneRead(note, farDoc, lastFar, topOf(farDoc));
console.log(`the last of ${farDoc.blocks.length} blocks to place ${topOf(farDoc)}: ${probe.ok ? 'moved' : `refused: ${probe.error}`}`);
const moving = editorOn(note);
describe('the last block moved to the top', () => {
	bench(`stepwise, a reading before every swap (${lastNear - topOf(near)} swaps)`, () => void moveBlockToIndex(near.source, near, lastNear, topOf(near)), { iterations: 3, ...once });
	bench(`simulated swaps (${lastNear - topOf(near)} swaps)`, () => void moveBlockToIndexOneRead(near.source, near, lastNear, topOf(near)), { iterations: 5, ...once });
	bench(`simulated swaps on the long note (${lastFar - topOf(farDoc)} swaps)`, timed('the last block moved to the top (model)', 16, () => void moveBlockToIndexOneRead(note, farDoc, lastFar, topOf(farDoc))), { iterations: 5, ...once });
	bench('the editor moving a block one place up', timed('a block moved one place up (editor: transaction, commit, reparse)', 16, () => {
		const blocks = moving.document.blocks;
		moving.moveBlockSiblingById(blocks[blocks.length - 1].id, 'up');
	}), { iterations: 6, ...once });
	bench('the editor dropping its last block before the first', timed('the last block dropped at the top (editor: drop, commit, reparse)', 16, () => {
		const blocks = moving.document.blocks;
		const first = blocks[topOf(moving.document)];
		moving.columnLayoutDropAt({ kind: 'tree', draggedId: blocks[blocks.length - 1].id, targetId: first.id, placement: 'before', scope: { kind: 'document' } });
	}), { iterations: 3, ...once });
});

// Blank lines between all blocks: the drop reads only around the places the block left and took.
const plain = editorOn(Array.from({ length: 10_000 }, (_, i) => (i % 10 === 0 ? `## Part ${i}` : `Paragraph ${i} with *some* words.`)).join('\n\n') + '\n');
describe('the last of 10,000 blocks between blank lines dropped at the top', () => {
	bench('the editor dropping its last block before the first', timed('the last of 10,000 blocks between blank lines dropped at the top', 16, () => {
		const blocks = plain.document.blocks;
		plain.columnLayoutDropAt({ kind: 'tree', draggedId: blocks[blocks.length - 1].id, targetId: blocks[0].id, placement: 'before', scope: { kind: 'document' } });
	}), { iterations: 5, ...once });
});

describe('memory', () => {
	bench('heap after 121 edits of a 1 MiB note (120 snapshots)', () => {
		const mib = note.slice(0, note.indexOf('\n\n', 1 << 20));
		gc();
		const before = process.memoryUsage().heapUsed;
		const e = editorOn(mib);
		const id = middleParagraphs(e, 1)[0];
		let text = blockDisplayPlain(e.document.blocks.find((b) => b.id === id)!);
		for (let i = 0; i < 121; i++) {
			text += 'y';
			e.commitInlineDraftAtBlock(id, buildDetachedInlines(text), text.length);
		}
		gc();
		const after = process.memoryUsage().heapUsed;
		console.log(`heap: ${((after - before) / 2 ** 20).toFixed(1)} MiB over the note (${(mib.length / 2 ** 20).toFixed(2)} MiB) after 121 edits, ${e.history.undoDepth} undo steps`);
		void e;
	}, { iterations: 1, ...once });
});
