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
