// Quotes, callouts, toggles and lists as another CommonMark reader reads the saved note: saved
// untouched the note keeps every byte; with one character typed in one row the other rows keep
// theirs (marker spellings and line breaks included), and the other reader reads the saved note as
// the editor draws it, but where the dialect draws otherwise on purpose (given with the case).
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass } from '../inline/second-pass';
import { serializeMarkdownDocumentPreserving } from '../writer/serialize';
import { drawn, html, reader } from '../test-support/commonmark-reading';

afterEach(cleanup);

// [name, note, the row typed in (its text), the note saved after "!" at that row's end, what the
// other reader reads of it: "drawn" where that is the editor's drawing; otherwise its reading, with
// the dialect's reason.]
const cases: [string, string, string, string, string][] = [
	// Lazy lines stay lazy (the dialect keeps every quote line at its own depth, the other reader
	// takes it into the paragraph), but a quote after them is set apart, as the editor shows it.
	['a deeper quote after a lazy line', '>>> foo\n> bar\n>>baz', 'bar', '>>> foo\n> bar!\n>\n>>baz',
		'<blockquote><blockquote><blockquote><p>foo bar!</p></blockquote></blockquote><blockquote><p>baz</p></blockquote></blockquote>'],
	// (a callout's opener is its own kind: the other reader shows it as text)
	['a quote after a lazy line in a callout', '> [!note] T\n> > q\n> lazy\n> > deep', 'q', '> [!note] T\n> > q!\n> lazy\n>\n> > deep',
		'<blockquote><p>[!note] T</p><blockquote><p>q! lazy</p></blockquote><blockquote><p>deep</p></blockquote></blockquote>'],
	// Quote lines next to each other are one paragraph there, rows here, as read.
	['spellings of deeper markers', '> one\n>> deep\n>>deeper', 'one', '> one!\n>\n>> deep\n>>deeper',
		'<blockquote><p>one!</p><blockquote><p>deep deeper</p></blockquote></blockquote>'],
	['CR LF line ends of the lines not typed in', '> one\r\n>> deep\r\n>> deeper', 'one', '> one!\n>\n>> deep\r\n>> deeper',
		'<blockquote><p>one!</p><blockquote><p>deep deeper</p></blockquote></blockquote>'],
	['a spelling without spaces', '>one\n>\n>two', 'two', '>one\n>\n> two!', 'drawn'],
	['spaced markers', '> one\n>\n> > deep', 'deep', '> one\n>\n> > deep!', 'drawn'],
	// Toggles are the dialect's own: the other reader reads the quote's lazy line as it read it.
	['a quote in a toggle, a lazy line after it', '+++ T\n> q\nlazy\n+++', 'q', '+++ T\n> q!\nlazy\n+++', '<p>+++ T</p><blockquote><p>q! lazy +++</p></blockquote>'],
	['a line, a quote and a lazy line in a toggle', '+++ T\nintro\n> q\nlazy\n+++', 'lazy', '+++ T\nintro\n> q\nlazy!\n+++', '<p>+++ T intro</p><blockquote><p>q lazy! +++</p></blockquote>'],
	['a quote in a callout', '> [!note] T\n> > a\n>\n> b', 'b', '> [!note] T\n> > a\n>\n> b!', '<blockquote><p>[!note] T</p><blockquote><p>a</p></blockquote><p>b!</p></blockquote>'],
	['a quote in a callout, spelled close', '> [!note] T\n>> a\n>\n> b', 'b', '> [!note] T\n>> a\n>\n> b!', '<blockquote><p>[!note] T</p><blockquote><p>a</p></blockquote><p>b!</p></blockquote>'],
	['two bullet lists of other markers', '- a\n\n* b', 'a', '- a!\n\n* b', 'drawn'],
	['a numbered list then a bullet list', '1. a\n2. b\n- c', 'c', '1. a\n2. b\n- c!', 'drawn'],
	// No indented code, and an item's paragraphs are indented four columns.
	['a list then an indented line', '- a\n\n    code', 'a', '- a!\n\n    code', '<ul><li><p>a!</p><p>code</p></li></ul>']
];

it.each(cases)('%s', async (_name, note, rowText, saved, theirs) => {
	const text = `Notes\n\n${note}\n`;
	const doc = applyInlineSecondPass(parseMarkdownDocument(text));
	expect(serializeMarkdownDocumentPreserving(doc, new Set())).toBe(text);
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: text, onchange: (s: string) => changes.push(s) });
	const at = [...container.querySelectorAll<HTMLElement>('[role="textbox"]')].find((e) => e.textContent === rowText)!;
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, rowText.length);
	await typeKeys(['!']);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
	cleanup();
	const read = html(reader.render(changes.at(-1)!));
	expect(read).toBe(theirs === 'drawn' ? drawn(changes.at(-1)!) : html(`<p>Notes</p>${theirs}`));
});

// Two lists the editor shows apart (a blank or empty line between them) are one list to other
// readers unless something stands between them: the writer puts an empty comment there, so the
// markers stay "-" and "1." and every reader sees two lists; read again it is no block of its own.
it.each([
	['bullet lists', ['- a', 'Enter', 'Enter', '- b', 'Enter', 'c'], '- a\n\n<!-- -->\n\n- b\n- c', '<ul>'],
	['numbered lists', ['1. a', 'Enter', 'Enter', '1. b', 'Enter', 'c'], '1. a\n\n<!-- -->\n\n1. b\n2. c', '<ol>'],
	['task lists', ['- [ ] a', 'Enter', 'Enter', '- [ ] b'], '- [ ] a\n\n<!-- -->\n\n- [ ] b', '<ul>'],
	['lists apart by an empty line', ['- a', 'Enter', 'Enter', 'Enter', '- b'], '- a\n\n \n\n<!-- -->\n\n- b', '<ul>']
])('%s typed apart are saved apart for every reader', async (_name, keys, saved, list) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: 'Notes\n', onchange: (s: string) => changes.push(s) });
	const at = container.querySelector<HTMLElement>('[role="textbox"]')!;
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, 5);
	await typeKeys(['Enter', ...keys]);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
	expect(reader.render(changes.at(-1)!).split(list).length - 1).toBe(2);
	// Read again, the editor shows the same rows and nothing between the lists.
	const shown = (c: HTMLElement) => [...c.querySelectorAll('[data-block-kind]')].map((e) => `${e.getAttribute('data-block-kind')}:${e.textContent?.trim()}`);
	const before = shown(container);
	cleanup();
	const again = render(ScrivetEditor, { value: changes.at(-1)! });
	expect(shown(again.container)).toEqual(before);
	expect(again.container.querySelector('.md-html-block')).toBeNull();
});

it.each([
	['between two lists', '- a\n\n<!-- -->\n\n- b\n', ['listItem', 'listItem']],
	['after an empty line below a list', '1. a\n\n \n\n<!-- -->\n\n1. b\n', ['listItem', 'paragraph', 'listItem']],
	['after a paragraph', 'a\n\n<!-- -->\n\n- b\n', ['paragraph', 'htmlBlock', 'listItem']],
	['before a paragraph', '- a\n\n<!-- -->\n\nb\n', ['listItem', 'htmlBlock', 'paragraph']],
	['holding words', '- a\n\n<!-- x -->\n\n- b\n', ['listItem', 'htmlBlock', 'listItem']]
])('the empty comment %s is read as %j', (_name, source, kinds) => {
	expect(parseMarkdownDocument(source).blocks.map((b) => b.type)).toEqual(kinds);
});
