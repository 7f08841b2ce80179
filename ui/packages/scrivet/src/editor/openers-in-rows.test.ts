// A block's opening line typed into a list item, a quote row or a line of a callout or toggle, key by
// key with frames between: the caret goes on, nothing typed is lost, and the saved note reads in
// another CommonMark reader as the editor draws it (the dialect's own blocks given their meaning).
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import EditorWithMenus from '../test-support/EditorWithMenus.svelte';
import { runSteps, type Step } from './typed-keys';
import { plainTextOf, setCaretPlainOffset } from './plain-offsets';
import MarkdownIt from 'markdown-it';
import { drawn, html } from '../test-support/commonmark-reading';
import { LANE, oneRectPerRange } from '../test-support/editor-rows';

// Pipe tables and strikethrough are the dialect's own: the other reader reads them as the common extension does.
const reader = new MarkdownIt('commonmark').enable(['table', 'strikethrough']);

afterEach(cleanup);

beforeAll(oneRectPerRange);


/**
 * The saved note in plain CommonMark, for the other reader: a callout's opener is its title as a small
 * heading, a toggle's opener its title and its closing line nothing, a column lane its rows.
 */
function dialectAsCommonMark(note: string): string {
	let callout = false;
	return note
		.split('\n')
		.map((raw) => {
			// A lane's rows are read without its indentation.
			let line = raw.replace(/^\t/, '');
			const opener = /^> ?\[!\w+\][ \t]*(.*)$/.exec(line);
			if (opener) {
				callout = true;
				return `${opener[1] ? `###### ${opener[1]}` : ''}\n`;
			}
			if (callout && line.startsWith('>')) line = line.replace(/^> ?/, '');
			else callout = false;
			const toggle = /^((?:> ?)*)\+{3,}(?:-[ \t]*|[ \t]+)(.*)$/.exec(line);
			if (toggle) return `${toggle[1]}<div>${toggle[2]}</div>\n${toggle[1]}`;
			if (/^((?:> ?)*)\+{3,}[ \t]*$/.test(line)) return /^(?:> ?)*/.exec(line)![0];
			if (/^\t?<\/?columns?\b[^>]*>$/.test(line.trim())) return '';
			return line;
		})
		.join('\n');
}

/** A row to type in: its note, the row's aria label and which of them. */
type Place = [name: string, note: string, label: string, index: number];
/** The note saved when the place's row is followed by rows of these texts (its own marks around them). */
type Saved = (rows: string[]) => string;

const LISTS: [Place, Saved][] = [
	[['a list item', '- one', 'List item', 0], (r) => ['- one', ...r.map((t) => `- ${t}`)].join('\n')],
	[['a nested list item', '- one\n    - two', 'List item', 1], (r) => ['- one\n    - two', ...r.map((t) => `    - ${t}`)].join('\n')],
	[['a list item in a quote', '> q\n>\n> - one', 'List item', 0], (r) => ['> q\n>\n> - one', ...r.map((t) => `> - ${t}`)].join('\n')],
	[['a list item in a callout', '> [!note] T\n> - one', 'List item', 0], (r) => ['> [!note] T\n> - one', ...r.map((t) => `> - ${t}`)].join('\n')],
	[['a list item in a toggle', '+++ More\n- one\n+++', 'List item', 0], (r) => ['+++ More\n- one', ...r.map((t) => `- ${t}`), '+++'].join('\n')],
	[['a list item in a column lane', LANE('- one'), 'List item', 0], (r) => LANE(['- one', ...r.map((t) => `- ${t}`)].join('\n\t'))]
];
const TASK: [Place, Saved] = [['a task item', '- [ ] one', 'List item', 0], (r) => ['- [ ] one', ...r.map((t) => `- [ ] ${t}`)].join('\n')];
const ROWS: [Place, Saved][] = [
	[['a quote row', '> quoted', 'Blockquote', 0], (r) => ['> quoted', ...r.map((t) => `> ${t}`)].join('\n>\n')],
	[['a callout line', '> [!note] Tip\n> body', 'Paragraph', 0], (r) => ['> [!note] Tip\n> body', ...r.map((t) => `> ${t}`)].join('\n>\n')],
	[['a toggle line', '+++ More\nbody\n+++', 'Paragraph', 0], (r) => `+++ More\n${['body', ...r].join('\n\n')}\n+++`],
	[['a toggle line in a callout', '> [!note] Tip\n> +++ More\n> body\n> +++', 'Paragraph', 0], (r) => `> [!note] Tip\n> +++ More\n${['body', ...r].map((t) => `> ${t}`).join('\n>\n')}\n> +++`]
];

