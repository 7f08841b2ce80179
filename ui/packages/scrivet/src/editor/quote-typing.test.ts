// Lines typed into quotes, callouts, toggles and lists in a quote, key by key with frames between:
// Enter starts the next line where the caret is, Enter on an empty line after an empty line leaves, Backspace at the start
// of a line joins it to the line above, and the saved text is what was typed.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

it.each([
	['a quote', ['> quoted words', 'Enter', 'more in the quote', 'Enter', 'Enter', 'Enter', 'after'], '> quoted words\n>\n> more in the quote\n\nafter'],
	['a quote, a line split and joined', ['> one two', 'Enter', 'three', 'Backspace', 'Backspace', 'Backspace', 'Backspace', 'Backspace', 'Backspace', '!'], '> one two!'],
	['a callout', ['> [!note] Tip', 'Enter', 'first', 'Enter', 'second', 'Enter', 'Enter', 'Enter', 'after'], '> [!note] Tip\n> first\n>\n> second\n\nafter'],
	['a toggle', ['+++ More', 'Enter', 'hidden', 'Enter', 'Enter', 'Enter', 'after'], '+++ More\nhidden\n+++\n\nafter'],
	['a list in a quote', ['Enter', 'two'], '> intro\n>\n> - one\n> - two', '> intro\n>\n> - one', 'List item'],
	['Enter at the start of a quote', ['Enter', 'x'], ' \n\n> xabc', '> abc', 'Blockquote', 0],
	['Backspace at the start of a quote line', ['Backspace', '!'], '> one !two', '> one\n> two', 'Blockquote', 0],
	['Backspace at the start of a callout line', ['Backspace', '!'], '> [!note] Tip\n> first !second', '> [!note] Tip\n> first\n>\n> second', 'Paragraph', 0]
])('typing %s saves what was typed, each line where it was typed', async (_name, keys, saved, start = ' ', row = 'Paragraph', caret: number | null = null) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `Notes\n\n${start}\n`, onchange: (s: string) => changes.push(s) });
	const rows = container.querySelectorAll<HTMLElement>(`[role="textbox"][aria-label="${row}"]`);
	const at = rows[rows.length - 1];
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, caret ?? at.textContent!.length);
	await typeKeys(keys);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
});
