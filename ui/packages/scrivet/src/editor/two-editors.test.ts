// One note in two editors (a tab and a panel), typed key by key with frames between: the other
// editor follows at commit points and when the keys pause, never at each key, and neither loses nor
// reorders what was typed in either.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import TwoEditors from '../test-support/TwoEditors.svelte';
import { DRAFT_PAUSE_MS } from './markdown-editor.svelte';
import { frames, typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

const rows = (root: HTMLElement) => [...root.querySelectorAll<HTMLElement>('[role="textbox"]')].map((r) => r.textContent!.replace(/\u200b/g, ''));
const pause = () => new Promise((r) => setTimeout(r, DRAFT_PAUSE_MS + 50));

async function caretAtEnd(root: HTMLElement, text: string): Promise<void> {
	const row = [...root.querySelectorAll<HTMLElement>('[role="textbox"]')].find((r) => r.textContent === text)!;
	row.focus();
	await fireEvent.focus(row);
	setCaretPlainOffset(row, text.length);
	await frames();
}

it('typing in one editor reaches the other at the pause and at Enter, then typing in the other keeps every key of both', async () => {
	const told: string[] = [];
	const { getByTestId } = render(TwoEditors, { value: 'Notes\n\nfirst\n\nlast\n', onchange: (t: string) => told.push(t) });
	const tab = getByTestId('tab');
	const panel = getByTestId('panel');
	await caretAtEnd(tab, 'first');
	for (const k of ' words') {
		await typeKeys([k]);
		// At each key the tab draws it; no whole text goes to the host or the panel.
		expect(rows(tab)[1]).toBe('first' + ' words'.slice(0, ' words'.indexOf(k) + 1));
		expect(told).toEqual([]);
		expect(rows(panel)[1]).toBe('first');
	}
	await pause();
	expect(told.at(-1)).toBe('Notes\n\nfirst words\n\nlast\n');
	expect(rows(panel)).toEqual(rows(tab));
	// Enter is a commit point: the panel follows it before the next key.
	await typeKeys(['Enter']);
	expect(rows(panel)).toEqual(['Notes', 'first words', '', 'last']);
	await typeKeys(['next']);
	await pause();
	expect(told.at(-1)).toBe('Notes\n\nfirst words\n\nnext\n\nlast\n');
	expect(rows(panel)).toEqual(rows(tab));
	// Keys typed in the tab, then at once a click into the panel: it shows every one of them.
	await typeKeys([' more']);
	await caretAtEnd(panel, 'last');
	expect(rows(panel)).toEqual(['Notes', 'first words', 'next more', 'last']);
	await typeKeys(['ly']);
	await pause();
	expect(rows(tab)).toEqual(['Notes', 'first words', 'next more', 'lastly']);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(told.at(-1)).toBe('Notes\n\nfirst words\n\nnext more\n\nlastly\n'));
});

// Enter over typing not yet committed: the host hears the typing and the Enter as one change (the
// note is read once for both), the caret goes on in the new row, and undo takes back the Enter, then the typing.
it.each([
	['a paragraph, Enter at its end', 'Notes\n\nfirst\n\nlast\n', 'first', null, 'Notes\n\nfirst words\n\nnext\n\nlast\n', ['Notes', 'first words', 'next', 'last']],
	['a paragraph, Enter in the middle', 'Notes\n\nfirst\n\nlast\n', 'first', 7, 'Notes\n\nfirst w\n\nnextords\n\nlast\n', ['Notes', 'first w', 'nextords', 'last']],
	['a heading, Enter at its end', '# Title\n\nbody\n', 'Title', null, '# Title words\n\nnext\n\nbody\n', ['Title words', 'next', 'body']]
])('%s', async (_name, value, row, enterAt, saved, shown) => {
	const told: string[] = [];
	const { getByTestId } = render(TwoEditors, { value, onchange: (t: string) => told.push(t) });
	const tab = getByTestId('tab');
	const panel = getByTestId('panel');
	await caretAtEnd(tab, row);
	await typeKeys([' words']);
	if (enterAt !== null) setCaretPlainOffset(document.activeElement as HTMLElement, enterAt);
	await typeKeys(['Enter']);
	expect(told).toHaveLength(1);
	await typeKeys(['next']);
	await pause();
	expect(told.at(-1)).toBe(saved);
	expect(rows(tab)).toEqual(shown);
	expect(rows(panel)).toEqual(shown);
	await typeKeys(['Ctrl+z', 'Ctrl+z']);
	expect(told.at(-1)).toBe(value.replace(row, `${row} words`));
	await typeKeys(['Ctrl+z']);
	expect(told.at(-1)).toBe(value);
});

// The other editor's typing, told once the keys pause, is an edit of the note there too: its warnings
// come once that typing pauses, read a step at a time, not from the whole text in the task that tells it.
it('the panel following typing told at a pause reads its warnings later, as after an edit of its own', async () => {
	const { getByTestId } = render(TwoEditors, { value: 'Notes\n\nfirst\n\nlast\n' });
	const tab = getByTestId('tab');
	const panel = getByTestId('panel');
	await caretAtEnd(tab, 'first');
	await typeKeys([' {{block:x}}']);
	await pause();
	expect(rows(panel)[1]).toBe('first {{block:x}}');
	expect(panel.querySelector('[role="status"]')).toBeNull();
	await waitFor(() => expect(panel.querySelector('[role="status"] li')?.textContent).toMatch(/^Line 3: synced block syntax/), { timeout: 5000 });
});
