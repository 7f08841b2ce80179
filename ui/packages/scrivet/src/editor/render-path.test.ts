import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import ScrivetEditor from './ScrivetEditor.svelte';
import { MarkdownEditor } from './markdown-editor.svelte';
import { FocusCoordinator } from './focus-coordinator.svelte';
import { blockSegments, keptSegmentEnds, liveBlocks, sameApartFromPlace, type BlockSegment } from './block-segments';
import type { EditorBlock } from '../model/types';
import { setCaretPlainOffset } from './plain-offsets';
import { parseMarkdownDocument } from '../reader/parse-document';

afterEach(cleanup);

function setup(source: string) {
	let ed: MarkdownEditor | null = null;
	const focus = new FocusCoordinator((sel) => {
		if (ed) ed.documentSelection = sel;
	});
	ed = new MarkdownEditor(focus);
	focus.attach(ed);
	ed.setSource(source);
	return { editor: ed, focus, ids: ed.document.blocks.map((b) => b.id) };
}

describe('the drawn sequence', () => {
	it.each([
		['counted from one after a break', '1. a\n1. b\n\npara\n\n3. c\n- d\n5. e\n', [1, 1, null, 3, null, 5]],
		['numbered without their own number', '', [null, 1, 2, null, 1]]
	])('numbers ordered items %s', (_name, text, expected) => {
		const blocks = text
			? parseMarkdownDocument(text, null).blocks
			: (['paragraph', 'ordered', 'ordered', 'bullet', 'ordered'] as const).map((k, i) => ({
					id: `b${i}`,
					type: k === 'paragraph' ? ('paragraph' as const) : ('listItem' as const),
					sourceRange: { start: 0, end: 0, startLine: 0, endLine: 0 },
					data: { ordered: k === 'ordered' }
				}));
		const ordinals = blockSegments(blocks, true).flatMap((s) => s.items.map((it) => it.ordinal));
		expect(ordinals).toEqual(expected);
	});

	it('keeps the items and segments of blocks that only moved, and tells which rows may move', () => {
		const { editor } = setup('---\na: 1\n---\n\n# Title\n\n- one\n- two\n\nend\n');
		const first = blockSegments(editor.document.blocks, true);
		expect(first.map((s) => [s.list, s.items.map((it) => [it.canMoveUp, it.canMoveDown])])).toEqual([
			[false, [[false, true]]],
			[false, [[false, true]]],
			[true, [[true, true], [true, true]]],
			[false, [[true, false]]]
		]);
		const title = editor.document.blocks[1];
		const oldList = first[2].items[0].block;
		editor.commitInlineDraftAtBlock(title.id, [{ type: 'text', text: 'Heading', sourceRange: { start: -1, end: -1, startLine: -1, endLine: -1, synthetic: true } }], 7);
		const next = blockSegments(editor.document.blocks, true, first);
		expect(next[1]).not.toBe(first[1]);
		next.filter((_, i) => i !== 1).forEach((s, i) => expect(s).toBe(first[i === 0 ? 0 : i + 1]));
		// The moved list item is the same row, reading the block as the document holds it now.
		expect(next[2].items[0].block).toBe(editor.document.blocks[2]);
		expect(next[2].items[0].block.sourceRange.start).toBe(oldList.sourceRange.start + 2);
		const again = blockSegments(editor.document.blocks, true, next);
		again.forEach((s, i) => expect(s).toBe(next[i]));
	});

	// Each edit, made through the editor, as a text change: the segments after it, kept at the ends from
	// the last pass, are those a first pass over the new blocks makes, and the rows read the blocks now.
	const long = Array.from({ length: 60 }, (_, i) => (i % 7 === 3 ? `- item ${i}\n- next ${i}` : i % 11 === 5 ? `1. one ${i}\n2. two ${i}` : `para ${i}`)).join('\n\n') + '\n\nlast\n';
	it.each([
		['a paragraph typed in the middle', (t: string) => t.replace('para 30', 'para 30 typed')],
		['a paragraph split in two', (t: string) => t.replace('para 30', 'para\n\n30')],
		['a list item added to the list after a paragraph', (t: string) => t.replace('para 30\n\n- item 31', 'para 30\n- new\n- item 31')],
		['a paragraph between two lists turned into an item, joining them', (t: string) => t.replace('\n\npara 32\n\n', '\n- joined\n')],
		['an ordered item renumbered', (t: string) => t.replace('1. one 49', '1. one 49\n2. inserted')],
		['an item added at the end of a list', (t: string) => t.replace('- next 31\n', '- next 31\n- added\n')],
		['a paragraph added before a list', (t: string) => t.replace('\n\n- item 31', '\n\nadded\n\n- item 31')],
		['the last block removed', (t: string) => t.replace('\n\nlast\n', '\n')],
		['every block after one removed', (t: string) => t.slice(0, t.indexOf('\n\npara 40')) + '\n'],
		['the first block removed', (t: string) => t.replace('para 0\n\n', '')]
	])('keeps the segments at both ends through %s', (_name, edit) => {
		const { editor } = setup(long);
		const live = liveBlocks(editor);
		const before = editor.document.blocks;
		const first = blockSegments(before, true, [], live);
		editor.setSource(edit(editor.source), { resetHistory: false });
		const blocks = editor.document.blocks;
		const kept = blockSegments(blocks, true, first, live, before);
		const fresh = blockSegments(blocks, true, [], live);
		const shape = (segs: typeof first) => segs.map((sg) => [sg.key, sg.list, sg.items.map((it) => [it.id, it.ordinal, it.canMoveUp, it.canMoveDown, it.block])]);
		expect(shape(kept)).toEqual(shape(fresh));
		expect(kept.filter((sg) => first.includes(sg)).length).toBeGreaterThan(first.length / 2);
		// The ends it tells the chunks it kept are the very segments of the last pass.
		const ends = keptSegmentEnds(kept, first);
		expect(ends.head + ends.tail).toBeLessThanOrEqual(Math.min(kept.length, first.length));
		for (let i = 0; i < ends.head; i++) expect(kept[i]).toBe(first[i]);
		for (let i = 1; i <= ends.tail; i++) expect(kept[kept.length - i]).toBe(first[first.length - i]);
		expect(keptSegmentEnds(kept, fresh)).toEqual({ head: 0, tail: 0 });
	});

	// Each pass starts from the segments the last pass kept (and the block counts it carried over).
	it('keeps the segments at both ends through a chain of edits, each pass from the last one', () => {
		const { editor } = setup(long);
		const live = liveBlocks(editor);
		const shape = (segs: readonly BlockSegment[]) => segs.map((sg) => [sg.key, sg.list, sg.items.map((it) => [it.id, it.ordinal, it.canMoveUp, it.canMoveDown, it.block])]);
		const edits = [
			(t: string) => t.replace('para 30', 'para\n\n30'),
			(t: string) => t.replace('- next 31\n', '- next 31\n- added\n- more\n'),
			(t: string) => t.replace('para 2\n\n', ''),
			(t: string) => t.replace('para 50', '- from 50'),
			(t: string) => t.replace('para 40', 'para 40 typed'),
			(t: string) => t.replace('- item 10\n', ''),
			(t: string) => t.replace('para 58', 'para 58\n\nnew 58'),
			(t: string) => t.replace('para 0', 'first')
		];
		let before = editor.document.blocks;
		let segs = blockSegments(before, true, [], live);
		for (const edit of edits) {
			editor.setSource(edit(editor.source), { resetHistory: false });
			const blocks = editor.document.blocks;
			const kept = blockSegments(blocks, true, segs, live, before);
			expect(shape(kept)).toEqual(shape(blockSegments(blocks, true, [], live)));
			// Not made again whole: the counts carried over still add up.
			const ends = keptSegmentEnds(kept, segs);
			expect(ends.head + ends.tail).toBeGreaterThan(kept.length / 2);
			[before, segs] = [blocks, kept];
		}
	});

	it.each([
		['the block before the change becomes the last', 'a\n\nb\n\nc\n', (bs: EditorBlock[]) => bs.slice(0, 2)],
		['an item joins the list before the change', '- a\n- b\n\nc\n', (bs: EditorBlock[], extra: EditorBlock) => [bs[0], bs[1], extra, bs[2]]]
	])('looks again at the block next to the change: %s', (_name, text, change) => {
		const before = parseMarkdownDocument(text, null).blocks;
		const extra = { ...parseMarkdownDocument('- new\n', null).blocks[0], id: 'new' };
		const after = change(before, extra);
		const shape = (segs: BlockSegment[]) => segs.map((sg) => [sg.key, sg.items.map((it) => [it.id, it.canMoveDown])]);
		expect(shape(blockSegments(after, true, blockSegments(before, true), null, before))).toEqual(shape(blockSegments(after, true)));
	});

	it('a row whose sequence was not drawn again reads its block where the document holds it now', () => {
		const { editor } = setup('one\n\n> [!note] C\n> inside\n');
		const live = liveBlocks(editor);
		const body = blockSegments(editor.document.blocks[1].children!, false, [], live);
		const inside = body[0].items[0];
		expect(inside.block).toBe(editor.document.blocks[1].children![0]);
		const was = inside.block.sourceRange.start;
		editor.commitInlineDraftAtBlock(editor.document.blocks[0].id, [{ type: 'text', text: 'one more', sourceRange: { start: -1, end: -1, startLine: -1, endLine: -1, synthetic: true } }], 8);
		const now = editor.document.blocks[1].children![0];
		expect(now).not.toBe(inside.drawn);
		expect(inside.block).toBe(now);
		expect(inside.block.sourceRange.start).toBe(was + ' more'.length);
	});

	const R = (start: number, synthetic = false) => ({ start, end: start + 3, startLine: start, endLine: start, ...(synthetic ? { synthetic: true } : {}) });
	const para = (text: string, at: number, extra: Record<string, unknown> = {}) => ({
		type: 'paragraph',
		id: 'p',
		sourceRange: R(at),
		data: { startLineIndex: at, lines: [{ text, softBreakAfter: false }], ...extra },
		inlines: [{ type: 'text', text, sourceRange: R(at) }]
	});
	it.each([
		['moved', para('abc', 0), para('abc', 9), true],
		['other text', para('abc', 0), para('abd', 0), false],
		['a range that became synthetic', para('abc', 0), { ...para('abc', 0), sourceRange: R(0, true) }, false],
		['a field more', para('abc', 0), para('abc', 4, { firstLineIndent: true }), false],
		['a task state', { ...para('a', 0), type: 'listItem', data: { task: 'todo' } }, { ...para('a', 5), type: 'listItem', data: { task: 'done' } }, false]
	])('compares blocks apart from their place: %s', (_name, a, b, same) => {
		expect(sameApartFromPlace(a, b)).toBe(same);
	});
});

