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
	['Shift+ArrowUp from the end of a quote row, Delete', '> one\n>\n> two', 'two', 'end', ['Shift+ArrowUp', 'Delete', 'X'], '> oneX'],
	// Keys and pastes that insert: the selection goes first, as Delete removes it.
	['Enter over two rows', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Enter', 'X'], 'one\n\nX'],
	['Enter over two rows ending mid-row splits where the selection was', 'one\n\ntwo', 'one', 'end', ['Shift+ArrowDown', 'Shift+ArrowLeft', 'Enter', 'X'], 'one\n\nXo'],
	['Enter over three rows from the start', 'one\n\ntwo\n\nthree', 'one', 0, ['Shift+ArrowDown', 'Shift+ArrowDown', 'Enter', 'X'], 'X\n\nthree'],
	['Enter over list items makes the next item', '- one\n- two', 'two', 'end', ['Shift+ArrowUp', 'Enter', 'X'], '- one\n- X'],
	['Enter over a heading and a paragraph', '# one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Enter', 'X'], '# one\n\nX'],
	['Enter over rows, one undo brings the rows back', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Enter', 'Ctrl+z'], 'one\n\ntwo'],
	['Enter over rows, undo then redo', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Enter', 'Ctrl+z', 'Ctrl+y', 'X'], 'one\n\nX'],
	['Shift+Enter over rows is swallowed and the selection holds', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Shift+Enter', 'Delete', 'X'], 'oneX'],
	['Tab over list items is refused and the selection holds', '- one\n- two\n- three', 'three', 'end', ['Shift+ArrowUp', 'Tab', 'Delete', 'X'], '- one\n- twoX'],
	['Shift+Tab over nested list items is refused', '- one\n  - two\n  - three', 'three', 'end', ['Shift+ArrowUp', 'Shift+Tab', 'Delete', 'X'], '- one\n  - twoX'],
	['a paste of one line over rows', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'paste:XY'], 'oneXY'],
	['a paste of many lines over rows: a block a line', 'one\n\ntwo\n\nthree', 'one', 'end', ['Shift+ArrowDown', 'Shift+ArrowLeft', 'paste:x\ny', 'Z'], 'onex\n\nyZo\n\nthree'],
	['a paste of many lines over list items: an item a line', '- one\n- two', 'two', 'end', ['Shift+ArrowUp', 'paste:x\ny'], '- onex\n- y'],
	['a paste of Markdown lines over rows', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'paste:\n# h\n- i'], 'one\n\n# h\n\n- i'],
	['a paste of lines over a heading and a paragraph: the heading drops the breaks', '# one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'paste:x\ny'], '# onexy'],
	['a paste over rows, one undo', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'paste:x\ny', 'Ctrl+z'], 'one\n\ntwo'],
	['typed strong marks over rows', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', ' **b** c'], 'one **b** c'],
	['typed wiki link brackets over rows', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', ' [[Note]] c'], 'one [[Note]] c'],
	['Enter over a row and into code: the row splits, the code keeps what is left', 'one\n\n```\ncode\n```', 'one', 'end', ['Shift+ArrowDown', 'Enter', 'X'], 'one\n\nX\n\n```\ne\n```'],
	['a paste of lines over a row and into code', 'one\n\n```\ncode\n```', 'one', 'end', ['Shift+ArrowDown', 'paste:a\nb', 'X'], 'onea\n\nbX\n\n```\ne\n```'],
	['Tab over a row and into code is refused', 'one\n\n```\ncode\n```', 'one', 'end', ['Shift+ArrowDown', 'Tab', 'Delete', 'X'], 'oneX\n\n```\ne\n```'],
	['typing over quote rows', '> one\n>\n> two', 'two', 'end', ['Shift+ArrowUp', 'X'], '> oneX'],
	['Enter over quote rows', '> one\n>\n> two', 'two', 'end', ['Shift+ArrowUp', 'Enter', 'X'], '> one\n>\n> X'],
	['Enter over rows of a callout', '> [!note] Tip\n> one\n>\n> two', 'two', 'end', ['Shift+ArrowUp', 'Enter', 'X'], '> [!note] Tip\n> one\n>\n> X'],
	['a paste of lines over rows of a callout', '> [!note] Tip\n> one\n>\n> two', 'two', 'end', ['Shift+ArrowUp', 'paste:a\nb'], '> [!note] Tip\n> onea\n>\n> b'],
	['typing over rows, one undo', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'X', 'Ctrl+z'], 'one\n\ntwo'],
	// Marks switched on at the caret, then typing over the selection: the text takes them on; else it
	// takes the marks of the first character it replaces.
	['Ctrl+B over rows, then typing', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Ctrl+b', 'X', 'Y'], 'one**XY**'],
	['Ctrl+B over rows from a row\'s start, then typing', 'one\n\ntwo', 'one', 0, ['Shift+ArrowDown', 'Ctrl+b', 'X'], '**X**two'],
	['Ctrl+I over list items, then typing', '- one\n- two', 'two', 'end', ['Shift+ArrowUp', 'Ctrl+i', 'X'], '- one*X*'],
	['typing over rows that begin with strong text', '**one** two\n\nthree', 'one two', 0, ['Shift+ArrowDown', 'X'], '**X**three'],
	['Ctrl+B twice over rows switches it off again', 'one\n\ntwo', 'two', 'end', ['Shift+ArrowUp', 'Ctrl+b', 'Ctrl+b', 'X'], 'oneX'],
	['Ctrl+B on a selection in one row, then typing over it', 'one two', 'one two', 'end', ['select:4-7', 'Ctrl+b', 'X', 'Y'], 'one **XY**'],
	['typing over strong text in one row', 'one **two** three', 'one two three', 'end', ['select:4-7', 'X'], 'one **X** three'],
	['typing over a selection that begins before strong text', 'one **two** three', 'one two three', 'end', ['select:2-5', 'X'], 'onX**wo** three'],
	['typing over a link\'s text in one row', 'one [two](https://a.example/) three', 'one two three', 'end', ['select:4-7', 'X'], 'one X three']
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
