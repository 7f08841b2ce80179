// Every kind of block under the editing keys, typed key by key with frames between: Enter after a line
// that changes kind goes on in an empty paragraph, a cut removes what it copied, a selection over rows
// is acted on whole, a paste of several lines makes a block a line, and undo and redo walk it back.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { MarkdownEditor } from './markdown-editor.svelte';
import { runSteps, stubTextMeasuring, typeKeys, type Step } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

beforeAll(stubTextMeasuring);


type Case = [name: string, start: string, row: string, index: number, caret: number | 'end', steps: Step[], saved: string];

const cases: Case[] = [
	// Enter after a line that changes kind: an empty paragraph follows, the caret in it.
	['paragraph: Enter after a typed divider', 'before', 'Paragraph', 0, 'end', ['Enter', '---', 'Enter', 'after'], 'before\n\n---\n\nafter'],
	['paragraph: Enter after a typed table of contents', ' ', 'Paragraph', 0, 0, ['::toc', 'Enter', 'after'], '::toc\n\nafter'],
	['paragraph: Enter after a typed HTML line', ' ', 'Paragraph', 0, 0, ['<div>', 'Enter', 'after'], '<div>\n\nafter'],
	['paragraph: Enter after typed front-matter lines keeps every line', ' ', 'Paragraph', 0, 0, ['---', 'Enter', 'title: x', 'Enter', '---', 'Enter', 'after'], '---\ntitle: x\n---\n\nafter'],
	['toggle: Enter after its closing line leaves it', ' ', 'Paragraph', 0, 0, ['+++ More', 'Enter', 'hidden', 'Enter', '+++', 'Enter', 'after'], '+++ More\nhidden\n+++\n\nafter'],
	['callout: Enter after a toggle opener opens the toggle', ' ', 'Paragraph', 0, 0, ['> [!note] Tip', 'Enter', '+++ Details', 'Enter', 'after'], '> [!note] Tip\n> +++ Details\n> after\n> +++'],
	['heading: Enter at the end', '# Title', 'Heading', 0, 'end', ['Enter', 'x'], '# Title\n\nx'],
	['heading: Enter in the middle', '# Title', 'Heading', 0, 2, ['Enter', 'x'], '# Ti\n\nxtle'],
	['paragraph: Backspace at the start joins the row above', 'one\n\ntwo', 'Paragraph', 1, 0, ['Backspace', '!'], 'one !two'],
	['list item: Enter at the end, then on the empty item', '- one', 'List item', 0, 'end', ['Enter', 'two', 'Enter', 'Enter', 'after'], '- one\n- two\n\nafter'],
	['list item: Enter in the middle', '- onetwo', 'List item', 0, 3, ['Enter', 'x'], '- one\n- xtwo'],
	['list item: Tab nests it under the one before', '- one\n- two', 'List item', 1, 'end', ['Tab', '!'], '- one\n    - two!'],
	['task item: Enter gives an open task', '- [x] done', 'List item', 0, 'end', ['Enter', 'next'], '- [x] done\n- [ ] next'],
	['quote: Enter at the end and twice on empty rows', '> said', 'Blockquote', 0, 'end', ['Enter', 'more', 'Enter', 'Enter', 'Enter', 'after'], '> said\n>\n> more\n\nafter'],
	// A cut removes what it copied, as one step undo takes back.
	['paragraph: a cut removes the selection', 'one two three', 'Paragraph', 0, 0, ['select:3-7', 'cut', '!'], 'one! three'],
	['heading: a cut removes the selection', '# one two', 'Heading', 0, 0, ['select:3-7', 'cut'], '# one'],
	['list item: a cut, then undo', '- one two', 'List item', 0, 0, ['select:3-7', 'cut', 'Ctrl+z'], '- one two'],
	['quote: a cut, undo and redo', '> one two', 'Blockquote', 0, 0, ['select:3-7', 'cut', 'Ctrl+z', 'Ctrl+y'], '> one'],
	// A selection over rows: Delete, typing and a cut act on all of it.
	['paragraphs: Shift+Down twice, then Delete joins the ends', 'alpha\n\nbeta\n\ngamma\n\ndelta', 'Paragraph', 0, 'end', ['Shift+ArrowDown', 'Shift+ArrowDown', 'Delete'], 'alphaa\n\ndelta'],
	['paragraph into a list: Shift+Down, then typing replaces it', 'alpha\n\n- one\n- two', 'Paragraph', 0, 'end', ['Shift+ArrowDown', 'X'], 'alphaX\n- two'],
	['heading and paragraph: Shift+Down, Backspace, then undo', '# Title\n\nbody', 'Heading', 0, 'end', ['Shift+ArrowDown', 'Backspace', 'Ctrl+z'], '# Title\n\nbody'],
	['heading and paragraph: Shift+Down, Backspace, undo and redo', '# Title\n\nbody', 'Heading', 0, 'end', ['Shift+ArrowDown', 'Backspace', 'Ctrl+z', 'Ctrl+y'], '# Title'],
	['paragraphs: Shift+Down, then a cut', 'alpha\n\nbeta\n\ngamma', 'Paragraph', 0, 'end', ['Shift+ArrowDown', 'cut'], 'alpha\n\ngamma'],
	// A paste of several lines: a block a line, Markdown read as Markdown, tab-separated rows as a table.
	['paragraph: a paste of plain lines', ' ', 'Paragraph', 0, 0, ['paste:one\ntwo\nthree', '!'], 'one\n\ntwo\n\nthree!'],
	['paragraph: a paste of lines in the middle', 'abcdef', 'Paragraph', 0, 3, ['paste:one\ntwo', '!'], 'abcone\n\ntwo!def'],
	['paragraph: a paste of Markdown', ' ', 'Paragraph', 0, 0, ['paste:# Plan\n- one\n- two\n\n> note'], '# Plan\n\n- one\n- two\n\n> note'],
	['paragraph: a paste of spreadsheet rows', ' ', 'Paragraph', 0, 0, ['paste:a\tb\n1\t2'], '| a | b |\n| --- | --- |\n| 1 | 2 |'],
	['paragraph: a paste of one line', 'ab', 'Paragraph', 0, 1, ['paste:XY'], 'aXYb'],
	['list item: a paste of lines makes items', '- one', 'List item', 0, 'end', ['paste:two\nthree', '!'], '- onetwo\n- three!'],
	['task item: a paste of lines makes open tasks', '- [x] one', 'List item', 0, 'end', ['paste:\ntwo'], '- [x] one\n- [ ] two'],
	['quote: a paste of lines makes rows', '> one', 'Blockquote', 0, 'end', ['paste: two\nthree'], '> one two\n>\n> three'],
	['paragraph: undo of a paste of lines is one step', 'x', 'Paragraph', 0, 'end', ['paste:\none\ntwo', 'Ctrl+z'], 'x']
];

