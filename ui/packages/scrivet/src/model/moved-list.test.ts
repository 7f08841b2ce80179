// A long note's edit leaves the blocks below it to be moved when read: every reading still reads as a
// full read of its own text, and a reading handed to another editor keeps its places after later edits.
import { describe, expect, it } from 'vitest';
import { ReparseCoordinator, readDocument } from '../reparse/coordinator';
import { movedOnly, shiftBlockQuick } from '../reparse/incremental';
import { copyOfList, sameEnds, sameOrMovedEnds, splicedMoved } from './moved-list';
import type { EditorBlock } from './types';

const strip = (b: EditorBlock): unknown => ({ type: b.type, range: b.sourceRange, data: b.data, inlines: b.inlines, children: b.children?.map(strip) });

const kinds = [
	'# Heading *one*',
	'Paragraph with **strong**, `code` and [a link](https://a.test)',
	'- item\n  - nested',
	'1. first\n2. second',
	'- [x] task',
	'> quoted\n> > deeper',
	'> [!note] Callout\n> inside',
	'+++ Toggle\nhidden\n+++',
	'| a | b |\n| --- | --- |\n| 1 | *2* |',
	'```js\ncode\n```',
	'<div>\nhtml\n</div>',
	'---',
	'<columns>\n<column>\nleft\n</column>\n<column>\nright\n</column>\n</columns>'
];
const note = Array.from({ length: 260 }, (_, i) => kinds.map((k) => k.replace(/one|first|item|quoted|left/, (w) => `${w} ${i}`)).join('\n\n')).join('\n\n') + '\n';

/** The text with `insert` put at the start of the line holding `anchor`'s `nth` occurrence, `remove` characters dropped there. */
function edit(text: string, anchor: string, insert: string, remove = 0): string {
	const at = text.indexOf(anchor);
	expect(at).toBeGreaterThanOrEqual(0);
	return text.slice(0, at) + insert + text.slice(at + remove);
}

describe('an edit of a long note', () => {
	// Each step edits the text of the step before it.
	const steps: [string, (t: string) => string][] = [
		['Enter mid-note', (t) => edit(t, 'Paragraph with **strong**, `code` and [a link](https://a.test)\n\n- item 130', 'Paragraph\n\n')],
		['Enter again below it', (t) => edit(t, '- item 130', 'x\n\n')],
		['a word typed far below', (t) => edit(t, 'quoted 250', 'more ')],
		// The list after it then starts a list of its own: the block moved below the edit is written.
		['a paragraph made a list item above a list', (t) => edit(t, 'Paragraph with **strong**, `code` and [a link](https://a.test)\n\n- item 140', '- ')],
		['Enter far above', (t) => edit(t, '# Heading *one 3*', 'top\n\n')],
		['a row removed between two edits', (t) => edit(t, 'x\n\n- item 130', '', 3)],
		['a list item added below', (t) => edit(t, '- item 200', '- new\n')],
		['a block turned into a quote', (t) => edit(t, '# Heading *one 150*', '> ')],
		['Enter at the same place again', (t) => edit(t, '- item 130', 'y\n\n')],
		['a table row added', (t) => edit(t, '| 1 | *2* |\n\n```js', '| 3 | 4 |\n')],
		['the last block edited', (t) => t.replace(/right\n<\/column>\n<\/columns>\n$/, 'right!\n</column>\n</columns>\n')]
	];

	it('reads as a full read at each step, and an older reading keeps its places, in its editor and in another', () => {
		const tab = new ReparseCoordinator();
		const panel = new ReparseCoordinator();
		let text = note;
		const first = tab.reparse(text);
		expect(panel.reparse(text).blocks).toBe(first.blocks);
		const readings: { blocks: EditorBlock[]; want: string }[] = [];
		// Compared as text: a deep compare of every older reading at every step takes seconds.
		const same = (name: string, blocks: EditorBlock[], want: string) => {
			const got = JSON.stringify(blocks.map(strip));
			if (got !== want) expect([name, JSON.parse(got)]).toEqual([name, JSON.parse(want)]);
		};
		let turn = 0;
		for (const [name, step] of steps) {
			text = step(text);
			// The panel takes every other reading; in between it keeps an older one.
			const doc = tab.reparse(text);
			expect([name, tab.lastMode]).toEqual([name, 'region']);
			const want = JSON.stringify(readDocument(text).blocks.map(strip));
			// Read from the end first: a block made late reads as one made at once.
			const fromEnd: EditorBlock[] = [];
			for (let i = doc.blocks.length - 1; i >= 0; i--) fromEnd.push(doc.blocks[i]);
			same(name, fromEnd.reverse(), want);
			if (turn++ % 2 === 0) expect(panel.reparse(text).blocks).toBe(doc.blocks);
			readings.push({ blocks: doc.blocks, want });
			for (const r of readings) same(name, r.blocks, r.want);
			same(name, panel.current!.blocks, JSON.stringify(readDocument(panel.current!.source).blocks.map(strip)));
		}
	}, 60_000);

	it('keeps ids and the blocks read before, and is read again without making the moved blocks', () => {
		const c = new ReparseCoordinator();
		const doc = c.reparse(note);
		const next = c.reparse(edit(note, '- item 130', 'x\n\n'));
		expect(next.blocks.map((b) => b.id).slice(-1000)).toEqual(doc.blocks.map((b) => b.id).slice(-1000));
		const i = next.blocks.length - 5;
		expect(next.blocks[i]).toBe(next.blocks[i]);
		const copy = copyOfList(next.blocks);
		expect(copy[i - 1]).toBe(next.blocks[i - 1]);
		expect(sameEnds(doc.blocks, next.blocks).tail).toBe(0);
		expect(sameEnds(next.blocks, copy)).toEqual({ head: next.blocks.length, tail: 0 });
		// A copy with one block written among the moved ones, and blocks made in one list and not the other.
		const written = copyOfList(next.blocks);
		const k = next.blocks.length - 100;
		void next.blocks[k + 10];
		void written[k - 10];
		written[k] = { ...next.blocks[k] };
		expect(sameEnds(next.blocks, written)).toEqual({ head: k, tail: next.blocks.length - k - 1 });
		expect(sameEnds(written, next.blocks)).toEqual({ head: k, tail: next.blocks.length - k - 1 });
	});
});

