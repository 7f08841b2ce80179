import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import TextInput from './TextInput.svelte';
import NumberInput from './NumberInput.svelte';
import Checkbox from './Checkbox.svelte';
import StatusCheckbox from './StatusCheckbox.svelte';
import RadioGroup from './RadioGroup.svelte';
import Select from './Select.svelte';
import Slider from './Slider.svelte';
import StarRating from './StarRating.svelte';
import FormField from './FormField.svelte';
import type { FormFieldControlAttributes } from './form-field';

afterEach(() => {
	cleanup();
	document.body.replaceChildren();
});

describe('TextInput', () => {
	it('reports every edit and commits on Enter and on blur after a change', async () => {
		const oninput = vi.fn();
		const onchange = vi.fn();
		render(TextInput, { value: 'a', oninput, onchange });
		const field = screen.getByRole('textbox') as HTMLInputElement;
		await fireEvent.focus(field);
		await fireEvent.input(field, { target: { value: 'ab' } });
		await fireEvent.keyDown(field, { key: 'Enter' });
		await fireEvent.blur(field);
		expect(oninput.mock.calls).toEqual([['ab']]);
		expect(onchange.mock.calls).toEqual([['ab']]);

		await fireEvent.focus(field);
		await fireEvent.input(field, { target: { value: 'abc' } });
		await fireEvent.blur(field);
		expect(onchange.mock.calls).toEqual([['ab'], ['abc']]);
	});

	it('clears through the clear button, which only shows with a value', async () => {
		const oninput = vi.fn();
		const onchange = vi.fn();
		const { rerender } = render(TextInput, { value: 'x', clearable: true, oninput, onchange });
		const clear = screen.getByRole('button', { name: 'Clear input' });
		expect(clear.tabIndex).toBe(-1);
		await fireEvent.click(clear);
		expect(oninput).toHaveBeenCalledWith('');
		expect(onchange).toHaveBeenCalledWith('');
		expect(document.activeElement).toBe(screen.getByRole('textbox'));
		expect(screen.queryByRole('button', { name: 'Clear input' })).toBeNull();

		await rerender({ value: 'x', clearable: true, readonly: true });
		expect(screen.queryByRole('button', { name: 'Clear input' })).toBeNull();
	});
});

describe('NumberInput', () => {
	it.each([
		['abc', { min: 2, max: 10 }, 2],
		['abc', {}, 0],
		['99', { max: 10 }, 10],
		['7', { min: 0, max: 10 }, 7]
	])('commits %j with %o as %s', async (text, bounds, expected) => {
		const onchange = vi.fn();
		render(NumberInput, { value: 5, onchange, ...bounds });
		const field = screen.getByRole('textbox') as HTMLInputElement;
		await fireEvent.change(field, { target: { value: text } });
		expect(onchange).toHaveBeenCalledWith(expected);
		expect(field.value).toBe(String(expected));
	});

	it('steps with the arrow keys and disables the step buttons at the bounds', async () => {
		const onchange = vi.fn();
		render(NumberInput, { value: 10, max: 10, min: 0, step: 2, onchange });
		const field = screen.getByRole('textbox');
		await fireEvent.keyDown(field, { key: 'ArrowDown' });
		await fireEvent.keyDown(field, { key: 'ArrowUp' });
		expect(onchange.mock.calls).toEqual([[8]]);
		expect(screen.getByRole('button', { name: 'Increase' })).toHaveProperty('disabled', true);
		expect(screen.getByRole('button', { name: 'Decrease' })).toHaveProperty('disabled', false);
	});

	it('steps once on press and repeats while held', async () => {
		vi.useFakeTimers();
		try {
			const onchange = vi.fn();
			render(NumberInput, { value: 0, onchange });
			const plus = screen.getByRole('button', { name: 'Increase' });
			await fireEvent.pointerDown(plus, { button: 0 });
			expect(onchange.mock.calls).toEqual([[1]]);
			vi.advanceTimersByTime(400 + 75 * 2);
			expect(onchange.mock.calls).toEqual([[1], [2], [3]]);
			await fireEvent.pointerUp(window);
			vi.advanceTimersByTime(1000);
			expect(onchange).toHaveBeenCalledTimes(3);
		} finally {
			vi.useRealTimers();
		}
	});
});