it.each(cases)('%s', async (_name, start, row, index, caret, steps, saved) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `${start}\n`, onchange: (s: string) => changes.push(s) });
	const rows = container.querySelectorAll<HTMLElement>(`[role="textbox"][aria-label="${row}"]`);
	const at = rows[index < 0 ? rows.length + index : index];
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, caret === 'end' ? at.textContent!.length : caret);
	await runSteps(steps);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1) ?? `${start}\n`).toBe(`${saved}\n`));
});

it('a typed fence opener at Enter opens an empty code block with the caret in its code', async () => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: 'Notes\n\n \n', onchange: (s: string) => changes.push(s) });
	const at = container.querySelectorAll<HTMLElement>('[role="textbox"][aria-label="Paragraph"]')[1];
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, 0);
	await typeKeys(['```js', 'Enter']);
	await waitFor(() => expect(changes.at(-1)).toBe('Notes\n\n```js\n\n```\n'));
	await waitFor(() => expect(document.activeElement?.getAttribute('aria-label')).toBe('Code block content'));
});

it.each([
	['a divider', 'horizontalRule', 'Notes\n\n---\n\n \n', 'paragraph', 0],
	['a table of contents', 'toc', 'Notes\n\n::toc\n\n \n', 'paragraph', 0],
	['an HTML block', 'htmlBlock', 'Notes\n\n<div>\n</div>\n', 'htmlBlock', 5],
	['a code block', 'codeFence', 'Notes\n\n```\n\n```\n', 'codeFence', 0]
])('a slash command that makes %s leaves the caret where the next word goes', (_name, target, saved, kind, at) => {
	const e = new MarkdownEditor();
	e.setSource('Notes\n\n \n');
	expect(e.turnBlockIntoById(e.document.blocks[1].id, target)).toBe(true);
	expect(e.source).toBe(saved);
	const sel = e.documentSelection!;
	expect([e.blockTypeForId(sel.blockId), sel.plain]).toEqual([kind, { start: at, end: at }]);
});
