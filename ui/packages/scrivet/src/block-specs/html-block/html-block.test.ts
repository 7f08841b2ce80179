// HTML blocks show only the policy's sanitised output, in the editor and read only.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from '../../editor/ScrivetEditor.svelte';

afterEach(cleanup);

const NOTE = '<div><img src="x.png" onerror="window.__hit = 1"><a href="javascript:window.__hit = 2">go</a></div>\n\n<script>window.__hit = 3</script>\n\nafter\n';

describe('HTML blocks', () => {
	it.each([false, true])('read only %s: no script, no handler, no script address', async (readonly) => {
		const { container } = render(ScrivetEditor, { value: NOTE, readonly });
		await waitFor(() => expect(container.querySelectorAll('.md-html-output')).toHaveLength(2));
		const shown = [...container.querySelectorAll('.md-html-output')].map((el) => el.innerHTML).join('');
		expect(shown).toContain('<img src="x.png">');
		expect(shown).not.toMatch(/<script|onerror|javascript:/i);
		expect((window as unknown as { __hit?: number }).__hit).toBeUndefined();
	});
});

describe('"Edit HTML"', () => {
	it('opens the source editor; text changed there is stored when focus leaves the block', async () => {
		const { MarkdownEditor } = await import('../../editor/markdown-editor.svelte');
		const { FocusCoordinator } = await import('../../editor/focus-coordinator.svelte');
		const BlockEditor = (await import('../../editor/BlockEditor.svelte')).default;
		const { htmlBlockCommands } = await import('./commands');
		const focus = new FocusCoordinator(() => {});
		const editor = new MarkdownEditor(focus);
		focus.attach(editor);
		editor.setSource('<div>old</div>\n\nafter\n');
		const { findByRole, container } = render(BlockEditor, { editor, focus });
		const b = editor.document.blocks[0];
		htmlBlockCommands[0].run({ editor, blockId: b.id, blockType: b.type, blockSynthetic: false, canMoveUp: false, canMoveDown: false, isNested: false });
		const source = await findByRole('textbox', { name: 'HTML block source' });
		expect(container.textContent).toContain('HTML');
		// Typed through the code editor itself, as a key would.
		const { EditorView } = await import('@codemirror/view');
		const view = EditorView.findFromDOM(source)!;
		view.dispatch({ changes: { from: 5, to: 8, insert: 'new' } });
		await fireEvent.focusOut(source, { relatedTarget: document.body });
		await waitFor(() => expect(editor.source).toBe('<div>new</div>\n\nafter\n'));
		await waitFor(() => expect(container.querySelector('.md-html-output')?.innerHTML).toBe('<div>new</div>'));
	});
});

describe('leaving the HTML source by ArrowUp, ArrowDown or Shift with them', () => {
	// [case, note, HTML block index, keys typed at the start of the source, then the key, saved note, text of the row holding the caret, or null: the source keeps it]
	it.each([
		['typing that leaves no HTML block, then ArrowDown', '<div>old</div>\n\nafter\n', 0, 'x', 'ArrowDown', 'x<div>old</div>\n\nafter\n', 'after'],
		['typing that leaves no HTML block, then ArrowUp', 'before\n\n<div>old</div>\n', 1, 'x', 'ArrowUp', 'before\n\nx<div>old</div>\n', 'before'],
		['ArrowDown in the last block', 'before\n\n<div>old</div>\n', 1, 'y', 'ArrowDown', 'before\n\n<div>old</div>\n', null],
		['ArrowUp in the first block', '<div>old</div>\n\nafter\n', 0, '', 'ArrowUp', '<div>old</div>\n\nafter\n', null]
	])('%s', async (_, note, index, typed, move, saved, holder) => {
		const { MarkdownEditor } = await import('../../editor/markdown-editor.svelte');
		const { FocusCoordinator } = await import('../../editor/focus-coordinator.svelte');
		const BlockEditor = (await import('../../editor/BlockEditor.svelte')).default;
		const { htmlBlockCommands } = await import('./commands');
		const { focusedCode, key, stubTextMeasuring } = await import('../../editor/typed-keys');
		stubTextMeasuring();
		const focus = new FocusCoordinator(() => {});
		const editor = new MarkdownEditor(focus);
		focus.attach(editor);
		editor.setSource(note);
		const { findByRole, queryByRole } = render(BlockEditor, { editor, focus });
		const b = editor.document.blocks[index];
		htmlBlockCommands[0].run({ editor, blockId: b.id, blockType: b.type, blockSynthetic: false, canMoveUp: false, canMoveDown: false, isNested: false });
		await findByRole('textbox', { name: 'HTML block source' });
		await waitFor(() => expect(focusedCode()).not.toBeNull());
		focusedCode()!.dispatch({ selection: { anchor: 0 } });
		for (const k of typed) await key(k);
		await key(move);
		if (holder === null) {
			// Nothing to leave for: the caret stays in the source, with what was typed.
			expect(queryByRole('textbox', { name: 'HTML block source' })).not.toBeNull();
			expect(focusedCode()?.state.doc.toString()).toBe(typed + '<div>old</div>');
			expect(editor.source).toBe(saved);
			return;
		}
		await waitFor(() => expect(editor.source).toBe(saved));
		const target = editor.document.blocks.find((x) => editor.source.slice(x.sourceRange.start).startsWith(`${holder}\n`));
		expect(focus.documentSelection?.blockId).toBe(target?.id);
	});
});
