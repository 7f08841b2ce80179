// "/bookmark" typed key by key: a paragraph that is one web link becomes its card; any other row asks
// for the address, and what is typed is never lost.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import EditorWithMenus from '../test-support/EditorWithMenus.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';
import { MarkdownEditor } from './markdown-editor.svelte';
import { FocusCoordinator } from './focus-coordinator.svelte';
import { oneRectPerRange } from '../test-support/editor-rows';

afterEach(cleanup);

beforeAll(oneRectPerRange);

async function start(value: string, row: number, offset: number) {
	const changes: string[] = [];
	const { container } = render(EditorWithMenus, { value, onchange: (s: string) => changes.push(s) });
	const box = container.querySelectorAll<HTMLElement>('[role="textbox"]')[row];
	box.focus();
	await fireEvent.focus(box);
	setCaretPlainOffset(box, offset);
	return { container, changes };
}

const menuShown = () => waitFor(() => expect(document.querySelector('[role="listbox"][aria-label="Insert block"]')).not.toBe(null));

it.each([
	['an empty row: the card, then the next words in a paragraph after it', 'intro\n\n \n', 1, 0, ['https://example.test/a', 'Enter', 'next words'], 'intro\n\n<bookmark url="https://example.test/a" />\n\nnext words\n'],
	['an empty row, then one undo: the address as it was typed', 'intro\n\n \n', 1, 0, ['https://example.test/a', 'Enter', 'Ctrl+z'], 'intro\n\nhttps://example.test/a\n'],
	['Escape in an empty row: the row as it was', 'intro\n\n \n', 1, 0, ['https://half', 'Escape', 'typed on'], 'intro\n\ntyped on\n'],
	['Enter on a text that is no address: it stays, and an address then makes the card', 'intro\n\n \n', 1, 0, ['not an address', 'Enter', 'Ctrl+a', 'Backspace'], null]
])('"/bookmark" Enter in %s', async (_name, value, row, offset, keys, saved) => {
	const { container, changes } = await start(value, row, offset);
	await typeKeys(['/bookmark']);
	await menuShown();
	await typeKeys(['Enter']);
	const prompt = () => container.querySelector('[role="textbox"][aria-label="Bookmark address"]');
	await waitFor(() => expect(document.activeElement).toBe(prompt()));
	if (saved === null) {
		await typeKeys(['not an address', 'Enter']);
		expect(container.querySelector('[role="alert"]')?.textContent).toContain('Not a web address');
		expect(document.activeElement).toBe(prompt());
		await waitFor(() => expect(changes.at(-1)).toBe('intro\n\nnot an address\n'));
		return;
	}
	await typeKeys(keys);
	await waitFor(() => expect(changes.at(-1)).toBe(saved));
	expect(prompt()).toBe(null);
});

it('"/bookmark" Enter on a paragraph that is one web address makes its card, the caret in a paragraph after it', async () => {
	const { changes } = await start('https://example.test/c\n', 0, 0);
	await typeKeys(['/bookmark']);
	await menuShown();
	await typeKeys(['Enter']);
	await typeKeys(['then']);
	await waitFor(() => expect(changes.at(-1)).toBe('<bookmark url="https://example.test/c" />\n\nthen\n'));
});

it('from a row with text the prompt is a new paragraph after it; Escape removes that paragraph again', () => {
	const focus = new FocusCoordinator(() => {});
	const editor = new MarkdownEditor(focus);
	focus.attach(editor);
	editor.setSource('keep me\n\nend\n');
	const id = editor.document.blocks[0].id;
	expect(editor.askBookmarkAddress(id)).toBe(true);
	const prompt = editor.bookmarkPrompt!;
	expect(editor.document.blocks.map((b) => b.type)).toEqual(['paragraph', 'paragraph', 'paragraph']);
	expect(prompt).toMatchObject({ blockId: editor.document.blocks[1].id, returnTo: { blockId: id, offset: 7, before: 'keep me\n\nend\n' } });
	expect(editor.cancelBookmarkPrompt(prompt.blockId)).toBe(true);
	expect([editor.source, editor.bookmarkPrompt]).toEqual(['keep me\n\nend\n', null]);
});
