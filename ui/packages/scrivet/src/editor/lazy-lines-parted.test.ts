// A line right below a quote or list item is a block of its own here, while another CommonMark
// reader runs the quote's (or item's) paragraph on into it. Read from a file and then edited next to
// it, the note is saved with a blank line there, so the other reader parts them as the editor shows
// them; blocks the edit does not reach keep their bytes.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';
import MarkdownIt from 'markdown-it';
import { drawn, html, reader } from '../test-support/commonmark-reading';

afterEach(cleanup);

const CHAIN = '> > foo\nbar\n> > baz';
// [name, note, row typed in (its text), caret offset, keys, note saved, the other reader's reading
// when it is not the editor's drawing (a callout is the dialect's own kind)]
const cases: [string, string, string, number, string[], string, string?][] = [
	['a key in the lazy line', CHAIN, 'bar', 3, ['!'], '> > foo\n\nbar!\n> > baz'],
	['Enter after the lazy line', CHAIN, 'bar', 3, ['Enter', 'x'], '> > foo\n\nbar\n\nx\n\n> > baz'],
	['a key at the lazy line\'s start', CHAIN, 'bar', 0, ['!'], '> > foo\n\n!bar\n> > baz'],
	// Backspace there joins nothing (a quote and a paragraph do not merge): the caret goes up into the quote.
	['Backspace at its start, twice', CHAIN, 'bar', 0, ['Backspace', 'Backspace'], '> > fo\n\nbar\n> > baz'],
	['a key in the quote above', CHAIN, 'foo', 3, ['!'], '> > foo!\n\nbar\n> > baz'],
	// The quote below goes on the quote above elsewhere, through the lazy line: the run is parted where it begins.
	['a key in the quote below', CHAIN, 'baz', 3, ['!'], '> > foo\n\nbar\n> > baz!'],
	// (two lines are two paragraphs here, one there: the dialect's own)
	['two lazy lines, a key in the second', '> q\none\ntwo', 'two', 3, ['!'], '> q\n\none\ntwo!', '<blockquote><p>q</p></blockquote><p>one two!</p>'],
	['one level, CR LF', '> foo\r\nbar\r\n> baz', 'bar', 3, ['!'], '> foo\r\n\r\nbar!\r\n> baz'],
	['a list item\'s lazy line', '- foo\nbar', 'bar', 3, ['!'], '- foo\n\nbar!'],
	['a numbered item, a key in it', '1. foo\nbar', 'foo', 3, ['!'], '1. foo!\n\nbar'],
	['a callout\'s lazy line', '> [!note] T\n> body\nlazy', 'lazy', 4, ['!'], '> [!note] T\n> body\n\nlazy!',
		'<blockquote><p>[!note] T body</p></blockquote><p>lazy!</p>'],
	// Controls: a heading ends the quote for every reader; a lazy line the edit does not reach stays.
	['a heading below a quote', '> q\n# h', 'h', 1, ['!'], '> q\n# h!'],
	['a lazy line away from the edit', '> q\nlazy\n\nother', 'other', 5, ['!'], '> q\nlazy\n\nother!',
		'<blockquote><p>q lazy</p></blockquote><p>other!</p>'],
	['a list item\'s next item', '- foo\n- bar', 'bar', 3, ['!'], '- foo\n- bar!']
];

it.each(cases)('%s', async (_name, note, rowText, at, keys, saved, theirs) => {
	const text = `Notes\n\n${note}\n`.replace(/(?<!\r)\n/g, note.includes('\r\n') ? '\r\n' : '\n');
	const want = `Notes\n\n${saved}\n`.replace(/(?<!\r)\n/g, note.includes('\r\n') ? '\r\n' : '\n');
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: text, onchange: (s: string) => changes.push(s) });
	const row = [...container.querySelectorAll<HTMLElement>('[role="textbox"]')].find((e) => e.textContent === rowText)!;
	row.focus();
	await fireEvent.focus(row);
	setCaretPlainOffset(row, at);
	await typeKeys(keys);
	// The text told while the keys pause is the one the commit makes.
	await waitFor(() => expect(changes.at(-1)).toBe(want));
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(want));
	cleanup();
	expect(html(reader.render(want))).toBe(theirs === undefined ? drawn(want) : html(`<p>Notes</p>${theirs}`));
});

// A line right below a table is a paragraph here, while a reader of tables takes it as one more row.
const gfm = new MarkdownIt();
const TABLE = '| a | b |\n| --- | --- |\n| 1 | 2 |';
// [name, note, row typed in (its aria label and which of them), keys, note saved]
const tableCases: [string, string, [string, number], string[], string][] = [
	['a key in the line below', `${TABLE}\nbar`, ['Paragraph', 1], ['!'], `${TABLE}\n\nbar!`],
	['a key in a cell', `${TABLE}\nbar`, ['Table header column 1', 0], ['!'], TABLE.replace('a |', 'a! |') + '\n\nbar'],
	['a key in the second of two lines below', `${TABLE}\nbar\nbaz`, ['Paragraph', 2], ['!'], `${TABLE}\n\nbar\nbaz!`],
	['Enter after the line below', `${TABLE}\nbar`, ['Paragraph', 1], ['Enter', 'x'], `${TABLE}\n\nbar\n\nx`],
	// Controls: a heading and a list item end a table for every reader.
	['a heading below', `${TABLE}\n# h`, ['Heading', 0], ['!'], `${TABLE}\n# h!`],
	['a list item below', `${TABLE}\n- x`, ['List item', 0], ['!'], `${TABLE}\n- x!`]
];

it.each(tableCases)('table: %s', async (_name, note, [label, index], keys, saved) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `Notes\n\n${note}\n`, onchange: (s: string) => changes.push(s) });
	const row = await waitFor(() => {
		const r = container.querySelectorAll<HTMLElement>(`[role="textbox"][aria-label="${label}"]`)[index];
		expect(r).toBeTruthy();
		return r;
	});
	row.focus();
	await fireEvent.focus(row);
	setCaretPlainOffset(row, (row.textContent ?? '').length);
	await typeKeys(keys);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
	// The table reader takes no line of the paragraph below as a row.
	const rows = (gfm.render(saved).match(/<tr>/g) ?? []).length;
	expect(rows).toBe(2);
});
