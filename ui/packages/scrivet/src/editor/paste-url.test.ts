// A bare web address pasted into a surface: the chooser in an empty paragraph, a link elsewhere.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { PopoverOverlay, getPopoverManager } from 'brenmoor-ui';
import ScrivetEditor from './ScrivetEditor.svelte';
import { setPlainSelectionRange } from './plain-offsets';
import { mergeBookmarkPayload } from '../block-specs/bookmark/bookmark-edits';

afterEach(() => {
	getPopoverManager().close();
	cleanup();
});

function paste(box: HTMLElement, text: string): void {
	const e = new Event('paste', { bubbles: true, cancelable: true }) as ClipboardEvent;
	Object.defineProperty(e, 'clipboardData', { value: { getData: (t: string) => (t === 'text/plain' ? text : '') } });
	box.dispatchEvent(e);
}

async function open(value: string) {
	const changes: string[] = [];
	render(PopoverOverlay, { manager: getPopoverManager() });
	const r = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	const box = r.getAllByRole('textbox', { name: 'Paragraph' })[0];
	box.focus();
	await fireEvent.focus(box);
	return { ...r, box, changes };
}

describe('pasting a web address', () => {
	it('into an empty paragraph opens the chooser with the trimmed address; "Paste as bookmark" makes a stub card', async () => {
		const { box, findByRole, changes } = await open(' \n\nafter\n');
		setPlainSelectionRange(box, 0, 0);
		paste(box, 'https://example.test/page ');
		await fireEvent.click(await findByRole('button', { name: 'Paste as bookmark' }));
		await waitFor(() => expect(changes.at(-1)).toBe('<bookmark url="https://example.test/page" />\n\nafter\n'));
	});

	it('"Paste as link" makes the paragraph one link labelled by the address', async () => {
		const { box, findByRole, changes } = await open(' \n\nafter\n');
		paste(box, 'https://example.test/');
		await fireEvent.click(await findByRole('button', { name: 'Paste as link' }));
		await waitFor(() => expect(changes.at(-1)).toBe('[https://example.test/](https://example.test/)\n\nafter\n'));
	});

	it('closing the chooser without a choice pastes the address as text', async () => {
		const { box, findByRole, changes } = await open(' \n\nafter\n');
		paste(box, 'https://example.test/');
		await findByRole('button', { name: 'Paste as link' });
		getPopoverManager().close();
		await waitFor(() => expect(changes.at(-1)).toBe('https://example.test/\n\nafter\n'));
	});

	it('into a paragraph with text inserts a link at the caret, the emphasis around it kept on its label', async () => {
		const { box, queryByRole, changes } = await open('see *here* now\n');
		setPlainSelectionRange(box, 6, 6);
		paste(box, 'https://x.test');
		await waitFor(() => expect(changes.at(-1)).toBe('see *he*[*https://x.test*](https://x.test)*re* now\n'));
		expect(queryByRole('button', { name: 'Paste as link' })).toBe(null);
	});

	it('two addresses separated by a space paste as plain text', async () => {
		const { box, queryByRole, changes } = await open('a\n');
		setPlainSelectionRange(box, 1, 1);
		paste(box, 'https://a.test https://b.test');
		await waitFor(() => expect(changes.at(-1)).toBe('ahttps://a.test https://b.test\n'));
		expect(queryByRole('button', { name: 'Paste as bookmark' })).toBe(null);
	});
});

it('a preview with only a title keeps a description typed meanwhile', () => {
	const typed = { url: 'https://a.test', title: null, description: 'mine', image: null, favicon: null };
	expect(mergeBookmarkPayload(typed, { title: 'Theirs', description: '  ' })).toEqual({ ...typed, title: 'Theirs' });
});
