// @vitest-environment node
// Chunks of a long note: cut so an edit leaves the others as they were, placed by measured or
// estimated heights, and mounted near the viewport or where they are pinned.
import { describe, expect, it } from 'vitest';
import { parseMarkdownDocument } from '../reader/parse-document';
import { MarkdownEditor } from './markdown-editor.svelte';
import { blockSegments, type BlockSegment } from './block-segments';
import { blockAtOffset, chunkAt, ChunkHeights, chunkText, chunksToMount, chunkTop, chunkAtStandInOffset, cutChunks, drawnGroups, standInText, STAND_IN_CHUNKS, type BlockChunk } from './block-window';

const note = (n: number) => parseMarkdownDocument(Array.from({ length: n }, (_, i) => `p ${i}`).join('\n\n') + '\n');

describe('chunks', () => {
	it('keeps every other chunk when a segment is added or removed in one', () => {
		const seg = (key: string): BlockSegment => ({ key, list: false, items: [] });
		const before = Array.from({ length: 200 }, (_, i) => seg(`b${i}`));
		const first = cutChunks(before, []);
		expect(first.map((c) => c.segments.length)).toEqual([40, 40, 40, 40, 40]);
		const second = cutChunks([...before.slice(0, 46), seg('new'), ...before.slice(46)], first);
		expect(second.map((c) => c.segments.length)).toEqual([40, 41, 40, 40, 40]);
		expect(second.filter((c, i) => c === first[i]).length).toBe(4);
		const removed = cutChunks([...before.slice(0, 40), ...before.slice(41)], first);
		expect(removed.map((c) => c.segments.length)).toEqual([79, 40, 40, 40]);
		expect(removed.slice(1)).toEqual(first.slice(2));
	});

	// The ends kept without looking at them cut as a walk over every segment does.
	const seg = (key: string): BlockSegment => ({ key, list: false, items: [] });
	const before = Array.from({ length: 200 }, (_, i) => seg(`b${i}`));
	const walked = (segments: BlockSegment[], previous: ReturnType<typeof cutChunks>) => {
		const starts = new Set(previous.map((c) => c.key));
		const out: string[][] = [];
		let run: string[] = [];
		for (const s of segments) {
			if (run.length && (starts.has(s.key) || run.length >= (starts.has(run[0]) ? 80 : 40))) (out.push(run), (run = []));
			run.push(s.key);
		}
		if (run.length) out.push(run);
		return out;
	};
	it.each([
		['a segment after a chunk\'s last one', (l: BlockSegment[]) => [...l.slice(0, 80), seg('new'), ...l.slice(80)]],
		['a segment before the first', (l: BlockSegment[]) => [seg('new'), ...l]],
		['a segment after the last', (l: BlockSegment[]) => [...l, seg('new')]],
		["a chunk's first segment removed", (l: BlockSegment[]) => [...l.slice(0, 120), ...l.slice(121)]],
		["the last chunk's segments removed", (l: BlockSegment[]) => l.slice(0, 160)],
		['one segment replaced', (l: BlockSegment[]) => [...l.slice(0, 99), seg('other'), ...l.slice(100)]],
		['two edits in chunks apart', (l: BlockSegment[]) => [...l.slice(0, 10), seg('x'), ...l.slice(10, 150), seg('y'), ...l.slice(150)]]
	])('cuts as a walk over every segment: %s', (_name, edit) => {
		const first = cutChunks(before, []);
		const next = edit(before);
		// Told how many segments at each end are the same ones (as the segments' pass tells it), or not told.
		let head = 0;
		while (head < Math.min(next.length, before.length) && next[head] === before[head]) head++;
		let tail = 0;
		while (tail < Math.min(next.length, before.length) - head && next[next.length - 1 - tail] === before[before.length - 1 - tail]) tail++;
		for (const same of [undefined, { head, tail }]) {
			const cut = cutChunks(next, first, same);
			expect(cut.map((c) => c.segments.map((s) => s.key))).toEqual(walked(next, first));
			// A chunk of the same segments is the very one of the last cut.
			for (const c of cut) {
				const had = first.find((f) => f.key === c.key);
				if (had && had.segments.length === c.segments.length && had.segments.every((s, i) => s === c.segments[i])) expect(c).toBe(had);
			}
		}
	});

	it('cuts the rest of a note read after its first screen so that an edit there keeps every chunk', () => {
		const note = Array.from({ length: 400 }, (_, i) => seg(`n${i}`));
		const shown = cutChunks(note.slice(0, 100), []);
		const whole = cutChunks(note, shown);
		const edited = cutChunks([...note.slice(0, 170), seg('new'), ...note.slice(170)], whole);
		expect(edited.map((c) => c.key)).toEqual(whole.map((c) => c.key));
		expect(edited.filter((c, i) => c === whole[i]).length).toBe(whole.length - 1);
	});

	it('holds the display text of its blocks, nested ones too', () => {
		const editor = new MarkdownEditor();
		editor.setSource('# Title **bold**\n\n> [!note] Heads\n> inside\n\n| a | b |\n| --- | --- |\n| 1 | x |\n');
		const [chunk] = cutChunks(blockSegments(editor.document.blocks, true), []);
		const text = chunkText(chunk, editor.source);
		expect(text.split('\n')).toEqual(['Title bold', 'Heads', 'inside', 'a b', '1 x']);
		// A place in that text names its top-level block, as the page's find needs.
		const [title, callout, table] = editor.document.blocks.map((b) => b.id);
		expect([text.indexOf('bold'), text.indexOf('inside'), text.indexOf('1 x'), text.length + 5].map((at) => blockAtOffset(chunk, editor.source, at))).toEqual([title, callout, table, undefined]);
	});

	it('gives the blocks an edit above them only moved the text they had, without moving their content', () => {
		const editor = new MarkdownEditor();
		editor.setSource('first\n\n# Title **bold**\n\n> [!note] Heads\n> inside\n\n<div>html</div>\n\n| a | b |\n| --- | --- |\n| 1 | x |\n');
		const text = () => chunkText(cutChunks(blockSegments(editor.document.blocks, true), [])[0], editor.source);
		const before = text();
		editor.replaceBlockMarkdownById(editor.document.blocks[0].id, 'first line, longer');
		const unread = () => editor.document.blocks.slice(1).filter((b) => Object.getOwnPropertyDescriptor(b, 'data')?.get).length;
		expect(unread()).toBe(4);
		expect(text()).toBe(before.replace('first', 'first line, longer'));
		expect(unread()).toBe(4);
	});
});

