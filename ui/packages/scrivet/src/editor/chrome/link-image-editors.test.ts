import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { PopoverOverlay, getPopoverManager, type ModalManager } from 'brenmoor-ui';
import ScrivetEditor from '../ScrivetEditor.svelte';
import ImageEditDialog from './ImageEditDialog.svelte';
import { MarkdownEditor } from '../markdown-editor.svelte';
import { inlineChrome, insertImageFromDialog, linkEditChrome, openInlineImageEditor } from './inline-chrome.svelte';
import type { ImageEditPatch } from '../../model/inline/link-image-edits';

afterEach(() => {
	cleanup();
	getPopoverManager().close();
	inlineChrome.reset();
	linkEditChrome.reset();
});

describe('the link editor', () => {
	it('opens from a paragraph link’s "Edit link", starts from the link and saves a new address and text', async () => {
		const changes: string[] = [];
		render(PopoverOverlay, { manager: getPopoverManager() });
		const { getByRole, findByRole } = render(ScrivetEditor, { value: 'see [site](https://x.test "T") now\n', onchange: (s: string) => changes.push(s) });
		const box = getByRole('textbox', { name: 'Paragraph' });
		expect(box.textContent).toBe('see site now');
		await fireEvent.click(getByRole('button', { name: 'Edit link' }));
		const dialog = await findByRole('dialog', { name: 'Edit link' });
		const url = dialog.querySelector('input[placeholder="https://… or path/to/page"]') as HTMLInputElement;
		const text = dialog.querySelector('input[placeholder="Visible label"]') as HTMLInputElement;
		expect([url.value, text.value]).toEqual(['https://x.test', 'site']);
		await fireEvent.input(url, { target: { value: '  ' } });
		await fireEvent.submit(url.form!);
		expect(changes).toEqual([]);
		await fireEvent.input(url, { target: { value: ' https://y.test ' } });
		await fireEvent.input(text, { target: { value: 'home' } });
		await fireEvent.click(getByRole('button', { name: 'Save' }));
		await waitFor(() => expect(changes.at(-1)).toBe('see [home](https://y.test "T") now\n'));
	});

	it('refuses a script address with the message and unlinks', async () => {
		const changes: string[] = [];
		render(PopoverOverlay, { manager: getPopoverManager() });
		const { getByRole, findByRole } = render(ScrivetEditor, { value: '- item [l](https://l.test)\n', onchange: (s: string) => changes.push(s) });
		await fireEvent.click(getByRole('button', { name: 'Edit link' }));
		const dialog = await findByRole('dialog', { name: 'Edit link' });
		const url = dialog.querySelector('input[placeholder="https://… or path/to/page"]') as HTMLInputElement;
		await fireEvent.input(url, { target: { value: 'javascript:alert(1)' } });
		await fireEvent.click(getByRole('button', { name: 'Save' }));
		await waitFor(() => expect(dialog.querySelector('[role="alert"]')?.textContent).toBe('Could not update link.'));
		expect(changes).toEqual([]);
		await fireEvent.click(getByRole('button', { name: 'Unlink' }));
		await waitFor(() => expect(changes.at(-1)).toBe('- item l\n'));
	});
});

describe('the image dialog', () => {
	it('saves a centred 240-pixel picture and nothing for a width of abc', async () => {
		const results: (ImageEditPatch | null)[] = [];
		const { getByRole, getByLabelText, queryByRole } = render(ImageEditDialog, { initial: { href: 'a.png', title: '', widthMode: 'custom', widthPx: '200', align: 'inline' }, onClose: (r: ImageEditPatch | null) => results.push(r) });
		await fireEvent.input(getByLabelText('Width (px)'), { target: { value: 'abc' } });
		await fireEvent.click(getByRole('button', { name: 'Save' }));
		expect(results).toEqual([]);
		expect(queryByRole('alert')?.textContent).toBe('The width must be a whole number above 0.');
		await fireEvent.input(getByLabelText('Width (px)'), { target: { value: '240' } });
		await fireEvent.change(getByLabelText('Alignment'), { target: { value: 'center' } });
		await fireEvent.click(getByRole('button', { name: 'Save' }));
		expect(results).toEqual([{ href: 'a.png', title: null, displayWidth: 240, floatAlign: 'center' }]);
	});

	it('writes the dialog’s answer into the picture of a heading', async () => {
		const e = new MarkdownEditor();
		e.setSource('# A ![cat](a.png) b\n');
		const id = e.document.blocks[0].id;
		const modals = { open: async () => ({ href: 'b.png', title: 'Cat', displayWidth: 'full', floatAlign: null }) } as unknown as ModalManager;
		expect(await openInlineImageEditor(e, { blockId: id, plainStart: 2, plainEnd: 5 }, e.document.blocks[0].inlines!, modals)).toBe(true);
		expect(e.source).toBe('# A ![cat|-1](b.png "Cat") b\n');
		const cancel = { open: async () => undefined } as unknown as ModalManager;
		expect(await openInlineImageEditor(e, { blockId: e.document.blocks[0].id, plainStart: 2, plainEnd: 5 }, e.document.blocks[0].inlines!, cancel)).toBe(false);
	});

	it.each([
		['an empty paragraph', 'intro\n\n \n\nend\n', 1, 'intro\n\n![](pic.png "Pic")\n\nend\n'],
		['before the text of a paragraph', 'some words\n', 0, '![](pic.png "Pic") some words\n']
	])('the slash menu’s Image puts the dialog’s picture into %s; a cancelled dialog changes nothing', async (_name, source, index, want) => {
		const e = new MarkdownEditor();
		e.setSource(source);
		const cancel = { open: async () => undefined } as unknown as ModalManager;
		expect(await insertImageFromDialog(e, e.document.blocks[index].id, cancel)).toBe(false);
		expect(e.source).toBe(source);
		const modals = { open: async () => ({ href: 'pic.png', title: 'Pic', displayWidth: null, floatAlign: null }) } as unknown as ModalManager;
		expect(await insertImageFromDialog(e, e.document.blocks[index].id, modals)).toBe(true);
		expect(e.source).toBe(want);
	});
});
