import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import FilterValueInput from './FilterValueInput.svelte';
import type { FilterPropertyDef } from '../view-model/filter-service.svelte';
import type { FilterConditionNode } from '../view-model/filter-tree';

afterEach(() => {
	cleanup();
	document.body.replaceChildren();
});

const URGENT = '0f8c2a4e-6b1d-4c3e-9a57-2d9e8b1f4a10';
const LATER = '7a1e5c90-3f2b-4d8a-b6e4-91c0d2f3a5b7';
const condition = (property: string, value?: FilterConditionNode['value']): FilterConditionNode => ({
	type: 'condition',
	id: 'c1',
	property,
	operator: 'contains',
	value
});

describe('FilterValueInput choices', () => {
	it.each<[string, FilterPropertyDef, string, string]>([
		['a tag is chosen by its label and stored as its id', { id: 'tags', type: 'tags', label: 'Tags', options: [{ id: URGENT, value: 'Urgent' }, { id: LATER, value: 'Later' }] }, 'Later', LATER],
		['a kind stores its label, which is its id', { id: 'type', type: 'select', label: 'Kind', options: [{ id: 'Image', value: 'Image' }] }, 'Image', 'Image']
	])('%s', async (_why, field, label, stored) => {
		const onChange = vi.fn();
		render(FilterValueInput, { condition: condition(field.id), field, onChange });
		await fireEvent.click(screen.getByRole('button', { name: 'Filter value' }));
		await fireEvent.click(screen.getByRole('option', { name: label }));
		expect(onChange).toHaveBeenCalledWith({ value: stored });
	});

	it('shows a stored tag id by its label, also from an older one-item list', () => {
		const field: FilterPropertyDef = { id: 'tags', type: 'tags', label: 'Tags', options: [{ id: URGENT, value: 'Urgent' }] };
		render(FilterValueInput, { condition: condition('tags', [URGENT]), field, onChange: vi.fn() });
		expect(screen.getByRole('button', { name: 'Filter value' }).textContent).toContain('Urgent');
	});
});