describe('placing chunks', () => {
	const chunks = cutChunks(blockSegments(note(400).blocks, true), []);
	it.each([
		['the top', 0, 1000, [0, 1], [0]],
		['the middle', 5000, 6000, [3, 4, 5], [3, 4]],
		['the end', 12000, 13000, [8, 9], [9]]
	])('mounts the chunks within a viewport of %s, and for the first screen those in it only', (_, top, bottom, want, first) => {
		const heights = new ChunkHeights();
		// 40 segments at 32 pixels: 1,280 pixels a chunk.
		expect([...chunksToMount(chunks, heights, top, bottom, new Set())].sort((a, b) => a - b)).toEqual(want);
		expect([...chunksToMount(chunks, heights, top, bottom, new Set(), 0)].sort((a, b) => a - b)).toEqual(first);
	});

	it('places later chunks by the measured ones and keeps a pinned chunk', () => {
		const heights = new ChunkHeights();
		heights.measure(chunks[0], 40 * 64);
		expect(heights.height(chunks[5])).toBe(40 * 64);
		expect([...chunksToMount(chunks, heights, 0, 500, new Set([9]))].sort((a, b) => a - b)).toEqual([0, 9]);
		expect(heights.measure(chunks[0], 40 * 64)).toBe(false);
		// A drawn chunk that grows as it is edited moves what lies below it, not the estimate of the others.
		expect(heights.measure(chunks[0], 40 * 64 + 30)).toBe(true);
		expect([heights.height(chunks[0]), heights.height(chunks[5])]).toEqual([40 * 64 + 30, 40 * 64]);
		expect(chunkTop(chunks, heights, chunks[2].key)).toBe(2 * 40 * 64 + 30);
	});

	it('keeps the chunk in view mounted when rows mounted beside it are taller than estimated', () => {
		// 250 chunks; the view is on chunk 125 and its neighbours turn out twice as tall as estimated,
		// which moves the estimate of every chunk above by thousands of pixels.
		const long = cutChunks(blockSegments(note(10_000).blocks, true), []);
		const heights = new ChunkHeights();
		heights.measure(long[0], 40 * 30);
		let top = chunkTop(long, heights, long[125].key)! + 100;
		const anchor = chunkAt(long, heights, top)!;
		expect(anchor).toEqual({ key: long[125].key, offset: 100 });
		const before = chunkTop(long, heights, anchor.key)!;
		for (const i of [124, 125, 126]) heights.measure(long[i], 40 * 64);
		const shift = chunkTop(long, heights, anchor.key)! - before;
		expect(Math.abs(shift)).toBeGreaterThan(40 * 1000);
		// Scrolled by the shift, the view is still on chunk 125.
		top += shift;
		expect(chunkAt(long, heights, top)).toEqual(anchor);
		expect(chunksToMount(long, heights, top, top + 1000, new Set()).has(125)).toBe(true);
	});
});

