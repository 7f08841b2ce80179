// A selection over rows made with Shift and the arrows, then Delete, Backspace, typing or a cut, typed
// key by key in one editor and in the tab of a note a panel shows too: the saved note byte for byte,
// and the panel draws what the tab draws. The moving end may sit where its row's part is empty (the
// end of the row above, the start of the row below); the selection still holds.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import TwoEditors from '../test-support/TwoEditors.svelte';
import { DRAFT_PAUSE_MS } from './markdown-editor.svelte';
import { frames, runSteps, type Step } from './typed-keys';
import { plainTextOf, setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

// Each row draws as one line, as a short line does on a page: Up and Down leave it from any column.
beforeAll(() => {
	const line = () => Object.assign([new DOMRect(0, 0, 1, 16)], { item: () => null }) as unknown as DOMRectList;
	Range.prototype.getClientRects = line;
	Range.prototype.getBoundingClientRect = () => new DOMRect(0, 0, 1, 16);
});

const rows = (root: HTMLElement) => [...root.querySelectorAll<HTMLElement>('[role="textbox"]')].map((r) => r.textContent!.replace(/\u200b/g, ''));

/** The row (by its text) and the caret's offset in it where the steps start; `taken` is what the last cut put on the clipboard. */
type Row = [name: string, start: string, row: string, caret: number | 'end', steps: Step[], saved: string, taken?: string];

const cases: Row[] = [
	['Shift+ArrowUp from the end of a row, Delete, typing', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Delete', 'X'], 'oneX'],
	['Shift+ArrowUp from the end of a row, Backspace, typing', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Backspace', 'X'], 'oneX'],
	['Shift+ArrowUp from the end of a row, typing over it', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'X'], 'oneX'],
	['Shift+ArrowUp from the end of a row, a cut', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'cut', 'X'], 'oneX', '\n\ntwo'],
	['Shift+ArrowUp twice from the end of the last of three rows, Delete', 'one\n\ntwo\n\nthree', 'three', 'end', ['Shift+ArrowUp', 'Shift+ArrowUp', 'Delete', 'X'], 'oneX'],
	['Shift+ArrowUp, then Shift+ArrowLeft moves its end in the row above', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Shift+ArrowLeft', 'Delete', 'X'], 'onX'],
	['Shift+ArrowUp, then Shift+Home takes the whole row above', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Shift+Home', 'X'], 'X'],
	['Shift+ArrowDown from the start of a row, Delete, typing', 'one\n\ntwo', 'one', 0, ['Shift+ArrowDown', 'Delete', 'X'], 'Xtwo'],
	['Shift+ArrowDown from the start of a row, a cut', 'one\n\ntwo', 'one', 0, ['Shift+ArrowDown', 'cut'], 'two', 'one\n\n'],
	['Shift+ArrowDown from the start, then Shift+End takes the row below', 'one\n\ntwo', 'one', 0, ['Shift+ArrowDown', 'Shift+End', 'Delete', 'X'], 'X'],
	['Shift+ArrowDown from the end, then Shift+Home leaves only the break between', 'one\n\ntwo', 'one', 'end', ['Shift+ArrowDown', 'Shift+Home', 'Delete', 'X'], 'oneXtwo'],
	['Shift+ArrowDown from the end, then Shift+ArrowLeft', 'one\n\ntwo', 'one', 'end', ['Shift+ArrowDown', 'Shift+ArrowLeft', 'Delete', 'X'], 'oneXo'],
	['Shift+ArrowUp from the end of a list item, Delete', '- one\n- two', 'two', 'end', ['Shift+ArrowUp', 'Delete', 'X'], '- oneX'],
	['Shift+ArrowUp from the end of a quote row, Delete', '> one\n>\n> two', 'two', 'end', ['Shift+ArrowUp', 'Delete', 'X'], '> oneX']
];

async function caretIn(root: HTMLElement, text: string, caret: number | 'end'): Promise<void> {
	const row = [...root.querySelectorAll<HTMLElement>('[role="textbox"]')].find((r) => plainTextOf(r) === text)!;
	row.focus();
	await fireEvent.focus(row);
	setCaretPlainOffset(row, caret === 'end' ? text.length : caret);
	await frames();
}

it.each(cases)('one editor: %s', async (_name, start, row, caret, steps, saved, taken) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `${start}\n`, onchange: (s: string) => changes.push(s) });
	await waitFor(() => expect(rows(container).length).toBeGreaterThan(0));
	await caretIn(container, row, caret);
	const clipped = await runSteps(steps);
	if (taken !== undefined) expect(clipped).toBe(taken);
	(document.activeElement as HTMLElement | null)?.blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`${saved}\n`));
});

const twoEditorCases = ['tab', 'panel'].flatMap((place) => cases.map((c) => [place, ...c] as const));

it.each(twoEditorCases)('a note in a tab and a panel, typed in the %s: %s', async (place, _name, start, row, caret, steps, saved, taken) => {
	const told: string[] = [];
	const { getByTestId } = render(TwoEditors, { value: `${start}\n`, onchange: (t: string) => told.push(t) });
	const typed = getByTestId(place);
	const other = getByTestId(place === 'tab' ? 'panel' : 'tab');
	await waitFor(() => expect(rows(typed).length).toBeGreaterThan(0));
	await caretIn(typed, row, caret);
	const clipped = await runSteps(steps);
	if (taken !== undefined) expect(clipped).toBe(taken);
	await new Promise((r) => setTimeout(r, DRAFT_PAUSE_MS + 50));
	expect(rows(other)).toEqual(rows(typed));
	(document.activeElement as HTMLElement | null)?.blur();
	await waitFor(() => expect(told.at(-1)).toBe(`${saved}\n`));
	expect(rows(other)).toEqual(rows(typed));
});