it('finds the blocks two readings share at their ends, unmade ones as made', () => {
	const c = new ReparseCoordinator();
	const texts = [note, edit(note, '- item 130', 'x\n\n'), edit(note, '- item 130', 'x\n\ny\n\n'), edit(note, '- item 30', 'z\n\n')];
	const docs = texts.map((t) => c.reparse(t).blocks);
	const identity = (a: EditorBlock[], b: EditorBlock[]) => {
		let head = 0;
		while (head < Math.min(a.length, b.length) && a[head] === b[head]) head++;
		return head;
	};
	const movedTail = (a: EditorBlock[], b: EditorBlock[], head: number) => {
		let tail = 0;
		while (tail < Math.min(a.length, b.length) - head && (a.at(-1 - tail) === b.at(-1 - tail) || movedOnly(a.at(-1 - tail)!, b.at(-1 - tail)!))) tail++;
		return tail;
	};
	for (const [i, j] of [[0, 1], [1, 2], [0, 2], [2, 3], [1, 3]]) {
		const found = { same: sameEnds(docs[i], docs[j]).head, moved: sameOrMovedEnds(docs[i], docs[j], movedOnly) };
		const a = [...docs[i]];
		const b = [...docs[j]];
		const whole = identity(a, b);
		expect([i, j, found]).toEqual([i, j, { same: whole, moved: { head: whole, tail: movedTail(a, b, whole) } }]);
	}
});

describe('a list of moved blocks', () => {
	const blocks = readDocument(note).blocks;
	const n = blocks.length;
	const extra = readDocument('inserted\n').blocks;
	const plain = () => [...blocks.slice(0, 100), ...extra, ...blocks.slice(101).map((b) => shiftBlockQuick(b, 9, 0))];
	const lazy = () => splicedMoved(blocks, 100, extra, 101, n, 9, 0, shiftBlockQuick);

	// What is done to a list does to the moved one what it does to a plain array.
	const ops: [string, (l: EditorBlock[]) => unknown][] = [
		['read by index and from the end', (l) => [l[0], l[100], l[n - 1], l.at(-2), l[n]].map((b) => b && strip(b))],
		['iterated', (l) => [...l].map(strip)],
		['sliced', (l) => l.slice(2000, 2010).map(strip)],
		['searched', (l) => [l.findIndex((b) => b.type === 'table' && b.sourceRange.start > 50_000), l.indexOf(l[2500]), l.includes(l[n - 1])]],
		['keys and JSON', (l) => [Object.keys(l).length, JSON.stringify(l.slice(n - 3)).length]],
		['spliced', (l) => (l.splice(150, 2, l[3]), l.map(strip))],
		['pushed, popped and shifted', (l) => (l.push(l[0]), l.pop(), l.shift(), l.unshift(l[n - 2]), l.map(strip))],
		['reversed', (l) => l.reverse().slice(0, 5).map(strip)],
		['cut short', (l) => ((l.length = 1500), l.map(strip))],
		['written and read again', (l) => ((l[1200] = l[4]), [strip(l[1200]), strip(l[1201])])]
	];
	it.each(ops)('%s', (_name, op) => {
		expect(op(lazy())).toEqual(op(plain()));
	});
});
