import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { focusField, HELD_KEYS_DEADLINE_MS, holdKeysForField } from './type-ahead';

type Key = string | { key: string; ctrlKey?: boolean };

// Sends keys to whatever has focus, as the browser does; answers the ones nothing prevented.
function press(keys: Key[]): string[] {
	const passed: string[] = [];
	for (const k of keys) {
		const init = typeof k === 'string' ? { key: k } : k;
		const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
		(document.activeElement ?? document.body).dispatchEvent(event);
		if (!event.defaultPrevented) passed.push(init.key);
	}
	return passed;
}

const chars = (text: string) => [...text];

function field(value = '', selection?: [number, number]): HTMLInputElement {
	const input = document.createElement('input');
	input.value = value;
	document.body.append(input);
	if (selection) input.setSelectionRange(...selection);
	return input;
}

const settle = () => Promise.resolve();

let pageKeys: string[];
const onPageKey = (e: KeyboardEvent) => pageKeys.push(e.key);

beforeEach(() => {
	pageKeys = [];
	window.addEventListener('keydown', onPageKey);
});

afterEach(() => {
	window.removeEventListener('keydown', onPageKey);
	window.dispatchEvent(new Event('pointerdown'));
	document.body.replaceChildren();
	vi.useRealTimers();
});

describe('keys typed before a field takes focus', () => {
	it.each<{ name: string; keys: Key[]; value?: string; selection?: [number, number]; expected: string; caret: number }>([
		{ name: 'characters', keys: chars('report'), expected: 'report', caret: 6 },
		{ name: 'a Backspace in between', keys: [...chars('rex'), 'Backspace', ...chars('port')], expected: 'report', caret: 6 },
		{ name: 'a Backspace first removes the field’s last character', keys: ['Backspace', ...chars('s')], value: 'notes', selection: [5, 5], expected: 'notes', caret: 5 },
		{ name: 'text over a selected name part', keys: chars('new'), value: 'old.txt', selection: [0, 3], expected: 'new.txt', caret: 3 },
		{ name: 'spaces and letters beyond ASCII', keys: chars('Ü 𝄞x'), expected: 'Ü 𝄞x', caret: 5 }
	])('$name go into the field, in order, none to the page', async ({ keys, value, selection, expected, caret }) => {
		holdKeysForField();
		expect(press(keys)).toEqual([]);
		const input = field(value, selection);
		focusField(input);
		await settle();
		expect(input.value).toBe(expected);
		expect([input.selectionStart, input.selectionEnd]).toEqual([caret, caret]);
		expect(pageKeys).toEqual([]);
		// Holding ends with the focus: the next key is the field's own.
		expect(press(['z'])).toEqual(['z']);
	});

	it('hands Enter and Escape to the field after the text before them', async () => {
		holdKeysForField();
		press([...chars('ab'), 'Enter', 'c', 'Escape']);
		const input = field();
		const seen: string[] = [];
		input.addEventListener('keydown', (e) => seen.push(`${e.key}:${input.value}`));
		input.focus();
		await settle();
		expect(seen).toEqual(['Enter:ab', 'Escape:abc']);
	});

	it('a field focused by its own code, not through the helper, also takes them', async () => {
		holdKeysForField();
		press(chars('go'));
		const input = field();
		input.focus();
		await settle();
		expect(input.value).toBe('go');
	});

	it('lets shortcuts with Ctrl and the other keys through to the page', () => {
		holdKeysForField();
		expect(press([{ key: 'f', ctrlKey: true }, 'ArrowDown', 'Tab', 'x'])).toEqual(['f', 'ArrowDown', 'Tab']);
		expect(pageKeys).toEqual(['f', 'ArrowDown', 'Tab']);
	});

	it('leaves a field that already has the focus as it is', async () => {
		const input = field('kept');
		input.focus();
		holdKeysForField();
		focusField(input);
		await settle();
		expect(input.value).toBe('kept');
		expect(press(['q'])).toEqual(['q']);
	});

	it('drops what is held when no field comes by the deadline, or at a press elsewhere', () => {
		vi.useFakeTimers();
		holdKeysForField();
		press(chars('lost'));
		vi.advanceTimersByTime(HELD_KEYS_DEADLINE_MS);
		expect(press(['k'])).toEqual(['k']);

		holdKeysForField();
		window.dispatchEvent(new Event('pointerdown'));
		expect(press(['m'])).toEqual(['m']);
	});

	it('keeps holding while focus passes through something that takes no text', async () => {
		holdKeysForField();
		press(chars('ab'));
		const button = document.createElement('button');
		document.body.append(button);
		button.focus();
		press(chars('c'));
		const input = field();
		input.focus();
		await settle();
		expect(input.value).toBe('abc');
	});
});

describe('a hold released because its field will not come', () => {
	it.each<[string, boolean, string[], string]>([
		['gives the page its keys again', false, ['b'], ''],
		['leaves a later surface its own hold: its keys still go into its field', true, [], 'ab']
	])('%s', async (_name, askedAgain, toPage, typed) => {
		const release = holdKeysForField();
		press(['a']);
		if (askedAgain) holdKeysForField();
		release();
		expect(press(['b'])).toEqual(toPage);
		const input = field();
		focusField(input);
		await settle();
		expect(input.value).toBe(typed);
	});
});
