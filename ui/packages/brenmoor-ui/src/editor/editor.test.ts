import { cleanup, render } from '@testing-library/svelte';
import { EditorView } from '@codemirror/view';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import CodeEditor from './CodeEditor.svelte';
import { codeEditorLanguageExtension, codeEditorModeFor } from './languages';
import { flushCodeEditorChanges } from './pending-changes';
import { createSettledScrollPublisher } from './scroll-publisher';

afterEach(() => {
	cleanup();
	vi.useRealTimers();
});

describe('language keys', () => {
	it.each([
		['JS', 'javascript'],
		['jsx', 'jsx'],
		['TypeScript', 'typescript'],
		['svelte', 'html'],
		['scss', 'css'],
		['yml', 'yaml'],
		['toml', 'toml'],
		['mdc', 'markdown'],
		['rust', 'rust'],
		['kts', 'java'],
		['hpp', 'cpp'],
		['plaintext', null],
		['cobol', null]
	])('%s is %s', (key, mode) => {
		expect(codeEditorModeFor(key)).toBe(mode);
	});

	it('loads a mode once and gives plain text no extension', async () => {
		const a = codeEditorLanguageExtension('toml');
		expect(codeEditorLanguageExtension('TOML')).toBe(a);
		expect(await a).toBeTruthy();
		expect(await codeEditorLanguageExtension('plaintext')).toEqual([]);
	});
});

describe('createSettledScrollPublisher', () => {
	it('publishes one offset 100ms after scrolling stops; flush publishes a pending offset', () => {
		vi.useFakeTimers();
		const publish = vi.fn();
		const p = createSettledScrollPublisher(publish);
		for (let i = 1; i <= 10; i++) {
			p.record(i * 10);
			vi.advanceTimersByTime(50);
		}
		expect(publish).not.toHaveBeenCalled();
		vi.advanceTimersByTime(50);
		expect(publish).toHaveBeenCalledExactlyOnceWith(100);
		p.record(5);
		p.flush();
		p.flush();
		expect(publish).toHaveBeenLastCalledWith(5);
		expect(publish).toHaveBeenCalledTimes(2);
	});
});

function editorView(container: HTMLElement): EditorView {
	return EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
}

describe('CodeEditor', () => {
	it('an echoed value keeps the cursor and the undo history', async () => {
		const onchange = vi.fn();
		let history: { canUndo: boolean } | undefined;
		const view = render(CodeEditor, {
			props: {
				value: 'abc',
				onchange,
				get history() {
					return history as never;
				},
				set history(h) {
					history = h;
				}
			}
		});
		const cm = editorView(view.container);
		cm.dispatch({ changes: { from: 3, insert: 'd' }, selection: { anchor: 4 }, userEvent: 'input' });
		expect(onchange).toHaveBeenLastCalledWith('abcd');
		await view.rerender({ value: 'abcd', onchange, selection: { anchor: 4, head: 4 } });
		flushSync();
		expect(cm.state.selection.main.head).toBe(4);
		expect(history?.canUndo).toBe(true);
		await view.rerender({ value: 'new text', onchange, selection: { anchor: 4, head: 4 } });
		flushSync();
		expect(cm.state.doc.toString()).toBe('new text');
	});

	it('reports user selection changes but not its own', async () => {
		const onselectionchange = vi.fn();
		const view = render(CodeEditor, { props: { value: 'hello world', onselectionchange } });
		const cm = editorView(view.container);
		cm.dispatch({ selection: { anchor: 2, head: 5 }, userEvent: 'select' });
		expect(onselectionchange).toHaveBeenCalledExactlyOnceWith({ anchor: 2, head: 5 });
		await view.rerender({ value: 'hi', onselectionchange, selection: { anchor: 0, head: 99 } });
		flushSync();
		expect(cm.state.selection.main.head).toBe(2);
		expect(onselectionchange).toHaveBeenCalledTimes(1);
	});

	it('Mod-s saves the whole text; read-only blocks edits', async () => {
		const onsave = vi.fn();
		const view = render(CodeEditor, { props: { value: 'x = 1', onsave, readonly: true, language: 'python' } });
		await tick();
		const cm = editorView(view.container);
		const event = new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true, cancelable: true });
		cm.contentDOM.dispatchEvent(event);
		expect(onsave).toHaveBeenCalledWith('x = 1');
		expect(event.defaultPrevented).toBe(true);
		expect(cm.state.readOnly).toBe(true);
	});

	it('reports a large document\u2019s edits after the frame, coalesced, and at once when the text is needed', async () => {
		const big = 'x'.repeat(300 * 1024);
		const onchange = vi.fn();
		const onsave = vi.fn();
		const view = render(CodeEditor, { props: { value: big, onchange, onsave } });
		const cm = editorView(view.container);
		cm.dispatch({ changes: { from: 0, insert: 'a' }, userEvent: 'input' });
		cm.dispatch({ changes: { from: 0, insert: 'b' }, userEvent: 'input' });
		expect(onchange).not.toHaveBeenCalled();
		await vi.waitFor(() => expect(onchange).toHaveBeenCalledExactlyOnceWith('ba' + big), { timeout: 5000 });
		// A save key, or anyone flushing, gets the latest edit before reading the host's text.
		cm.dispatch({ changes: { from: 0, insert: 'c' }, userEvent: 'input' });
		flushCodeEditorChanges();
		expect(onchange).toHaveBeenLastCalledWith('cba' + big);
		cm.dispatch({ changes: { from: 0, insert: 'd' }, userEvent: 'input' });
		cm.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true, cancelable: true }));
		expect(onchange).toHaveBeenLastCalledWith('dcba' + big);
		expect(onsave).toHaveBeenCalledAfter(onchange);
		// Unmounting hands over a waiting edit too, and nothing arrives later.
		cm.dispatch({ changes: { from: 0, insert: 'e' }, userEvent: 'input' });
		view.unmount();
		expect(onchange).toHaveBeenLastCalledWith('edcba' + big);
		const calls = onchange.mock.calls.length;
		await new Promise((r) => setTimeout(r, 50));
		expect(onchange).toHaveBeenCalledTimes(calls);
	});

	it('reports a small document\u2019s edit in the keystroke', () => {
		const onchange = vi.fn();
		const view = render(CodeEditor, { props: { value: 'small', onchange } });
		editorView(view.container).dispatch({ changes: { from: 5, insert: '!' }, userEvent: 'input' });
		expect(onchange).toHaveBeenCalledExactlyOnceWith('small!');
	});
});