describe('pending focus offers', () => {
	it('asks only the target block’s surfaces, after the render, and follows the target to its new id', async () => {
		const { editor, focus, ids } = setup('one\n\ntwo\n\n- item\n');
		const offers = Object.fromEntries(ids.map((id) => [id, vi.fn()]));
		const stops = ids.map((id) => focus.watchPendingFocus(id, offers[id]));
		focus.armPostStructuralFocus(ids[1], { start: 0, end: 0 });
		expect(offers[ids[1]]).not.toHaveBeenCalled();
		await tick();
		expect(offers[ids[1]]).toHaveBeenCalledTimes(1);
		expect(offers[ids[0]]).not.toHaveBeenCalled();
		expect(focus.takePendingFocusForBlock(ids[1], undefined, 'paragraph')).toBe(true);

		// A surface drawn after the arming is offered when it starts watching.
		focus.armPostStructuralFocus('later', { start: 0, end: 0 });
		const late = vi.fn();
		focus.watchPendingFocus('later', late);
		await tick();
		expect(late).toHaveBeenCalledTimes(1);
		expect(focus.takePendingFocusForBlock('later')).toBe(true);

		// The list item becomes a task: its id changes and the pending focus follows it.
		focus.armPostStructuralFocus(ids[2], { start: 4, end: 4 });
		expect(editor.replaceBlockMarkdownById(ids[2], '- [ ] item\n')).toBe(true);
		const moved = editor.document.blocks[2].id;
		const offered = vi.fn();
		focus.watchPendingFocus(moved, offered);
		await tick();
		expect(offered).toHaveBeenCalled();
		expect(focus.takePendingFocusForBlock(moved, undefined, 'listItem')).toBe(true);
		stops.forEach((stop) => stop());
		focus.armPostStructuralFocus(ids[0], { start: 0, end: 0 });
		await tick();
		expect(offers[ids[0]]).not.toHaveBeenCalled();
	});
});

