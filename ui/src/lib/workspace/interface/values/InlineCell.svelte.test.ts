// An inline cell is edited from the keyboard as from the mouse: Enter on the focused cell opens
// its field, Escape restores the value and gives the focus back, so Enter edits it again.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { createRawSnippet, tick } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { EditSession } from '$lib/explorer/view-model/edit-session.svelte';
import InlineCell from './InlineCell.svelte';

afterEach(cleanup);

const settle = async () => {
	await tick();
	await Promise.resolve();
	await tick();
};

it('Enter on a focused cell starts editing, Escape ends it unsaved and keeps the focus on the cell, Enter saves a change', async () => {
	const session = new EditSession();
	const save = vi.fn(async () => {});
	const rest = createRawSnippet(() => ({ render: () => '<span>hello</span>' }));
	const view = render(InlineCell, { session, filePath: '/ws/a.txt', columnId: 'prop_t', label: 'Title', seed: () => 'hello', save, rest });
	const cell = view.container.querySelector('.inline-cell') as HTMLElement;
	const field = () => view.queryByRole('textbox', { name: 'Title' }) as HTMLInputElement | null;

	cell.focus();
	await fireEvent.keyDown(cell, { key: 'Enter' });
	await settle();
	expect(field()?.value).toBe('hello');

	await fireEvent.keyDown(field()!, { key: 'Escape' });
	await settle();
	expect(field()).toBeNull();
	expect(document.activeElement).toBe(cell);
	expect(save).not.toHaveBeenCalled();

	await fireEvent.keyDown(cell, { key: 'Enter' });
	await settle();
	field()!.value = 'hello there';
	await fireEvent.keyDown(field()!, { key: 'Enter' });
	await settle();
	expect(save).toHaveBeenCalledWith('hello there');
});
