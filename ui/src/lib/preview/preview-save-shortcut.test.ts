import { cleanup, render } from '@testing-library/svelte';
import { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerPreviewSaveTarget } from './preview-save-shortcut';
import TextFileEditorView from '$lib/plugins/builtin/preview/text-file/TextFileEditorView.svelte';
import { TextFileDocument } from '$lib/plugins/builtin/preview/text-file/text-file-document.svelte';

const cleanups: (() => void)[] = [];
afterEach(() => {
	cleanups.splice(0).forEach((f) => f());
	cleanup();
	document.body.innerHTML = '';
});

/** A key press on a button outside every preview, as a person pressing Ctrl+S elsewhere. */
function pressElsewhere(init: KeyboardEventInit = { key: 's', ctrlKey: true }): KeyboardEvent {
	const button = document.createElement('button');
	document.body.append(button);
	button.focus();
	const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
	button.dispatchEvent(event);
	return event;
}

function target(over: { canSave?: boolean; dirty?: boolean; document?: object } = {}) {
	const t = {
		document: over.document ?? {},
		canSave: () => over.canSave ?? true,
		isDirty: () => over.dirty ?? true,
		save: vi.fn()
	};
	cleanups.push(registerPreviewSaveTarget(t));
	return t;
}

describe('the window-wide save key', () => {
	it('saves each dirty document once, however many surfaces show it, and only editable ones', async () => {
		const shared = {};
		const a = target({ document: shared });
		const b = target({ document: shared });
		const clean = target({ dirty: false });
		const embed = target({ canSave: false });
		const event = pressElsewhere();
		await Promise.resolve();
		await Promise.resolve();
		expect(event.defaultPrevented).toBe(true);
		expect(a.save.mock.calls.length + b.save.mock.calls.length).toBe(1);
		expect(clean.save).not.toHaveBeenCalled();
		expect(embed.save).not.toHaveBeenCalled();
	});

	it.each([
		['Meta+S saves', { key: 's', metaKey: true }, true],
		['Ctrl+Shift+S is not the save key', { key: 'S', ctrlKey: true, shiftKey: true }, false],
		['S alone is typing', { key: 's' }, false]
	])('%s', async (_what, init, saves) => {
		const t = target();
		const event = pressElsewhere(init);
		await Promise.resolve();
		await Promise.resolve();
		expect(t.save).toHaveBeenCalledTimes(saves ? 1 : 0);
		expect(event.defaultPrevented).toBe(saves);
	});

	it('leaves the key alone with only read-only previews, and stops listening when the last one goes', async () => {
		const embed = target({ canSave: false });
		expect(pressElsewhere().defaultPrevented).toBe(false);
		const t = { document: {}, canSave: () => true, isDirty: () => true, save: vi.fn() };
		registerPreviewSaveTarget(t)();
		cleanups.splice(0).forEach((f) => f());
		expect(pressElsewhere().defaultPrevented).toBe(false);
		await Promise.resolve();
		expect(t.save).not.toHaveBeenCalled();
		expect(embed.save).not.toHaveBeenCalled();
	});

	it('writes a text preview edited then left: Ctrl+S with the focus outside it saves the file', async () => {
		const write = vi.fn(async () => ({ status: 'saved' as const, revision: 'r2' }));
		const doc = new TextFileDocument({ read: async () => ({ text: 'one\n', revision: 'r1' }), write, stat: async () => ({ size: 4 }), emitSaved: vi.fn() });
		await doc.load({ path: '/f.txt', size: 4 });
		const view = render(TextFileEditorView, { doc, language: 'plaintext', readonly: false });
		doc.setContent('one\ntwo\n');
		pressElsewhere();
		await vi.waitFor(() => expect(write).toHaveBeenCalledWith('/f.txt', 'one\ntwo\n', { expectedRevision: 'r1', overwrite: false }));
		await vi.waitFor(() => expect(doc.isDirty).toBe(false));
		// Gone from the window, the view no longer answers the key.
		view.unmount();
		doc.setContent('three\n');
		pressElsewhere();
		await Promise.resolve();
		expect(write).toHaveBeenCalledTimes(1);
	});

	it('does not save a read-only text view', async () => {
		const write = vi.fn(async () => ({ status: 'saved' as const, revision: 'r2' }));
		const doc = new TextFileDocument({ read: async () => ({ text: 'one\n', revision: 'r1' }), write, stat: async () => ({ size: 4 }), emitSaved: vi.fn() });
		await doc.load({ path: '/f.txt', size: 4 });
		render(TextFileEditorView, { doc, language: 'plaintext', readonly: true });
		doc.setContent('edited elsewhere\n');
		expect(pressElsewhere().defaultPrevented).toBe(false);
		await Promise.resolve();
		expect(write).not.toHaveBeenCalled();
	});

	it('saves an edit of a large file typed a moment before the key, before the editor reported it', async () => {
		const big = 'line\n'.repeat(60_000);
		const write = vi.fn(async () => ({ status: 'saved' as const, revision: 'r2' }));
		const doc = new TextFileDocument({ read: async () => ({ text: big, revision: 'r1' }), write, stat: async () => ({ size: big.length }), emitSaved: vi.fn() });
		await doc.load({ path: '/big.txt', size: big.length });
		const view = render(TextFileEditorView, { doc, language: 'plaintext', readonly: false });
		await vi.waitFor(() => expect(view.container.querySelector('.cm-editor')).not.toBeNull());
		const cm = EditorView.findFromDOM(view.container.querySelector('.cm-editor') as HTMLElement)!;
		cm.dispatch({ changes: { from: 0, insert: 'typed ' }, userEvent: 'input' });
		pressElsewhere();
		await vi.waitFor(() => expect(write).toHaveBeenCalledWith('/big.txt', 'typed ' + big, { expectedRevision: 'r1', overwrite: false }));
	});
});