describe('drawn groups', () => {
	const chunks: BlockChunk[] = Array.from({ length: 10 }, (_, i) => ({ key: `c${i}`, segments: [] }));
	const drawn = (mounted: number[], pinned: number[] = [], list = chunks) => {
		const groups = drawnGroups(list, new Set(mounted), new Set(pinned));
		// Every chunk once, in order.
		expect(groups.flatMap((g) => (g.run ? g.run.flatMap((s) => s.chunks.map((c) => c.key)) : [list[g.index].key]))).toEqual(list.map((c) => c.key));
		return groups.map((g) => (g.run ? `${g.key}[${g.run.map((s) => s.chunks.length).join(',')}]` : g.key));
	};
	// Scrolling by a chunk, with or without the caret's chunk pinned above or below the view, keeps
	// every run's key: the runs' boxes (and the stand-ins in them) stay drawn.
	it.each([
		{ name: 'the view in the middle', before: [[4, 5]], after: [[5, 6]], want: ['run:c0[4]', 'c4', 'c5', 'run:c9[2,2]'] },
		{ name: 'the caret pinned above the view', before: [[1, 6, 7], [1]], after: [[1, 7, 8], [1]], want: ['run:c0[1]', 'c1', 'run:c2[4]', 'c6', 'c7', 'run:c9[2]'] },
		{ name: 'the caret pinned below the view', before: [[2, 3, 8], [8]], after: [[3, 4, 8], [8]], want: ['run:c0[2]', 'c2', 'c3', 'run:c7[4]', 'c8', 'run:c9[1]'] },
		{ name: 'the view at the top', before: [[0]], after: [[0, 1]], want: ['c0', 'run:c9[7,2]'] }
	])('$name', ({ before, after, want }) => {
		const [mounted, pinned] = before;
		expect(drawn(mounted, pinned)).toEqual(want);
		const keys = (list: string[]) => list.filter((k) => k.startsWith('run:')).map((k) => k.replace(/\[.*/, ''));
		expect(keys(drawn(after[0], after[1]))).toEqual(keys(want));
	});

	it('draws every chunk mounted alone, and nothing mounted as one run', () => {
		expect(drawn(chunks.map((_, i) => i))).toEqual(chunks.map((c) => c.key));
		expect(drawn([])).toEqual(['run:c9[8,2]']);
	});

	it('cuts a run into stand-ins of fixed stretches: a chunk mounted changes the one holding it', () => {
		const many: BlockChunk[] = Array.from({ length: 4 * STAND_IN_CHUNKS }, (_, i) => ({ key: `c${i}`, segments: [] }));
		const standIns = (mounted: number[]) =>
			drawnGroups(many, new Set(mounted), new Set()).flatMap((g) => (g.run ? g.run.map((s) => `${s.key}:${s.chunks.length}`) : []));
		const k = STAND_IN_CHUNKS;
		expect(standIns([k + 2])).toEqual([`c0:${k}`, `c${k}:2`, `c${k + 3}:${k - 3}`, `c${2 * k}:${k}`, `c${3 * k}:${k}`]);
		expect(standIns([k + 3])).toEqual([`c0:${k}`, `c${k}:3`, `c${k + 4}:${k - 4}`, `c${2 * k}:${k}`, `c${3 * k}:${k}`]);
		drawn([k + 2], [], many);
	});

	it("gives a stand-in its chunks' text, and the same text while its chunks are the same", () => {
		const doc = note(100);
		const segments = blockSegments(doc.blocks, true);
		const cut = cutChunks(segments, []);
		const [run] = drawnGroups(cut, new Set(), new Set()).map((g) => g.run!);
		const text = standInText(run[0], doc.source);
		expect(text).toBe(Array.from({ length: 100 }, (_, i) => `p ${i}`).join('\n'));
		expect(standInText({ key: run[0].key, chunks: [...run[0].chunks] }, doc.source)).toBe(text);
		expect(standInText({ key: run[0].key, chunks: run[0].chunks.slice(1) }, doc.source)).toBe(Array.from({ length: 60 }, (_, i) => `p ${i + 40}`).join('\n'));
		// The page's find selected text in it: the block there, in whichever chunk holds it.
		for (const n of [0, 39, 40, 45, 99]) {
			const at = chunkAtStandInOffset(cut, 0, doc.source, `\n${text}\n`.indexOf(`\np ${n}\n`) + 1);
			expect(blockAtOffset(cut[at.index], doc.source, at.offset)).toBe(doc.blocks[n].id);
		}
	});
});
