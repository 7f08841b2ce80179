import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PropertyDef } from '../model/workspace-fields';
import FormulaEditorModal from './FormulaEditorModal.svelte';

afterEach(cleanup);

const PRICE: PropertyDef = { id: 'price', name: 'price', displayName: 'Price', type: 'number' };

describe('FormulaEditorModal', () => {
	it('names a new property "Formula"; a blank name disables saving even for a valid formula', async () => {
		render(FormulaEditorModal, { properties: [PRICE], onClose: vi.fn() });
		const name = screen.getByRole('textbox', { name: 'Property name' }) as HTMLInputElement;
		expect(name.value).toBe('Formula');
		const save = screen.getByRole('button', { name: 'Save formula' });
		expect(save.hasAttribute('disabled')).toBe(false);
		await fireEvent.input(name, { target: { value: '  ' } });
		expect(save.hasAttribute('disabled')).toBe(true);
	});

	it('keeps the dialog open with the error in the footer when the save fails, buttons enabled again', async () => {
		const onClose = vi.fn();
		const persist = vi.fn(async () => {
			throw new Error('Formula exceeds the 2048 node limit');
		});
		render(FormulaEditorModal, { properties: [PRICE], persist, onClose });
		await fireEvent.click(screen.getByRole('button', { name: 'Save formula' }));
		await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Formula exceeds the 2048 node limit'));
		expect(persist).toHaveBeenCalledWith({ config: { formula: expect.objectContaining({ source: '""', outputType: { kind: 'text' } }) }, displayName: 'Formula' });
		expect(onClose).not.toHaveBeenCalled();
		expect(screen.getByRole('button', { name: 'Save formula' }).hasAttribute('disabled')).toBe(false);
		expect(screen.getByRole('button', { name: 'Cancel' }).hasAttribute('disabled')).toBe(false);
	});

	it('closes with the submission once stored; Cancel closes with nothing', async () => {
		const onClose = vi.fn();
		const persist = vi.fn(async () => undefined);
		const edited: PropertyDef = { id: 'f', name: 'f', displayName: 'Double', type: 'formula', config: { displayAs: 'x' } };
		render(FormulaEditorModal, { properties: [PRICE, edited], property: edited, persist, onClose });
		expect(screen.getByText('Edit Double')).toBeTruthy();
		expect(screen.queryByRole('textbox', { name: 'Property name' })).toBeNull();
		await fireEvent.click(screen.getByRole('button', { name: 'Save formula' }));
		await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
		expect(onClose.mock.calls[0][0]).toEqual({ config: { displayAs: 'x', formula: expect.objectContaining({ version: 1 }) } });
		await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
		expect(onClose).toHaveBeenLastCalledWith(undefined);
	});
});