describe('Checkbox', () => {
	it('reports clicks on the box and its label, and mirrors the state for forms', async () => {
		const onchange = vi.fn();
		const { container } = render(Checkbox, { checked: true, label: 'Hidden files', name: 'hidden', onchange });
		const box = screen.getByRole('checkbox', { name: 'Hidden files' });
		expect(box.id).toMatch(/^chk-[0-9a-z]{5}$/);
		await fireEvent.click(box);
		await fireEvent.click(screen.getByText('Hidden files'));
		expect(onchange).toHaveBeenCalledTimes(2);
		const native = container.querySelector('input[name="hidden"]') as HTMLInputElement;
		expect(native.checked).toBe(true);
	});

	it('reads as mixed when indeterminate', () => {
		render(Checkbox, { checked: false, indeterminate: true });
		expect(screen.getByRole('checkbox').getAttribute('aria-checked')).toBe('mixed');
	});
});

describe('StatusCheckbox', () => {
	const states = [
		{ key: 'A', label: 'Todo' },
		{ key: 'B', label: 'Doing', color: 'orange' },
		{ key: 'C', label: 'Done', color: 'green' }
	];

	it('jumps to the last state on a click and walks the states with Ctrl', async () => {
		const onchange = vi.fn();
		render(StatusCheckbox, { activeKey: 'A', states, onchange, ariaLabelPrefix: 'Task' });
		const box = screen.getByRole('button', { name: 'Task: Todo' });
		await fireEvent.click(box);
		expect(onchange.mock.calls[0][0]).toBe('C');
		expect(onchange.mock.calls[0][1]).toBeInstanceOf(MouseEvent);
		await fireEvent.click(box, { ctrlKey: true });
		expect(onchange.mock.calls[1][0]).toBe('A');
		await fireEvent.keyDown(box, { key: 'Enter', metaKey: true });
		expect(onchange.mock.calls[2]).toEqual(['B', undefined]);
		expect(box.getAttribute('aria-label')).toBe('Task: Doing');
	});

	it('draws an unknown key with the fallback character', () => {
		render(StatusCheckbox, { activeKey: 'Z', states, fallbackChar: '?' });
		expect(screen.getByRole('button', { name: 'Other' }).textContent?.trim()).toBe('?');
	});
});

describe('RadioGroup', () => {
	const options = [
		{ value: 'a', label: 'Alpha' },
		{ value: 'b', label: 'Beta', disabled: true },
		{ value: 'c', label: 'Gamma' }
	];

	it('moves with the arrows over enabled options, selecting and focusing', async () => {
		const onchange = vi.fn();
		render(RadioGroup, { options, value: 'a', onchange });
		const radios = screen.getAllByRole('radio');
		expect(radios.map((r) => r.tabIndex)).toEqual([0, -1, -1]);
		await fireEvent.keyDown(radios[0], { key: 'ArrowDown' });
		expect(onchange).toHaveBeenCalledWith('c');
		expect(document.activeElement).toBe(radios[2]);
		await fireEvent.keyDown(radios[2], { key: 'ArrowLeft' });
		expect(onchange).toHaveBeenLastCalledWith('c');
	});
});

describe('Select', () => {
	const options = [
		{ value: 'one', label: 'One' },
		{ label: 'More', options: [{ value: 'two', label: 'Two', disabled: true }, { value: 'three', label: 'Three' }] }
	];

	it('opens on the selected option, moves past disabled ones and chooses with Enter', async () => {
		const onchange = vi.fn();
		render(Select<string>, { options, value: 'one', onchange });
		const trigger = screen.getByRole('button', { name: /One/ });
		await fireEvent.click(trigger);
		const list = screen.getByRole('listbox');
		expect(document.activeElement).toBe(list);
		expect(list.parentElement?.parentElement).toBe(document.body);
		expect(list.getAttribute('aria-activedescendant')).toMatch(/-0$/);
		await fireEvent.keyDown(list, { key: 'ArrowDown' });
		expect(list.getAttribute('aria-activedescendant')).toMatch(/-2$/);
		await fireEvent.keyDown(list, { key: 'Enter' });
		expect(onchange).toHaveBeenCalledWith('three');
		expect(screen.queryByRole('listbox')).toBeNull();
		expect(document.activeElement).toBe(trigger);
	});

	it('has no highlight with only disabled options, so Enter chooses nothing', async () => {
		const onchange = vi.fn();
		render(Select<string>, { options: [{ value: 'x', label: 'X', disabled: true }], onchange });
		await fireEvent.click(screen.getByRole('button', { name: 'Select...' }));
		const list = screen.getByRole('listbox');
		expect(list.hasAttribute('aria-activedescendant')).toBe(false);
		await fireEvent.keyDown(list, { key: 'Enter' });
		expect(onchange).not.toHaveBeenCalled();
	});

	it('closes on Escape and on the backdrop without choosing', async () => {
		const onchange = vi.fn();
		render(Select<string>, { options, onchange });
		const trigger = screen.getByRole('button');
		await fireEvent.keyDown(trigger, { key: 'ArrowDown' });
		await fireEvent.keyDown(screen.getByRole('listbox'), { key: 'Escape' });
		expect(screen.queryByRole('listbox')).toBeNull();
		expect(document.activeElement).toBe(trigger);
		await fireEvent.click(trigger);
		await fireEvent.click(document.querySelector('.select__backdrop')!);
		expect(screen.queryByRole('listbox')).toBeNull();
		expect(onchange).not.toHaveBeenCalled();
	});

	it('clears through the clear control while hovered, without opening', async () => {
		const onchange = vi.fn();
		const { container } = render(Select<string>, { options, value: 'one', clearable: true, onchange, name: 'pick' });
		expect((container.querySelector('input[name="pick"]') as HTMLInputElement).value).toBe('one');
		await fireEvent.pointerEnter(container.querySelector('.select')!);
		await fireEvent.click(screen.getByRole('button', { name: 'Clear selection' }));
		expect(onchange).toHaveBeenCalledWith(undefined);
		expect(screen.queryByRole('listbox')).toBeNull();
	});
});