describe('surfaces in the editor', () => {
	const surfaces = (root: HTMLElement, name: string) => [...root.querySelectorAll<HTMLElement>(`[role="textbox"][aria-label="${name}"]`)];

	it('Enter at the end of a numbered item focuses the new item, numbered after it', async () => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: 'intro\n\n1. a\n1. b\n', onchange: (s: string) => changes.push(s) });
		expect([...container.querySelectorAll('.md-list-number')].map((n) => n.textContent)).toEqual(['1.', '1.']);
		const second = surfaces(container, 'List item')[1];
		second.focus();
		await fireEvent.focus(second);
		setCaretPlainOffset(second, 1);
		await fireEvent.keyDown(second, { key: 'Enter' });
		await waitFor(() => expect(surfaces(container, 'List item').length).toBe(3));
		const third = surfaces(container, 'List item')[2];
		await waitFor(() => expect(document.activeElement).toBe(third));
		expect(changes[changes.length - 1]).toBe('intro\n\n1. a\n2. b\n3. \n');
		await waitFor(() => expect([...container.querySelectorAll('.md-list-number')].map((n) => n.textContent)).toEqual(['1.', '2.', '3.']));
	});

	it('rows moved by typing above them act on their block where it is now', async () => {
		const changes: string[] = [];
		const { container, getByRole } = render(ScrivetEditor, { value: 'one\n\n+++ T\n- [ ] inner\n+++\n\n- [ ] task\n', onchange: (s: string) => changes.push(s) });
		const first = surfaces(container, 'Paragraph')[0];
		first.focus();
		await fireEvent.focus(first);
		for (const data of ['X', 'Y']) {
			setCaretPlainOffset(first, first.textContent!.length);
			first.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data, bubbles: true, cancelable: true }));
			await tick();
		}
		// The host hears of the typing once the keys pause.
		await waitFor(() => expect(changes[changes.length - 1]).toBe('oneXY\n\n+++ T\n- [ ] inner\n+++\n\n- [ ] task\n'));
		// The item inside the toggle is drawn by a sequence that was not drawn again.
		const boxes = () => [...container.querySelectorAll<HTMLElement>('.md-list-marker button, .md-list-marker [role="checkbox"]')];
		await fireEvent.click(boxes()[0]);
		await waitFor(() => expect(changes[changes.length - 1]).toBe('oneXY\n\n+++ T\n- [x] inner\n+++\n\n- [ ] task\n'));
		await fireEvent.click(getByRole('button', { name: 'Collapse' }));
		await waitFor(() => expect(changes[changes.length - 1]).toBe('oneXY\n\n+++- T\n- [x] inner\n+++\n\n- [ ] task\n'));
		await fireEvent.click(boxes()[1]);
		await waitFor(() => expect(changes[changes.length - 1]).toBe('oneXY\n\n+++- T\n- [x] inner\n+++\n\n- [x] task\n'));
	});

	it('Enter in a paragraph focuses the new paragraph although the old one is redrawn', async () => {
		const { container } = render(ScrivetEditor, { value: 'one\n\ntwo\n' });
		const first = surfaces(container, 'Paragraph')[0];
		first.focus();
		await fireEvent.focus(first);
		setCaretPlainOffset(first, 3);
		await fireEvent.keyDown(first, { key: 'Enter' });
		await waitFor(() => expect(surfaces(container, 'Paragraph').length).toBe(3));
		await waitFor(() => expect(document.activeElement).toBe(surfaces(container, 'Paragraph')[1]));
	});

	it('shows a loaded text’s parse notes at once and an edit’s once the typing pauses', async () => {
		const { container, queryByText, rerender } = render(ScrivetEditor, { value: '+++ Open\nbody\n' });
		expect(queryByText('Parse notes')).not.toBeNull();
		await rerender({ value: 'plain\n' });
		expect(queryByText('Parse notes')).toBeNull();
		const p = surfaces(container, 'Paragraph')[0];
		p.focus();
		await fireEvent.focus(p);
		setCaretPlainOffset(p, 5);
		p.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: ' {{block:a}}', bubbles: true, cancelable: true }));
		await tick();
		// Enter reads the blocks around it again; the warnings come from the whole text.
		setCaretPlainOffset(p, p.textContent!.length);
		await fireEvent.keyDown(p, { key: 'Enter' });
		await waitFor(() => expect(surfaces(container, 'Paragraph').length).toBe(2));
		expect(queryByText('Parse notes')).toBeNull();
		await waitFor(() => expect(queryByText(/synced block syntax/)).not.toBeNull(), { timeout: 3000 });
	});
});
