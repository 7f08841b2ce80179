import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { plainOffsets, setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

// After the move, another row starts where the moved one did: the caret stays with the moved row.
describe('a row moved by Tab or Shift+Tab keeps the caret', () => {
	it.each([
		['a list item lifted out before its sibling', '- a\n    - bee\n    - c\n- d\n', 'List item', 'bee', true, '- a\n    - c\n- bee\n- d\n'],
		['a numbered item lifted out before its sibling', '1. a\n    1. bee\n    2. c\n2. d\n', 'List item', 'bee', true, '1. a\n    1. c\n2. bee\n3. d\n'],
		['a list item nested under the one before', '- a\n- bee\n- c\n', 'List item', 'bee', false, '- a\n    - bee\n- c\n']
	])('%s', async (_name, value, label, text, shiftKey, want) => {
		const changes: string[] = [];
		const { getAllByRole } = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
		const row = getAllByRole('textbox', { name: label }).find((t) => t.textContent === text)!;
		row.focus();
		await fireEvent.focus(row);
		setCaretPlainOffset(row, 2);
		await fireEvent.keyDown(row, { key: 'Tab', shiftKey });
		await waitFor(() => expect(changes.at(-1)).toBe(want));
		await waitFor(() => expect(document.activeElement?.textContent).toBe(text));
		expect(plainOffsets(document.activeElement as HTMLElement)).toEqual({ start: 2, end: 2 });
	});
});
