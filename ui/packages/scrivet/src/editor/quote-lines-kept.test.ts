// Lines of quotes, callouts, toggles and list items that the person did not touch are saved as they
// were read: typing one character in one line leaves every other line and the breaks between them.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

// [name, note as read, row label, which row (-1: the last), note saved after "!" at that row's end]
it.each([
	['quote, first of two lines', '> one\n> two', 'Blockquote', 0, '> one!\n> two'],
	['quote, second of two lines', '> one\n> two', 'Blockquote', 1, '> one\n> two!'],
	['quote, middle of three lines', '> one\n> two\n> three', 'Blockquote', 1, '> one\n> two!\n> three'],
	['quote, marker line kept', '> one\n>\n> two', 'Blockquote', 0, '> one!\n>\n> two'],
	['quote, lines after a marker line', '> one\n>\n> two\n> three', 'Blockquote', 0, '> one!\n>\n> two\n> three'],
	['quote, a line broken by two spaces', '> one  \n> two\n> three', 'Blockquote', 0, '> one  \n> two!\n> three'],
	// Another reader would take the line below a quote into it: once the quote is written, a blank line parts them.
	['quote, lazy line', '> one\ntwo', 'Blockquote', 0, '> one!\n\ntwo'],
	['quote, deeper lines', '> one\n> > deep\n> > deeper', 'Blockquote', 1, '> one\n>\n> > deep!\n> > deeper'],
	['quote inside a callout', '> [!note] Tip\n> > a\n> > b', 'Blockquote', 0, '> [!note] Tip\n> > a!\n> > b'],
	['callout, first of two lines', '> [!note] Tip\n> first\n> second', 'Paragraph', 1, '> [!note] Tip\n> first!\n> second'],
	['callout, second of two lines', '> [!note] Tip\n> first\n> second', 'Paragraph', 2, '> [!note] Tip\n> first\n> second!'],
	['callout, marker line kept', '> [!note] Tip\n> first\n>\n> second', 'Paragraph', 1, '> [!note] Tip\n> first!\n>\n> second'],
	['callout inside a toggle', '+++ More\n> [!note] T\n> x\n> y\n+++', 'Paragraph', 1, '+++ More\n> [!note] T\n> x!\n> y\n+++'],
	['toggle body lines', '+++ More\nfirst\nsecond\n+++', 'Paragraph', 1, '+++ More\nfirst!\nsecond\n+++'],
	['list item continuation line', '- one\n  two\n- three', 'List item', 0, '- one!\n  two\n- three'],
	['list item paragraph under it', '- one\n    two\n- three', 'List item', 0, '- one!\n    two\n- three'],
	['list in a quote', '> intro\n>\n> - one\n> - two', 'List item', 0, '> intro\n>\n> - one!\n> - two'],
	['a line that opens a fence never closed', '> quoted\n>\n> ```\n> code one', 'Blockquote', -1, '> quoted\n>\n> \\```\n> code one!']
])('%s: saved as read but for the typed character', async (_name, note, label, index, saved) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `Notes\n\n${note}\n`, onchange: (s: string) => changes.push(s) });
	const rows = container.querySelectorAll<HTMLElement>(`[role="textbox"][aria-label="${label}"]`);
	const at = rows[index < 0 ? rows.length + index : index];
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, at.textContent!.length);
	await typeKeys(['!']);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
});