// [typed, as an item's body is written]: what another reader reads as a block of its own is escaped.
const IN_ITEM: [string, string][] = [
	['---', '\\---'],
	['```', '\\```'],
	['~~~ js', '\\~~~ js'],
	['::toc', '::toc'],
	['+++ More', '+++ More'],
	['+++', '+++'],
	['> q', '\\> q'],
	['> [!note] T', '\\> [!note] T'],
	['|a|b|', '|a|b|'],
	['<!--', '\\<!--'],
	['# H', '\\# H'],
	['1) x', '1\\) x']
];
// [typed, as a line of a quote, callout or toggle is written]: a rule, heading or HTML block is
// escaped (the line reads none); its fences, lists and quotes are its own.
const IN_ROW: [string, string][] = [
	['---', '\\---'],
	['___', '\\___'],
	['# H', '\\# H'],
	['<!--', '\\<!--']
];
// No slash menu opens there: the command stays text, and Enter goes on as on any text.
const SLASH = ['/divider', '/code', '/html', '/toc', '/bookmark', '/table', '/callout', '/toggle'];

type Cell = [place: string, action: string, note: string, at: [string, number, number | 'end'], steps: Step[], saved: string];
const cells: Cell[] = [];
const add = ([name, note, label, index]: Place, action: string, steps: Step[], saved: string, caret: number | 'end' = 'end') =>
	cells.push([name, action, note, [label, index, caret], steps, saved]);
