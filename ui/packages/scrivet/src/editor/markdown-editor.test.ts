// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { DRAFT_PAUSE_MS, MarkdownEditor } from './markdown-editor.svelte';
import { buildDetachedInlines } from '../inline/build-inlines';
import { listIndentItem } from '../model/commands/list-edits';
import { parseMarkdownDocument } from '../reader/parse-document';
import { readDocument } from '../reparse/coordinator';

// Every reading of a text passes here: the long-note tests count the readings of the whole text.
vi.mock('../reader/parse-document', async (importOriginal) => {
	const m = await importOriginal<typeof import('../reader/parse-document')>();
	return { ...m, parseMarkdownDocument: vi.fn(m.parseMarkdownDocument) };
});

function editor(source: string): MarkdownEditor {
	const e = new MarkdownEditor();
	e.setSource(source);
	return e;
}

const ids = (e: MarkdownEditor) => e.document.blocks.map((b) => b.id);

/** Types a whole text into a block the way a surface does: focus, then one draft commit per character. */
function type(e: MarkdownEditor, blockId: string, before: string, typed: string): void {
	e.beginPlainEditSessionForBlock(blockId);
	let text = before;
	for (const ch of typed) {
		text += ch;
		expect(e.commitInlineDraftAtBlock(blockId, buildDetachedInlines(text), text.length)).toBe(true);
	}
	e.commitPlainEditSession();
}

