import { afterEach, describe, expect, it, vi } from 'vitest';
import { MarkdownEditor } from './markdown-editor.svelte';
import { FocusCoordinator } from './focus-coordinator.svelte';
import { undoRedoForKey } from './undo-redo-keys';
import { DebouncedText } from './raw-markdown-text.svelte';
import { plainOffsets, setCaretPlainOffset, plainTextOf } from './plain-offsets';
import { applyBeforeInput } from './inline-surface.svelte';
import { textToPersist } from './persist-text';
import { nextTaskState } from '../block-specs/list/task-states';
import { textNodes } from '../model/commands/list-edits';
import { inlineNodesToPlainText } from '../inline/plain';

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

describe('focus coordinator', () => {
	it('ignores another block’s caret report while a focus is pending, and guards the target’s blur for one microtask', async () => {
		const { editor, focus, ids } = setup('one\n\ntwo\n');
		focus.armPostStructuralFocus(ids[1], { start: 0, end: 0 });
		editor.emitDocumentSelection({ blockId: ids[0], plain: { start: 2, end: 2 } });
		expect(editor.documentSelection?.blockId).toBe(ids[1]);
		focus.clearDocumentSelection(ids[1]);
		expect(editor.documentSelection?.blockId).toBe(ids[1]);
		expect(focus.isPendingFocusTarget(ids[1])).toBe(true);
		await Promise.resolve();
		expect(focus.isPendingFocusTarget(ids[1])).toBe(false);
		expect(focus.takePendingFocusForBlock(ids[1], undefined, 'heading')).toBe(false);
		expect(focus.takePendingFocusForBlock(ids[1], undefined, 'paragraph')).toBe(true);
		expect(focus.takePendingFocusForBlock(ids[1])).toBe(false);
	});

	const nav = (focus: FocusCoordinator, blockId: string, direction: 'up' | 'down', plainCaret: number, shiftKey = false, tableCell?: { row: number; col: number }) =>
		focus.navigateVerticalCaret({ blockId, tableCell, plainCaret, direction, shiftKey, visualColumnX: null, columnIndex: plainCaret });

	it('moves into and out of a table cell by cell', () => {
		const { editor, focus, ids } = setup('above\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\nbelow\n');
		expect(nav(focus, ids[0], 'down', 3)).toBe(true);
		expect(editor.documentSelection).toMatchObject({ blockId: ids[1], tableCell: { row: -1, col: 0 }, plain: { start: 1, end: 1 } });
		expect(nav(focus, ids[1], 'down', 0, false, { row: 0, col: 1 })).toBe(true);
		expect(editor.documentSelection).toMatchObject({ blockId: ids[2], plain: { start: 0, end: 0 } });
		expect(nav(focus, ids[0], 'up', 0)).toBe(false);
	});

	it('extends a selection with Shift across rows', () => {
		const { editor, focus, ids } = setup('first line\n\nsecond\n\nthird row\n');
		nav(focus, ids[0], 'down', 4, true);
		expect(editor.documentSelection?.plain).toEqual({ start: 0, end: 4 });
		nav(focus, ids[1], 'down', 4, true);
		expect(editor.documentSelection?.plain).toEqual({ start: 0, end: 4 });
		expect(focus.getVerticalSelectionHighlight(ids[0], null, 10)).toEqual({ kind: 'range', start: 4, end: 10 });
		expect(focus.getVerticalSelectionHighlight(ids[1], null, 6)).toEqual({ kind: 'all' });
		focus.clearVerticalSelectionExtent();
		nav(focus, ids[2], 'up', 3, true);
		expect(focus.getVerticalSelectionHighlight(ids[1], null, 6)).toEqual({ kind: 'range', start: 3, end: 6 });
		expect(focus.getVerticalSelectionHighlight(ids[2], null, 9)).toEqual({ kind: 'range', start: 0, end: 3 });
	});
});