describe('Slider', () => {
	it.each([
		[[0, 50, 100], 40, '1'],
		[[0, 100], 50, '0']
	])('with ticks %j places value %s on tick index %s', (values, value, index) => {
		render(Slider, { value, ticks: values.map((v) => ({ value: v })) });
		expect((screen.getByRole('slider') as HTMLInputElement).value).toBe(index);
	});

	it('reports the tick value and shows its label', async () => {
		const onchange = vi.fn();
		const { container } = render(Slider, {
			value: 50,
			ticks: [{ value: 0, label: 'Off' }, { value: 50, label: 'Half' }, { value: 100 }],
			showValue: true,
			onchange
		});
		expect(container.querySelector('.slider__value')?.textContent).toBe('Half');
		await fireEvent.input(screen.getByRole('slider'), { target: { value: '2' } });
		expect(onchange).toHaveBeenCalledWith(100);
	});
});

describe('StarRating', () => {
	function stars(container: HTMLElement) {
		const list = [...container.querySelectorAll<HTMLElement>('[data-star]')];
		for (const star of list) {
			star.getBoundingClientRect = () => ({ left: 0, width: 20, top: 0, height: 20, right: 20, bottom: 20, x: 0, y: 0, toJSON() {} }) as DOMRect;
		}
		return list;
	}

	it('reports 0 when the set star is clicked, and a half on the left half with allowHalf', async () => {
		const onchange = vi.fn();
		const { container, rerender } = render(StarRating, { rating: 3, onchange });
		await fireEvent.click(stars(container)[2], { clientX: 15 });
		expect(onchange).toHaveBeenLastCalledWith(0);
		await rerender({ rating: 3, allowHalf: true, onchange });
		await fireEvent.click(stars(container)[3], { clientX: 5 });
		expect(onchange).toHaveBeenLastCalledWith(3.5);
	});

	it('names itself and follows the keys unless read-only', async () => {
		const onchange = vi.fn();
		const { rerender } = render(StarRating, { rating: 2, onchange });
		const slider = screen.getByRole('slider', { name: 'Rating: 2 out of 5 stars' });
		await fireEvent.keyDown(slider, { key: 'End' });
		expect(onchange).toHaveBeenLastCalledWith(5);
		await rerender({ rating: 2, onchange, readonly: true });
		await fireEvent.keyDown(slider, { key: 'Home' });
		expect(onchange).toHaveBeenCalledTimes(1);
	});
});

describe('FormField', () => {
	it('hands the control its id and the describing attributes', () => {
		let seen: FormFieldControlAttributes | null = null;
		const control = createRawSnippet<[FormFieldControlAttributes]>((attrs) => {
			seen = attrs();
			return { render: () => `<input id="${attrs().id}" />` };
		});
		render(FormField, { label: 'Name', error: 'Required', required: true, children: control });
		expect(seen).toEqual({
			id: expect.stringMatching(/^field-[0-9a-z]{5}$/),
			'aria-describedby': `${seen!.id}-desc`,
			'aria-invalid': 'true',
			'aria-required': 'true'
		});
		expect(document.getElementById(`${seen!.id}-desc`)?.textContent).toBe('Required');
	});
});
