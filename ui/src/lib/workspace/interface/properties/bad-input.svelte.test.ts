// What the property editors do with input they must not save: an emptied name reverts, and an
// affix that is too long or holds a control character keeps "Apply" disabled.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import NumberDisplayAsCustomEditor from './NumberDisplayAsCustomEditor.svelte';
import OptionListPanel from './OptionListPanel.svelte';
import PropertyIdentityItem from './PropertyIdentityItem.svelte';

afterEach(cleanup);

describe('bad input in the property editors', () => {
	it('an emptied property name reverts, says it is required and saves nothing', async () => {
		const onRename = vi.fn(() => true);
		const view = render(PropertyIdentityItem, { name: 'Title', onRename });
		const field = view.getByRole('textbox', { name: 'Property name' }) as HTMLInputElement;
		await fireEvent.input(field, { target: { value: '   ' } });
		await fireEvent.blur(field);
		await tick();
		expect(onRename).not.toHaveBeenCalled();
		expect(field.value).toBe('Title');
		expect(view.getByRole('alert').textContent).toBe('Property name is required');
	});

	it.each([
		['answers false', () => false],
		['throws', () => Promise.reject(new Error('disk full'))]
	])('a rename whose save %s shows "Could not save property" and reverts', async (_what, save) => {
		const onRename = vi.fn(save);
		const view = render(PropertyIdentityItem, { name: 'Title', onRename });
		const field = view.getByRole('textbox', { name: 'Property name' }) as HTMLInputElement;
		await fireEvent.input(field, { target: { value: 'Heading' } });
		await fireEvent.blur(field);
		await tick();
		await tick();
		expect(onRename).toHaveBeenCalledWith('Heading');
		expect(view.getByRole('alert').textContent).toBe('Could not save property');
		expect(field.value).toBe('Title');
		await fireEvent.input(field, { target: { value: 'Headings' } });
		expect(view.queryByRole('alert')).toBeNull();
	});

	it('an emptied option name reverts and saves nothing', async () => {
		const onUpdate = vi.fn();
		const view = render(OptionListPanel, { options: [{ id: 'o1', value: 'Read', color: null }], type: 'select', onUpdate, autofocus: false });
		await fireEvent.click(view.getByRole('button', { name: 'Edit option Read' }));
		const name = view.getByRole('textbox', { name: 'Option name' }) as HTMLInputElement;
		await fireEvent.input(name, { target: { value: '' } });
		await fireEvent.blur(name);
		await tick();
		expect(onUpdate).not.toHaveBeenCalled();
		expect(name.value).toBe('Read');
	});

	it('an option the core refuses keeps what was typed in the search field', async () => {
		const onCreate = vi.fn(async () => undefined);
		const view = render(OptionListPanel, { options: [], type: 'select', onCreate });
		const search = view.getByRole('textbox', { name: 'Search or create...' }) as HTMLInputElement;
		await fireEvent.input(search, { target: { value: 'Urgent' } });
		await fireEvent.keyDown(search, { key: 'Enter' });
		await tick();
		expect(onCreate).toHaveBeenCalledWith('Urgent', expect.anything());
		expect(search.value).toBe('Urgent');
	});

	it.each([
		['a prefix of 17 characters', 'x'.repeat(17), true],
		// A text field drops line feeds itself; other control and format characters reach the check.
		['a prefix with a control character', 'a\u0007b', true],
		['a prefix with a format character', 'a\u200eb', true],
		['a single blank', ' ', true],
		['a 16-character prefix', 'x'.repeat(16), false]
	])('%s: Apply disabled is %s', async (_what, prefix, disabled) => {
		const view = render(NumberDisplayAsCustomEditor, { onClose: vi.fn() });
		await fireEvent.input(view.getByRole('textbox', { name: 'Prefix' }), { target: { value: prefix } });
		await tick();
		expect((view.getByRole('button', { name: 'Apply' }) as HTMLButtonElement).disabled).toBe(disabled);
	});

	it('Enter in the value list chooses the option the search names, in any case', async () => {
		const onSelect = vi.fn();
		const view = render(OptionListPanel, { options: [{ id: 'o1', value: 'Read' }, { id: 'o2', value: 'Todo' }], type: 'status', mode: 'value', label: 'State', onSelect, onCreate: vi.fn() });
		const search = view.getByRole('textbox', { name: 'Search or create...' });
		await fireEvent.input(search, { target: { value: 'read' } });
		await fireEvent.keyDown(search, { key: 'Enter' });
		expect(onSelect).toHaveBeenCalledWith('o1');
		expect(view.getByRole('listbox', { name: 'State' })).toBeTruthy();
	});
});
