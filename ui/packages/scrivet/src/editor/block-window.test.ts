// @vitest-environment node
// Chunks of a long note: cut so an edit leaves the others as they were, placed by measured or
// estimated heights, and mounted near the viewport or where they are pinned.
import { describe, expect, it } from 'vitest';
import { parseMarkdownDocument } from '../reader/parse-document';
import { MarkdownEditor } from './markdown-editor.svelte';
import { blockSegments, type BlockSegment } from './block-segments';
import { blockAtOffset, chunkAt, ChunkHeights, chunkText, chunksToMount, chunkTop, cutChunks } from './block-window';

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
});

describe('placing chunks', () => {
	const chunks = cutChunks(blockSegments(note(400).blocks, true), []);
	it.each([
		['the top', 0, 1000, [0, 1]],
		['the middle', 5000, 6000, [3, 4, 5]],
		['the end', 12000, 13000, [8, 9]]
	])('mounts the chunks within a viewport of %s', (_, top, bottom, want) => {
		const heights = new ChunkHeights();
		// 40 segments at 32 pixels: 1,280 pixels a chunk.
		expect([...chunksToMount(chunks, heights, top, bottom, new Set())].sort((a, b) => a - b)).toEqual(want);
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
