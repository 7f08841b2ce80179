// The note editor's edits on the 10,000-block note against a 16 ms frame, and markdown-it re-reading the whole text.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import MarkdownIt from 'markdown-it';
import { bench, describe } from 'vitest';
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
	bench('commitInlineDraftAtBlock (draft, commit gate, incremental reparse, selection remap, listener)', () => {
		typedText += 'x';
		typing.commitInlineDraftAtBlock(typedId, buildDetachedInlines(typedText), typedText.length);
	}, { iterations: 30, ...once });
	bench('markdown-it parse of the whole text', () => void md.parse(typing.source, {}), { iterations: 5, ...once });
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
	bench('Enter in a middle paragraph', () => {
		const id = enterIds[enterNext++ % enterIds.length];
		const b = entering.document.blocks.find((x) => x.id === id)!;
		const text = blockDisplayPlain(b);
		entering.enterAt({ blockId: id, plainOffset: 2, plainText: text });
	}, { iterations: 10, ...once });
	bench('Tab in a 1,000-item list', () => {
		const item = tabbingList.document.blocks[listStart + 1];
		tabbingList.applyListStructMutationById(item.id, (t) => listIndentItem(t, item.id));
	}, { iterations: 10, ...once });
	bench('Tab on a paragraph', () => {
		tabbingParagraph.applyBlockTreeTabReparent(nestable[nestNext++ % nestable.length], false);
	}, { iterations: 5, ...once });
	bench('one undo', () => void entering.undo(), { iterations: 10, ...once });
});

// On the long note one reading after the simulated swaps does not always give the stepwise order (blocks
// that join when they meet), and then the move falls back to a reading per swap; the comparison uses a
// 60-block note, where both give the same text.
const near = readDocument(note.slice(0, readDocument(note).blocks[59].sourceRange.end));
// Front matter stays pinned: "the top" is the first place below it.
const top = near.blocks[0].type === 'frontmatter' ? 1 : 0;
const lastNear = near.blocks.length - 1;
const probe = moveBlockToIndexOneRead(near.source, near, lastNear, top);
console.log(`the last of ${near.blocks.length} blocks to place ${top}: ${probe.ok ? 'moved' : `refused: ${probe.error}`}`);
describe('the last block moved to the top', () => {
	bench(`stepwise, a reading before every swap (${lastNear - top} swaps)`, () => void moveBlockToIndex(near.source, near, lastNear, top), { iterations: 3, ...once });
	bench(`simulated swaps, one reading (${lastNear - top} swaps)`, () => void moveBlockToIndexOneRead(near.source, near, lastNear, top), { iterations: 5, ...once });
});

describe('memory', () => {
	bench('heap after 121 edits of a 1 MiB note (120 snapshots)', () => {
		const gc = (globalThis as { gc?: () => void }).gc;
		const mib = note.slice(0, note.indexOf('\n\n', 1 << 20));
		gc?.();
		const before = process.memoryUsage().heapUsed;
		const e = editorOn(mib);
		const id = middleParagraphs(e, 1)[0];
		let text = blockDisplayPlain(e.document.blocks.find((b) => b.id === id)!);
		for (let i = 0; i < 121; i++) {
			text += 'y';
			e.commitInlineDraftAtBlock(id, buildDetachedInlines(text), text.length);
		}
		gc?.();
		const after = process.memoryUsage().heapUsed;
		console.log(`heap: ${((after - before) / 2 ** 20).toFixed(1)} MiB over the note (${(mib.length / 2 ** 20).toFixed(2)} MiB) after 121 edits, ${e.history.undoDepth} undo steps${gc ? '' : ' (no --expose-gc: indicative)'}`);
	}, { iterations: 1, ...once });
});