describe('MarkdownEditor history', () => {
	it('typing in two blocks gives two undo steps; undoing twice restores the text', () => {
		const e = editor('one\n\ntwo\n');
		const [a, b] = ids(e);
		type(e, a, 'one', ' more words');
		type(e, b, 'two', ' also');
		expect(e.source).toBe('one more words\n\ntwo also\n');
		expect(e.undo()).toBe(true);
		expect(e.source).toBe('one more words\n\ntwo\n');
		expect(e.undo()).toBe(true);
		expect(e.source).toBe('one\n\ntwo\n');
		expect(e.canUndo).toBe(false);
		expect(e.redo()).toBe(true);
		expect(e.source).toBe('one more words\n\ntwo\n');
	});

	it('three redos restore three steps although the surface takes the focus again after each', () => {
		const e = editor('a\n\nb\n\nc\n');
		const [a, b, c] = ids(e);
		type(e, a, 'a', '1');
		type(e, b, 'b', '2');
		type(e, c, 'c', '3');
		for (let i = 0; i < 3; i++) {
			expect(e.undo()).toBe(true);
			e.beginPlainEditSessionForBlock(e.documentSelection!.blockId);
		}
		expect(e.source).toBe('a\n\nb\n\nc\n');
		for (let i = 0; i < 3; i++) {
			expect(e.redo()).toBe(true);
			// The restored block's surface gains the focus, as it does in the editor.
			e.beginPlainEditSessionForBlock(e.documentSelection!.blockId);
		}
		expect(e.source).toBe('a1\n\nb2\n\nc3\n');
		expect(e.canRedo).toBe(false);
		// Focusing a block without typing leaves no empty undo step.
		e.commitPlainEditSession();
		e.beginPlainEditSessionForBlock(ids(e)[0]);
		expect(e.undo()).toBe(true);
		expect(e.source).toBe('a1\n\nb2\n\nc\n');
	});

	it('typing reported before its commit point reaches the listeners once the keys pause, while the block keeps its kind', () => {
		vi.useFakeTimers();
		try {
			const e = editor('Notes\n\n \n');
			const p = ids(e)[1];
			const heard: string[] = [];
			e.onSourceChange((s) => heard.push(s));
			e.beginPlainEditSessionForBlock(p);
			let typed = '';
			for (const ch of '> quoted') {
				typed += ch;
				e.reportDraft(() => e.commitInlineDraftAtBlock(p, buildDetachedInlines(typed), typed.length));
				expect(e.blockTypeForId(p)).toBe('paragraph');
				vi.advanceTimersByTime(DRAFT_PAUSE_MS / 3);
			}
			// No whole text at every key; the text with the typing in it when asked for.
			expect(heard).toEqual([]);
			expect(e.draftSource).toBe('Notes\n\n> quoted\n');
			expect(e.hasActiveDraft()).toBe(true);
			vi.advanceTimersByTime(DRAFT_PAUSE_MS);
			expect(heard).toEqual(['Notes\n\n> quoted\n']);
			expect(e.source).toBe('Notes\n\n \n');
			expect(e.canUndo).toBe(false);
			// The commit point: the line reads as a quote now, one undo step.
			expect(e.commitInlineDraftAtBlock(p, buildDetachedInlines(typed), typed.length)).toBe(true);
			expect(e.source).toBe('Notes\n\n> quoted\n');
			expect(e.document.blocks[1].type).toBe('blockquote');
			expect(e.draftSource).toBe(null);
			expect(e.undo()).toBe(true);
			expect(e.source).toBe('Notes\n\n \n');
		} finally {
			vi.useRealTimers();
		}
	});

	it('typing taken back before the keys pause tells the text as it was, and a save tells it at once', () => {
		vi.useFakeTimers();
		try {
			const e = editor('one\n');
			const p = ids(e)[0];
			const heard: string[] = [];
			e.onSourceChange((s) => heard.push(s));
			e.beginPlainEditSessionForBlock(p);
			e.reportDraft(() => e.commitInlineDraftAtBlock(p, buildDetachedInlines('one!'), 4));
			vi.advanceTimersByTime(DRAFT_PAUSE_MS);
			e.reportDraft(() => e.commitInlineDraftAtBlock(p, buildDetachedInlines('one'), 3));
			expect(e.prepareForSave()).toBe('one\n');
			expect(heard).toEqual(['one!\n', 'one\n']);
			vi.advanceTimersByTime(DRAFT_PAUSE_MS);
			expect(heard).toHaveLength(2);
		} finally {
			vi.useRealTimers();
		}
	});

	it('a second editor handed the text another has just read takes that reading instead of reading it again', () => {
		const note = Array.from({ length: 40 }, (_, i) => `Paragraph ${i}`).join('\n\n') + '\n';
		const tab = editor(note);
		const panel = editor(note);
		const p = ids(tab)[20];
		tab.beginPlainEditSessionForBlock(p);
		expect(tab.commitInlineDraftAtBlock(p, buildDetachedInlines('Paragraph 20 typed'), 18)).toBe(true);
		vi.mocked(parseMarkdownDocument).mockClear();
		panel.setSource(tab.source);
		expect(parseMarkdownDocument).not.toHaveBeenCalled();
		expect(panel.source).toBe(tab.source);
		expect(panel.document.blocks).toEqual(tab.document.blocks);
		// Each goes on editing its own document.
		const q = ids(panel)[39];
		expect(panel.commitInlineDraftAtBlock(q, buildDetachedInlines('Paragraph 39!'), 13)).toBe(true);
		expect(panel.source.endsWith('Paragraph 39!\n')).toBe(true);
		expect(tab.source.endsWith('Paragraph 39\n')).toBe(true);
		expect(tab.document.blocks.at(-1)!.sourceRange.end).toBe(tab.source.length);
	});

	it('a command run while a surface holds uncommitted typing acts on the text with that typing', () => {
		const e = editor('one\n\ntwo\n');
		const [a] = ids(e);
		const typed = 'one more';
		e.beginPlainEditSessionForBlock(a);
		e.registerActiveSaveFlush(a, () => e.commitInlineDraftAtBlock(a, buildDetachedInlines(typed), typed.length), () => !e.source.startsWith(typed));
		expect(e.duplicateBlockById(a)).toBe(true);
		expect(e.source).toBe('one more\n\none more\n\ntwo\n');
		expect(e.undo()).toBe(true);
		expect(e.source).toBe('one more\n\ntwo\n');
	});

	it('focusing a paragraph and pasting a bare link as a bookmark leaves one undo step', () => {
		const e = editor('text\n\n \n');
		const p = ids(e)[1];
		e.beginPlainEditSessionForBlock(p);
		expect(e.pasteBareUrlAsBookmark(p, ' https://example.test/a ')).toBe(true);
		expect(e.source).toBe('text\n\n<bookmark url="https://example.test/a" />\n');
		expect(e.history.undoDepth).toBe(1);
		expect(e.undo()).toBe(true);
		expect(e.source).toBe('text\n\n \n');
	});

	it('after 121 separate edits only the last 120 can be undone; a new edit after an undo empties redo', () => {
		const e = editor('x\n');
		for (let i = 0; i < 121; i++) {
			const id = ids(e)[0];
			expect(e.commitInlineDraftAtBlock(id, buildDetachedInlines(`x${i}`), 1)).toBe(true);
		}
		let n = 0;
		while (e.undo()) n++;
		expect(n).toBe(120);
		expect(e.source).toBe('x0\n');
		e.redo();
		expect(e.canRedo).toBe(true);
		e.commitInlineDraftAtBlock(ids(e)[0], buildDetachedInlines('new'), 3);
		expect(e.canRedo).toBe(false);
	});

	it('undo puts the caret back into a block whose id changed', () => {
		const e = editor('# Title\n\nbody\n');
		const body = ids(e)[1];
		e.setDocumentSelection({ blockId: body, plain: { start: 2, end: 2 } });
		expect(e.turnBlockIntoById(body, 'heading2')).toBe(true);
		e.setDocumentSelection(null);
		expect(e.undo()).toBe(true);
		expect(e.source).toBe('# Title\n\nbody\n');
		const sel = e.documentSelection;
		expect(sel?.blockId).toBe(ids(e)[1]);
		expect(sel?.plain).toEqual({ start: 2, end: 2 });
	});

	it('setSource with the current text notifies nobody; an undo does', () => {
		const e = editor('a\n');
		const seen: string[] = [];
		e.onSourceChange((s) => seen.push(s));
		e.setSource('a\n', { resetHistory: false });
		expect(seen).toEqual([]);
		e.commitInlineDraftAtBlock(ids(e)[0], buildDetachedInlines('ab'), 2);
		e.undo();
		expect(seen).toEqual(['ab\n', 'a\n']);
	});

	it('read-only refuses every edit and undo, and the source never changes', () => {
		const e = editor('- a\n- b\n\npara\n');
		e.commitInlineDraftAtBlock(ids(e)[2], buildDetachedInlines('para!'), 5);
		e.setReadonly(true);
		const [a, b, p] = ids(e);
		const before = e.source;
		const attempts = [
			e.commitInlineDraftAtBlock(p, buildDetachedInlines('x'), 1),
			e.enterAt({ blockId: p, plainOffset: 2, plainText: 'para!' }),
			e.mergeWithPreviousById(p),
			e.deleteBlockById(a),
			e.duplicateBlockById(a),
			e.moveBlockSiblingById(b, 'up'),
			e.turnBlockIntoById(p, 'heading1'),
			e.applyListStructMutationById(b, (t) => listIndentItem(t, b)),
			e.applyBlockTreeTabReparent(p, false),
			e.tryStructuralMarkdownShortcutById(p, '#'),
			e.pasteBareUrlAsBookmark(p, 'https://example.test'),
			e.undo(),
			e.redo()
		];
		expect(attempts.every((r) => r === false)).toBe(true);
		expect(e.source).toBe(before);
	});

	it('a refused edit keeps its message in error until the next success', () => {
		const e = editor('intro\n\n- a\n');
		const [intro, a] = ids(e);
		expect(e.applyBlockTreeTabReparent(intro, false)).toBe(false);
		expect(e.error).toBe('Cannot nest.');
		expect(e.source).toBe('intro\n\n- a\n');
		expect(e.undo()).toBe(false);
		expect(e.enterAt({ blockId: a, plainOffset: 1, plainText: 'a' })).toBe(true);
		expect(e.error).toBe(null);
	});

	it('an unknown operation from a caller becomes the error, not an exception', () => {
		const e = editor('a\n');
		const bad = { id: 'x', operations: [{ type: 'insertNode', range: { start: 0, end: 0 }, text: '' }], selection: { anchor: 0, focus: 0 } };
		expect(e.commitTransaction(bad as never)).toBe(false);
		expect(e.error).toBe('Unknown editor operation: insertNode');
		expect(e.source).toBe('a\n');
	});

	it('prepareForSave turns a focused "# word" draft into a heading and leaves a bare "-"', () => {
		for (const [typed, kind] of [['# word', 'heading'], ['-', 'paragraph']] as const) {
			const e = editor(' \n');
			const p = ids(e)[0];
			let draft = typed;
			e.beginPlainEditSessionForBlock(p);
			e.registerActiveSaveFlush(p, () => e.commitInlineDraftAtBlock(p, buildDetachedInlines(draft), draft.length), () => draft !== '');
			const saved = e.prepareForSave();
			expect(e.document.blocks[0].type).toBe(kind);
			expect(saved).toBe(`${typed}\n`.replace(/^# word/, '# word'));
			draft = '';
		}
	});

	it('deleting the only empty paragraph does nothing and succeeds; an emptied note holds the marker', () => {
		const e = editor('only\n');
		expect(e.deleteBlockById(ids(e)[0])).toBe(true);
		expect(e.source).toBe(' ');
		expect(e.deleteBlockById(ids(e)[0])).toBe(true);
		expect(e.history.undoDepth).toBe(1);
	});
});

describe('link previews', () => {
	function deferred<T>() {
		let resolve!: (v: T) => void;
		const promise = new Promise<T>((r) => (resolve = r));
		return { promise, resolve };
	}

	it('a bookmark preview fills the stub; a result after its link was edited away changes nothing', async () => {
		const pending: { url: string; d: ReturnType<typeof deferred<{ title: string }>> }[] = [];
		const e = editor('a\n\n \n');
		e.setLinkPreviewHooks({
			fetch: (url) => {
				const d = deferred<{ title: string }>();
				pending.push({ url, d });
				return d.promise;
			}
		});
		const p = ids(e)[1];
		expect(e.pasteBareUrlAsBookmark(p, 'https://example.test/x')).toBe(true);
		expect(e.isLinkPreviewPending(ids(e)[1])).toBe(true);
		pending[0].d.resolve({ title: 'Example' });
		await vi.waitFor(() => expect(e.linkPreviewPending).toEqual([]));
		expect(e.source).toBe('a\n\n<bookmark url="https://example.test/x" title="Example" />\n');

		const id = e.beginLinkPreviewEnrich('bookmark', ids(e)[1], 'https://example.test/x');
		expect(id).not.toBeNull();
		expect(e.turnBlockIntoById(ids(e)[1], 'paragraph')).toBe(true);
		const edited = e.source;
		pending[1].d.resolve({ title: 'Late' });
		await vi.waitFor(() => expect(e.linkPreviewPending).toEqual([]));
		expect(e.source).toBe(edited);
	});

	it('starts no preview for an address that is not http or https', () => {
		const e = editor('a\n');
		const fetch = vi.fn();
		e.setLinkPreviewHooks({ fetch });
		expect(e.beginLinkPreviewEnrich('link', ids(e)[0], 'javascript:alert(1)')).toBeNull();
		expect(e.beginLinkPreviewEnrich('link', ids(e)[0], 'file:///etc/passwd')).toBeNull();
		expect(fetch).not.toHaveBeenCalled();
	});

	it('setting the same hooks again does nothing; new hooks or read-only abort pending previews', () => {
		const e = editor('a\n');
		const signals: AbortSignal[] = [];
		const hooks = { fetch: (_u: string, s: AbortSignal) => (signals.push(s), new Promise<never>(() => {})) };
		e.setLinkPreviewHooks(hooks);
		e.beginLinkPreviewEnrich('link', ids(e)[0], 'https://a.test');
		e.setLinkPreviewHooks(hooks);
		expect(signals[0].aborted).toBe(false);
		e.setReadonly(true);
		expect(signals[0].aborted).toBe(true);
		expect(e.linkPreviewPending).toEqual([]);
	});
});

describe('edits on a long note', () => {
	// Enough blocks that a change reads only the blocks around it.
	const parts = Array.from({ length: 40 }, (_, i) => (i % 5 === 0 ? `## Part ${i}` : i % 7 === 0 ? `- item ${i}\n- item ${i}b` : `Paragraph ${i} with *some* words.`));
	const note = parts.join('\r\n\r\n') + '\r\n';

	it('keeps the ids of the blocks an Enter did not touch, and undo restores the text exactly', () => {
		const e = new MarkdownEditor();
		e.setSource(note);
		const before = e.document.blocks.map((b) => b.id);
		const target = e.document.blocks[20];
		expect(target.type).toBe('paragraph');
		expect(e.enterAt({ blockId: target.id, plainOffset: 4, plainText: 'Paragraph 20 with some words.' })).toBe(true);
		const after = e.document.blocks.map((b) => b.id);
		expect(after.slice(0, 20)).toEqual(before.slice(0, 20));
		expect(after.slice(-19)).toEqual(before.slice(-19));
		expect(e.undo()).toBe(true);
		expect(e.source).toBe(note);
		expect(e.document.blocks.map((b) => b.id).slice(0, 20)).toEqual(before.slice(0, 20));
	});

	it('undoes a move and a drop to the top back to the exact text', () => {
		const e = new MarkdownEditor();
		e.setSource(note);
		const blocks = e.document.blocks;
		const last = blocks[blocks.length - 1];
		expect(e.moveBlockSiblingById(last.id, 'up')).toBe(true);
		expect(e.source.endsWith('Paragraph 39 with *some* words.\r\n\r\nParagraph 38 with *some* words.\r\n')).toBe(true);
		// Same kind at the same place: the block now first below keeps the place's id (reconciliation by start).
		const moved = e.document.blocks[blocks.length - 2];
		expect(e.columnLayoutDropAt({ kind: 'tree', draggedId: moved.id, targetId: e.document.blocks[0].id, placement: 'before', scope: { kind: 'document' } })).toBe(true);
		expect(e.source.startsWith('Paragraph 39 with *some* words.\r\n\r\n## Part 0')).toBe(true);
		e.undo();
		e.undo();
		expect(e.source).toBe(note);
	});

	it('drops the last block at the top reading only the text around the places it left and took', () => {
		const e = new MarkdownEditor();
		e.setSource(note);
		const blocks = e.document.blocks;
		const last = blocks[blocks.length - 1];
		const reads = vi.mocked(parseMarkdownDocument);
		reads.mockClear();
		expect(e.columnLayoutDropAt({ kind: 'tree', draggedId: last.id, targetId: blocks[0].id, placement: 'before', scope: { kind: 'document' } })).toBe(true);
		expect(reads.mock.calls.filter(([text]) => text.length > note.length / 2)).toHaveLength(0);
		expect(e.source.startsWith('Paragraph 39 with *some* words.\r\n\r\n## Part 0')).toBe(true);
		// The reading is the full one: the same kinds at the same ranges.
		const shape = (bs: { type: string; sourceRange: unknown }[]) => bs.map((b) => [b.type, b.sourceRange]);
		expect(shape(e.document.blocks)).toEqual(shape(readDocument(e.source).blocks));
		expect(e.undo()).toBe(true);
		expect(e.source).toBe(note);
	});

	it('a save after typing in a long note keeps the document its typing made, as a full read gives it', () => {
		const e = new MarkdownEditor();
		e.setSource(note);
		const target = e.document.blocks.find((b) => b.type === 'paragraph')!;
		let draft = 'Paragraph 0 with *some* words.';
		let committed: unknown = null;
		e.beginPlainEditSessionForBlock(target.id);
		const flush = () => {
			e.commitInlineDraftAtBlock(target.id, buildDetachedInlines(draft), draft.length);
			committed = e.document;
		};
		e.registerActiveSaveFlush(target.id, flush, () => draft !== '');
		draft += ' More';
		const saved = e.prepareForSave();
		expect(saved).toContain('Paragraph 0 with *some* words. More');
		// The document is not rebuilt (each block of a long note would be drawn again).
		expect(e.document).toBe(committed);
		const shape = (bs: { type: string; sourceRange: unknown }[]) => bs.map((b) => [b.type, b.sourceRange]);
		expect(shape(e.document.blocks)).toEqual(shape(readDocument(saved).blocks));
	});
});
