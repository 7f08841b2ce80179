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

// A key as a person presses it: to whatever has the focus, its default (the character typed) only
// when nothing prevented it.
function press(k: string): boolean {
	const target = document.activeElement ?? document.body;
	const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
	target.dispatchEvent(event);
	if (event.defaultPrevented || k.length !== 1 || !(target instanceof HTMLInputElement)) return event.defaultPrevented;
	target.setRangeText(k, target.selectionStart ?? 0, target.selectionEnd ?? 0, 'end');
	target.dispatchEvent(new Event('input', { bubbles: true }));
	return false;
}

it.each<[string, boolean, number | null, string]>([
	['drawn at its new path', false, null, 'world!'],
	['drawn there and then drawn again in place, its field keeping the focus', true, null, 'world!'],
	['drawn at its new path, its caret moved to the start before', false, 0, 'ld!wor']
])('keys typed while an edited cell is %s all go into its field where the caret was, and the Enter among them saves the whole text', async (_how, again, caret, saved) => {
	const session = new EditSession({ memberOf: () => 'm1', pathOf: () => '/ws/moved.txt' });
	const save = vi.fn(async () => {});
	const rest = createRawSnippet(() => ({ render: () => '<span>hello</span>' }));
	const props = { session, columnId: 'prop_t', label: 'Title', seed: () => 'hello', save, rest };
	const before = render(InlineCell, { ...props, filePath: '/ws/a.txt' });
	await fireEvent.click(before.container.querySelector('.inline-cell')!);
	await settle();
	for (const k of 'wor') press(k);
	if (caret !== null) (document.activeElement as HTMLInputElement).setSelectionRange(caret, caret);
	// Its file renamed by another program: the row is drawn again at the new path.
	before.unmount();
	await settle();
	expect(press('l')).toBe(true);
	session.reconcile((p) => p === '/ws/moved.txt');
	const after = render(InlineCell, { ...props, filePath: '/ws/moved.txt' });
	await settle();
	press('d');
	if (again) {
		after.rerender({ restore: (text: string) => text });
		await settle();
	}
	for (const k of ['!', 'Enter']) press(k);
	await settle();
	expect(save).toHaveBeenCalledWith(saved);
	expect(save).toHaveBeenCalledTimes(1);
});

it('keys typed after an edit whose row was not drawn again ended reach the page again', async () => {
	const session = new EditSession({ memberOf: () => undefined, pathOf: () => undefined });
	const rest = createRawSnippet(() => ({ render: () => '<span>hello</span>' }));
	const view = render(InlineCell, { session, filePath: '/ws/a.txt', columnId: 'prop_t', label: 'Title', seed: () => 'hello', save: vi.fn(), rest });
	await fireEvent.click(view.container.querySelector('.inline-cell')!);
	await settle();
	press('x');
	view.unmount();
	await settle();
	expect(press('y')).toBe(true);
	// Its file gone: no editor comes back for the keys.
	session.reconcile(() => false);
	expect(press('z')).toBe(false);
});