for (const [place, saved] of LISTS) {
	for (const [typed, written] of IN_ITEM) add(place, `${typed}, then Enter and more words`, ['Enter', typed, 'Enter', 'after'], saved([written, 'after']));
	for (const [typed, written] of IN_ITEM.filter(([t]) => !/^[-+]+$/.test(t))) add(place, `${typed} typed before its text`, [`${typed} `], saved([]).replace(/(one|two)(?![\s\S]*(one|two))/, `${written} $1`), 0);
	if (place[0] === 'a list item' || place[0] === 'a list item in a callout') for (const s of SLASH) add(place, `${s}, then Enter and more words`, ['Enter', s, 'Enter', 'after'], saved([s, 'after']));
}
for (const [typed] of IN_ITEM) add(TASK[0], `${typed}, then Enter and more words`, ['Enter', typed, 'Enter', 'after'], TASK[1]([typed, 'after']));
for (const s of SLASH) add(TASK[0], `${s}, then Enter and more words`, ['Enter', s, 'Enter', 'after'], TASK[1]([s, 'after']));
for (const [place, saved] of ROWS) {
	for (const [typed, written] of IN_ROW) add(place, `${typed}, then Enter and more words`, ['Enter', typed, 'Enter', 'after'], saved([written, 'after']));
	for (const [typed, written] of IN_ROW) add(place, `${typed} typed in a new line`, ['Enter', typed], saved([written]));
	if (place[0] !== 'a toggle line in a callout') for (const s of SLASH) add(place, `${s}, then Enter and more words`, ['Enter', s, 'Enter', 'after'], saved([s, 'after']));
}
// A tilde fence typed as a line of a quote, callout or toggle stays the line's text: the editor reads none.
for (const [place, saved] of ROWS) {
	add(place, '~~~ js, then Enter and more words', ['Enter', '~~~ js', 'Enter', 'after'], saved(['\\~~~ js', 'after']));
	add(place, '~~~ typed in a new line', ['Enter', '~~~'], saved(['\\~~~']));
}
const PARAGRAPHS: [Place, Saved][] = [
	[['a paragraph', 'one', 'Paragraph', 0], (r: string[]) => ['one', ...r].join('\n\n')],
	[['a column lane line', LANE('left'), 'Paragraph', 0], (r: string[]) => LANE('left', ...r)]
];
for (const [place, saved] of PARAGRAPHS) add(place, '~~~ js, then Enter and more words', ['Enter', '~~~ js', 'Enter', 'after'], saved(['\\~~~ js', 'after']));
// A backtick fence left as a line's text (Enter at its end would open a code block there): the editor
// draws the text, and another reader, that would read code to the note's end, reads it too.
for (const [place, saved] of [...ROWS, ...PARAGRAPHS]) {
	add(place, '```js typed in a new line, then left', ['Enter', '```js'], saved(['\\```js']));
	add(place, '```js typed before its text', ['```js '], saved([]).replace(/(quoted|body|one|left)(?![\s\S]*(quoted|body|one|left))/, '\\```js $1'), 0);
}
// An item's text opening with four spaces is no indented code: its first space is a character reference.
for (const [place, saved] of LISTS) {
	add(place, 'four spaces typed before its text', ['    '], saved([]).replace(/(one|two)(?![\s\S]*(one|two))/, '&#32;   $1'), 0);
	add(place, 'four spaces and words, then Enter and more words', ['Enter', '    code', 'Enter', 'after'], saved(['&#32;   code', 'after']));
}
// A row's later line, after a line break of its own, that another reader reads as a block: the line's
// text ("two") is taken back and the opener typed in its place.
const BROKEN: [name: string, note: string, label: string, saved: (line: string) => string][] = [
	['a paragraph', 'one  \ntwo', 'Paragraph', (l) => `one  \n${l}`],
	['a quote row', '> one  \n> two', 'Blockquote', (l) => `> one  \n> ${l}`],
	['a callout line', '> [!note] Tip\n> one  \n> two', 'Paragraph', (l) => `> [!note] Tip\n> one  \n> ${l}`],
	['a toggle line', '+++ More\none  \ntwo\n+++', 'Paragraph', (l) => `+++ More\none  \n${l}\n+++`],
	['a column lane line', LANE('one  \n\ttwo'), 'Paragraph', (l) => LANE(`one  \n\t${l}`)],
	['a toggle line in a column lane', LANE('+++ More\n\tone  \n\ttwo\n\t+++'), 'Paragraph', (l) => LANE(`+++ More\n\tone  \n\t${l}\n\t+++`)]
];
const LATER: [string, string][] = [
	['---', '\\---'],
	['===', '\\==='],
	['-', '\\-'],
	['# H', '\\# H'],
	['> q', '\\> q'],
	['- l', '\\- l'],
	['1. n', '1\\. n'],
	['```', '\\```'],
	['~~~', '\\~~~'],
	['<!--', '\\<!--'],
	['plain', 'plain']
];
for (const [name, note, label, saved] of BROKEN) {
	for (const [typed, written] of LATER) add([name, note, label, 0], `${typed} typed as its later line`, ['Backspace', 'Backspace', 'Backspace', typed], saved(written));
}
// An HTML block's opener typed at a row's start, that the editor draws as the row's text (a tag not
// matched, or not allowed, or no tag at all): another reader would read HTML there, hiding the text
// or the rest of the note. A paragraph's opener that the editor reads as an HTML block makes it.
// [typed, as a row of an item or container writes it, as a paragraph writes it]
const HTML_OPENERS: [string, string, string][] = [
	['<div> x', '\\<div> x', '<div> x'],
	['</p> x', '\\</p> x', '</p> x'],
	['<script> x', '\\<script> x', '<script> x'],
	['<center> x', '\\<center> x', '\\<center> x'],
	['<textarea> x', '\\<textarea> x', '\\<textarea> x'],
	['<span>', '\\<span>', '\\<span>'],
	['<?php x', '\\<?php x', '\\<?php x'],
	['<!DOCTYPE html>', '\\<!DOCTYPE html>', '\\<!DOCTYPE html>'],
	['<![CDATA[ x', '\\<![CDATA[ x', '\\<![CDATA[ x']
];
for (const [place, saved] of [...ROWS, LISTS[0], LISTS[3]]) {
	for (const [typed, written] of HTML_OPENERS) add(place, `${typed}, then Enter and more words`, ['Enter', typed, 'Enter', 'after'], saved([written, 'after']));
}
// (An HTML block's own extent, and an unmatched tag inline, are read otherwise by another reader.)
for (const [place, saved] of PARAGRAPHS) {
	for (const [typed, , written] of HTML_OPENERS.filter(([t]) => !/^<\/?(?:p|script)\b/.test(t))) add(place, `${typed}, then Enter and more words`, ['Enter', typed, 'Enter', 'after'], saved([written, 'after']));
}
for (const [name, note, label, saved] of BROKEN) {
	for (const [typed, written] of HTML_OPENERS.slice(0, 5)) {
		add([name, note, label, 0], `${typed} typed as its later line`, ['Backspace', 'Backspace', 'Backspace', typed], saved(written));
	}
}
// A row's later line inside a mark over the line break, an opener typed at its start: the mark is
// written line by line (the editor reads none over a break), so no line starts inside it.
const MARKED: [name: string, note: string, label: string, saved: (line: string) => string][] = [
	['a paragraph', '~~one  \ntwo~~', 'Paragraph', (l) => `~~one~~  \n~~${l}two~~`],
	['a quote row', '> ~~one  \n> two~~', 'Blockquote', (l) => `> ~~one~~  \n> ~~${l}two~~`],
	['a callout line', '> [!note] Tip\n> ~~one  \n> two~~', 'Paragraph', (l) => `> [!note] Tip\n> ~~one~~  \n> ~~${l}two~~`],
	['a toggle line', '+++ More\n~~one  \ntwo~~\n+++', 'Paragraph', (l) => `+++ More\n~~one~~  \n~~${l}two~~\n+++`],
	['a column lane line', LANE('~~one  \n\ttwo~~'), 'Paragraph', (l) => LANE(`~~one~~  \n\t~~${l}two~~`)],
	['a toggle line in a column lane', LANE('+++ More\n\t~~one  \n\ttwo~~\n\t+++'), 'Paragraph', (l) => LANE(`+++ More\n\t~~one~~  \n\t~~${l}two~~\n\t+++`)]
];
const IN_MARK = ['# ', '- ', '> ', '1. ', '```'];
for (const [name, note, label, saved] of MARKED) {
	for (const typed of IN_MARK) add([name, note, label, 0], `${typed.trim()} typed at its later line's start, in a strikethrough`, [typed], saved(typed), 6);
}
// Code over the break, and bold put over it by the keys: each is written line by line too.
add(['a paragraph', '`one  \ntwo`', 'Paragraph', 0], '# typed at its later line\'s start, in code', ['# '], '`one`  \n`# two`', 6);
add(['a quote row', '> `one  \n> two`', 'Blockquote', 0], '- typed at its later line\'s start, in code', ['- '], '> `one`  \n> `- two`', 6);
add(['a paragraph', 'one  \ntwo', 'Paragraph', 0], '# typed at its later line\'s start, then all made bold', ['# ', 'select:0-11', 'Ctrl+b'], '**one**  \n**# two**', 6);
add(['a quote row', '> one  \n> two', 'Blockquote', 0], '> typed at its later line\'s start, then all made bold', ['> ', 'select:0-11', 'Ctrl+b'], '> **one**  \n> **> two**', 6);
// Delimiters typed around nothing (or only blanks) stay the characters typed: between spaces they
// open and close nothing, for the editor's reader as for another one.
const EMPTY_MARKS: [string, string][] = [
	['x ==== y', 'x ==== y'],
	['x ~~~~ y', 'x ~~~~ y'],
	['x ======== y', 'x ======== y'],
	['x == ~~~~ == y', 'x == ~~~~ == y'],
	['x == == y', 'x == == y'],
	['x ~~ ~~ y', 'x ~~ ~~ y'],
	['x [](u) y', 'x &#91;](u) y'],
	['x **** y', 'x **** y'],
	['x ____ y', 'x ____ y'],
	['x `` y', 'x `` y'],
	['x~~~~y', 'x~~~~y'],
	['x====y', 'x====y']
];
for (const [place, saved] of [PARAGRAPHS[0], ROWS[1]]) {
	for (const [typed, written] of EMPTY_MARKS) add(place, `${typed} typed as a new line's words`, ['Enter', typed], saved([written]));
}
// Saved so (or by another program, or escaped as before), then more typed in the row: it keeps its characters.
const EMPTY_MARKS_SAVED = [...EMPTY_MARKS.slice(0, 7).map(([, written]) => written), 'x [](u) y', 'x \\==== y', 'x \\~~~~ y', 'x \\=\\=\\=\\=\\==== y', 'x \\~~ ~~ y', 'x~~~~y', 'x====y'];
for (const written of EMPTY_MARKS_SAVED) add(['a paragraph', written, 'Paragraph', 0], `${written} with more words typed after it`, [' z'], `${written} z`);
// In a column lane's line the menu opens: the command makes its block, the next words go after it.
const LANE_LINE: Place = ['a column lane line', LANE('left'), 'Paragraph', 0];
const FROM_MENU: [string, string][] = [
	['/divider', LANE('left', '---', 'after')],
	['/code', LANE('left', '```\n\tafter\n\t```')],
	['/blockquote', LANE('left', '> after')],
	['/table', LANE('left', '| after |  |\n\t| :--- | :--- |')],
	['/html', LANE('left', '<div>after\n\t</div>')]
];
for (const [q, saved] of FROM_MENU) add(LANE_LINE, `${q} from the menu, then more words`, ['Enter', q, 'Enter', 'after'], saved);
// "/callout" and "/toggle" put the caret in the new title: the title is typed key by key, Enter opens the first line.
const TITLED: [Place, string, string][] = [
	[['a paragraph', 'one', 'Paragraph', 0], '/callout', 'one\n\n> [!note] My tip\n> body'],
	[['a paragraph', 'one', 'Paragraph', 0], '/toggle', 'one\n\n+++ My tip\nbody\n+++'],
	[LANE_LINE, '/callout', LANE('left', '> [!note] My tip\n\t> body')],
	[LANE_LINE, '/toggle', LANE('left', '+++ My tip\n\tbody\n\t+++')]
];
for (const [place, q, saved] of TITLED) add(place, `${q} from the menu, a title typed, then Enter and words`, ['Enter', q, 'Enter', 'My tip', 'Enter', 'body'], saved);

it.each(cells)('%s: %s', async (_place, _action, note, [label, index, caret], steps, saved) => {
	const changes: string[] = [];
	const { container } = render(EditorWithMenus, { value: `${note}\n`, onchange: (s: string) => changes.push(s) });
	const rows = await waitFor(() => {
		const found = container.querySelectorAll<HTMLElement>(`[role="textbox"][aria-label="${label}"]`);
		expect(found.length).toBeGreaterThan(index);
		return found;
	});
	const at = rows[index];
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, caret === 'end' ? plainTextOf(at).length : caret);
	await runSteps(steps);
	(document.activeElement as HTMLElement | null)?.blur();
	await waitFor(() => expect(changes.at(-1) ?? `${note}\n`).toBe(`${saved}\n`));
	cleanup();
	// A task's box is its checkbox, drawn without text.
	const theirs = html(reader.render(dialectAsCommonMark(`${saved}\n`))).replace(/<li>\[[ xX/>]\] ?/g, '<li>');
	expect(theirs).toBe(drawn(`${saved}\n`));
});