describe('editor keys and text', () => {
	it.each([
		['z', false, 'Linux', 'undo'],
		['z', true, 'Linux', 'redo'],
		['y', false, 'Linux', 'redo'],
		['y', false, 'MacIntel', null],
		['z', true, 'MacIntel', 'redo']
	])('Ctrl+%s (Shift %s) on %s', (key, shiftKey, platform, want) => {
		expect(undoRedoForKey({ key, shiftKey, ctrlKey: true, metaKey: false, altKey: false }, platform)).toBe(want);
		expect(undoRedoForKey({ key, shiftKey, ctrlKey: true, metaKey: false, altKey: true }, platform)).toBe(null);
	});

	it('drops drop and line-break inputs, removes what a cut takes and deletes over atoms', () => {
		const nodes = textNodes('abc');
		const cut = applyBeforeInput(nodes, { start: 1, end: 2 }, 'deleteByCut', null)!;
		expect([inlineNodesToPlainText(cut.nodes), cut.caret]).toEqual(['ac', 1]);
		for (const t of ['insertFromDrop', 'insertParagraph', 'insertLineBreak']) expect(applyBeforeInput(nodes, { start: 1, end: 2 }, t, 'x')).toBeNull();
		const typed = applyBeforeInput(nodes, { start: 1, end: 2 }, 'insertText', 'XY')!;
		expect([inlineNodesToPlainText(typed.nodes), typed.caret]).toEqual(['aXYc', 3]);
		const single = applyBeforeInput(nodes, { start: 3, end: 3 }, 'insertFromPaste', 'd\ne', { singleLine: true })!;
		expect(inlineNodesToPlainText(single.nodes)).toBe('abcde');
		const back = applyBeforeInput(nodes, { start: 3, end: 3 }, 'deleteContentBackward', null)!;
		expect([inlineNodesToPlainText(back.nodes), back.caret]).toEqual(['ab', 2]);
	});

	it('counts atoms as their text and the caret scaffold as nothing', () => {
		const el = document.createElement('div');
		el.innerHTML = 'ab<span data-md-plain-text="Link">L</span>\u200b<!-- c -->cd';
		document.body.appendChild(el);
		expect(plainTextOf(el)).toBe('abLinkcd');
		setCaretPlainOffset(el, 6);
		expect(plainOffsets(el)).toEqual({ start: 6, end: 6 });
		// Inside the atom: its end.
		const r = document.createRange();
		r.setStart(el.childNodes[1].firstChild!, 1);
		getSelection()!.removeAllRanges();
		getSelection()!.addRange(r);
		expect(plainOffsets(el).start).toBe(6);
		el.remove();
	});

	it('snaps and steps task states; other goes to todo', () => {
		expect([nextTaskState('todo', false), nextTaskState('in_progress', false), nextTaskState('done', false), nextTaskState('other', false)]).toEqual(['done', 'done', 'todo', 'todo']);
		expect([nextTaskState('todo', true), nextTaskState('deferred', true), nextTaskState('done', true)]).toEqual(['in_progress', 'done', 'todo']);
	});

	it('stores an emptied document as an empty file', () => {
		expect([textToPersist(' '), textToPersist(''), textToPersist('\n\n'), textToPersist('a\n')]).toEqual(['', '', '', 'a\n']);
	});
});

describe('raw markdown text', () => {
	afterEach(() => vi.useRealTimers());
	it('shows the first text at once, then 120 ms after the last change', () => {
		vi.useFakeTimers();
		const t = new DebouncedText();
		t.update('a');
		expect(t.shown).toBe('a');
		t.update('ab');
		vi.advanceTimersByTime(100);
		t.update('abc');
		vi.advanceTimersByTime(100);
		expect(t.shown).toBe('a');
		vi.advanceTimersByTime(20);
		expect(t.shown).toBe('abc');
		t.update('abcd');
		t.update('abc');
		vi.advanceTimersByTime(500);
		expect(t.shown).toBe('abc');
	});
});

describe('vertical selection paint', () => {
	it('marks a whole covered row and leaves rows outside the selection alone', async () => {
		const { paintVerticalHighlight } = await import('./vertical-highlight-paint');
		const el = document.createElement('div');
		el.textContent = 'second';
		const undo = paintVerticalHighlight(el, { kind: 'all' });
		expect(el.dataset.verticalSelected).toBe('');
		undo();
		expect(el.dataset.verticalSelected).toBeUndefined();
		paintVerticalHighlight(el, null)();
		paintVerticalHighlight(el, { kind: 'range', start: 2, end: 2 })();
		expect(el.dataset.verticalSelected).toBeUndefined();
	});

	it('measures the covered rows once per selection and answers rows outside it with nothing', () => {
		const { focus, ids } = setup('first line\n\nsecond\n\nthird row\n\nfourth\n');
		focus.navigateVerticalCaret({ blockId: ids[0], plainCaret: 4, direction: 'down', shiftKey: true, visualColumnX: null, columnIndex: 4 });
		expect(focus.getVerticalSelectionHighlight(ids[0], null, 10)).toEqual({ kind: 'range', start: 4, end: 10 });
		expect(focus.getVerticalSelectionHighlight(ids[3], null, 6)).toBe(null);
	});
});
