// The fields a block edits apart from its rows (a fence's code and language, an HTML block's source,
// a callout's or toggle's title, the front matter's values): the host hears each key as it is typed and each key taken back or
// undone, with no commit between, so what is saved is what the field shows.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { EditorSelection } from '@codemirror/state';
import ScrivetEditor from './ScrivetEditor.svelte';
import { focusedCode, runSteps, stubTextMeasuring, type Step } from './typed-keys';
import { plainTextOf, setCaretPlainOffset } from './plain-offsets';
import { LANE } from '../test-support/editor-rows';

afterEach(cleanup);
beforeAll(stubTextMeasuring);

const CODE = '```\nlet a = 1;\n```';
const put = {
	top: (b: string) => b,
	quote: (b: string) => `> q\n>\n${b.replace(/^/gm, '> ')}`,
	callout: (b: string) => `> [!note] T\n> q\n>\n${b.replace(/^/gm, '> ')}`,
	toggle: (b: string) => `+++ T\nq\n\n${b}\n+++`,
	lane: (b: string) => LANE('q', b.replace(/\n/g, '\n\t'))
};

/** The note, the field's label, the keys typed, what the host hears then, the keys that take them back. */
type Row = [field: string, start: string, label: string, typed: Step[], heard: string, back: Step[]];

const rows: Row[] = [
	...Object.entries(put).map(([where, wrap]): Row => [`a fence's code (${where})`, wrap(CODE), 'Code block content', [' x'], wrap('```\nlet a = 1; x\n```'), ['Ctrl+z']]),
	['a fence\'s code, typed back', CODE, 'Code block content', ['!'], '```\nlet a = 1;!\n```', ['Backspace']],
	['an HTML block\'s source', 'one\n\n<div>x</div>', 'Paragraph', ['ArrowDown', 'y'], 'one\n\n<diyv>x</div>', ['Ctrl+z']],
	['a callout\'s title', '> [!note] Tip\n> body', 'Callout title', ['X'], '> [!note] TipX\n> body', ['Backspace']],
	['a toggle\'s title', 'one\n\n+++ More\nbody\n+++', 'Toggle title', ['X'], 'one\n\n+++ MoreX\nbody\n+++', ['Backspace']]
];

async function focusEnd(container: HTMLElement, label: string): Promise<void> {
	const at = await waitFor(() => {
		const found = container.querySelector<HTMLElement>(`[role="textbox"][aria-label="${label}"]`);
		expect(found).not.toBe(null);
		return found!;
	});
	at.focus();
	await fireEvent.focus(at);
	await fireEvent.focusIn(at);
	const code = focusedCode();
	if (code) code.dispatch({ selection: EditorSelection.cursor(code.state.doc.length) });
	else setCaretPlainOffset(at, plainTextOf(at).length);
}

describe('a block\'s own field', () => {
	it.each(rows)('%s: typing and taking it back are heard with the focus still in it', async (_field, start, label, typed, heard, back) => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: `${start}\n`, onchange: (s: string) => changes.push(s) });
		await focusEnd(container, label);
		await runSteps(typed);
		const field = document.activeElement as HTMLElement;
		await waitFor(() => expect(changes.at(-1)).toBe(`${heard}\n`));
		await runSteps(back);
		await waitFor(() => expect(changes.at(-1)).toBe(`${start}\n`));
		expect(document.activeElement).toBe(field);
	});

	it.each([
		['a callout\'s title', 'one\n\n> [!note] Tip\n> body', 'Callout title', '> [!note] Tip'],
		['a toggle\'s title', 'one\n\n+++ More\nbody\n+++', 'Toggle title', '+++ More']
	])('%s: Ctrl+Z takes back what was typed in it, and leaving it then stores nothing undone', async (_field, start, label, line) => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: `${start}\n`, onchange: (s: string) => changes.push(s) });
		await focusEnd(container, label);
		await runSteps(['X']);
		await waitFor(() => expect(changes.at(-1)).toBe(`${start.replace(line, `${line}X`)}\n`));
		await runSteps(['Ctrl+z']);
		await waitFor(() => expect(changes.at(-1)).toBe(`${start}\n`));
		(document.activeElement as HTMLElement).blur();
		await new Promise((r) => setTimeout(r, 300));
		expect(changes.at(-1)).toBe(`${start}\n`);
		expect(container.querySelector(`[aria-label="${label}"]`)!.textContent).toBe(line.replace(/^\S+ (\[!note\] )?/, ''));
	});

	it.each([
		['a fence\'s language', CODE, 'Code block language', '', 'js', '```js\nlet a = 1;\n```'],
		['a front matter text', '---\ntitle: x\n---\n\none', 'title', 'x', 'xy', '---\ntitle: xy\n---\n\none'],
		['a front matter number', '---\ncount: 3\n---\n\none', 'count', '3', '42', '---\ncount: 42\n---\n\none']
	])('%s typed and taken back is heard with the focus still in it', async (_field, start, label, was, value, heard) => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: `${start}\n`, onchange: (s: string) => changes.push(s) });
		const field = await waitFor(() => container.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!);
		field.focus();
		await fireEvent.focusIn(field);
		await fireEvent.input(field, { target: { value } });
		await waitFor(() => expect(changes.at(-1)).toBe(`${heard}\n`));
		await fireEvent.input(field, { target: { value: was } });
		await waitFor(() => expect(changes.at(-1)).toBe(`${start}\n`));
		expect(document.activeElement).toBe(field);
	});

	it('in a fence\'s code, Ctrl+Shift+Z redoes whatever the Shift key makes of the letter, and leaves the code as it is once nothing is left to redo', async () => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: `${CODE}\n`, onchange: (s: string) => changes.push(s) });
		await focusEnd(container, 'Code block content');
		await runSteps([' x']);
		await waitFor(() => expect(changes.at(-1)).toBe('```\nlet a = 1; x\n```\n'));
		await runSteps(['Ctrl+z']);
		await waitFor(() => expect(changes.at(-1)).toBe(`${CODE}\n`));
		// Redo, then redo with nothing left: the typing stays.
		for (const redo of ['Ctrl+Shift+z', 'Ctrl+Shift+Z', 'Ctrl+y']) {
			await runSteps([redo, redo]);
			await waitFor(() => expect(changes.at(-1)).toBe('```\nlet a = 1; x\n```\n'));
			expect(focusedCode()!.state.doc.toString()).toBe('let a = 1; x');
			await runSteps(['Ctrl+z']);
			await waitFor(() => expect(changes.at(-1)).toBe(`${CODE}\n`));
		}
	});

	it('Ctrl+Z in a fence\'s code with nothing of its own left to undo goes on in the note\'s history', async () => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: 'one\n', onchange: (s: string) => changes.push(s) });
		await focusEnd(container, 'Paragraph');
		await runSteps(['Enter', '```', 'Enter', 'ab']);
		await waitFor(() => expect(changes.at(-1)).toBe('one\n\n```\nab\n```\n'));
		await runSteps(['Ctrl+z']);
		await waitFor(() => expect(changes.at(-1)).toBe('one\n\n```\n\n```\n'));
		await runSteps(['Ctrl+z']);
		await waitFor(() => expect(changes.at(-1)).not.toContain('```\n\n```'));
		expect(container.querySelector('[data-block-kind="codeFence"]')).toBe(null);
		// Two redos: the fence again, then the code typed in it.
		await runSteps(['Ctrl+Shift+z']);
		await waitFor(() => expect(changes.at(-1)).toBe('one\n\n```\n\n```\n'));
		await runSteps(['Ctrl+Shift+z']);
		await waitFor(() => expect(changes.at(-1)).toBe('one\n\n```\nab\n```\n'));
		await waitFor(() => expect(container.querySelector('[data-block-kind="codeFence"] .cm-content')?.textContent).toBe('ab'));
	});

	// A body whose lines another writer would write otherwise: a lazy line, a "*" marker, spaces kept.
	const BODY_CALLOUT = '> [!note] Tip\n>first\n>  second\n> - a\n>   lazy\n\nafter\n';
	const BODY_TOGGLE = '+++ More\nbody  \n   indented\n* star\n+++\n';
	const typedInto = (label: string) => async (c: HTMLElement) => {
		await focusEnd(c, label);
		await runSteps(['X']);
		(document.activeElement as HTMLElement).blur();
	};
	const folded = async (c: HTMLElement) => void (await fireEvent.click(c.querySelector<HTMLElement>('[aria-label="Collapse"]')!));
	it.each([
		['a callout\'s title typed', BODY_CALLOUT, typedInto('Callout title'), BODY_CALLOUT.replace('Tip', 'TipX')],
		['a callout\'s type chosen', BODY_CALLOUT, async (c: HTMLElement) => {
			await fireEvent.click(c.querySelector<HTMLElement>('[aria-label="Change callout type"]')!);
			await fireEvent.click(await waitFor(() => [...document.querySelectorAll<HTMLElement>('[role="menuitemradio"]')].find((e) => e.textContent?.trim() === 'Warning')!));
		}, BODY_CALLOUT.replace('[!note]', '[!warning]')],
		['a toggle\'s title typed', BODY_TOGGLE, typedInto('Toggle title'), BODY_TOGGLE.replace('More', 'MoreX')],
		['a toggle folded', BODY_TOGGLE, folded, BODY_TOGGLE.replace('+++ More', '+++- More')],
		['a toggle not closed in the text, its title typed (the writer closes it)', 'one\n\n+++ More\n* star\n', typedInto('Toggle title'), 'one\n\n+++ MoreX\n* star\n+++\n'],
		['a toggle in a callout folded', `> [!note] T\n>\n${BODY_TOGGLE.trimEnd().replace(/^/gm, '> ')}\n`, folded, `> [!note] T\n>\n${BODY_TOGGLE.trimEnd().replace(/^/gm, '> ').replace('+++ More', '+++- More')}\n`]
	])('%s writes its head line alone: the body keeps its bytes', async (_what, start, act, saved) => {
		const changes: string[] = [];
		const { container } = render(ScrivetEditor, { value: start, onchange: (s: string) => changes.push(s) });
		await waitFor(() => expect(container.querySelector('[data-block-kind="callout"], [data-block-kind="toggle"]')).not.toBe(null));
		await act(container);
		await waitFor(() => expect(changes.at(-1)).toBe(saved));
	});
});
