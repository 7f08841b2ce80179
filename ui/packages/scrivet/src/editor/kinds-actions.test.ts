// Every kind of block the editor makes under every editing key, typed key by key with frames between:
// the saved note byte for byte and the row the caret ends in. What a kind's rules leave open goes as a
// Markdown editor goes: the caret goes on, and nothing typed is lost.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import { EditorSelection } from '@codemirror/state';
import ScrivetEditor from './ScrivetEditor.svelte';
import FakeFileEmbed from '../test-support/FakeFileEmbed.svelte';
import { focusedCode, runSteps, stubTextMeasuring, type Step } from './typed-keys';
import { plainTextOf, setCaretPlainOffset } from './plain-offsets';
import { LANE } from '../test-support/editor-rows';

afterEach(cleanup);

beforeAll(stubTextMeasuring);


/** Where the caret starts: a row's aria label, which of those rows (negative from the end), the plain offset. */
type At = [label: string, index: number, caret: number | 'end'];

/** The last `saved` is what the note holds after the steps; `taken`, what the last cut or copy put on the clipboard. */
type Cell = [kind: string, action: string, start: string, at: At, steps: Step[], saved: string, caretRow: string, taken?: string];

const P = (i = 0, c: number | 'end' = 'end'): At => ['Paragraph', i, c];
const CODE = (c: number | 'end' = 'end'): At => ['Code block content', 0, c];
const BM = '<bookmark url="https://a.example/" />';
const TB = '| a | b |\n| --- | --- |\n| 1 | 2 |';
const FM = '---\ntitle: x\n---';
// A code block after a line, in a callout and in a column lane.
const IN_CALLOUT = (code: string, before = 'one', after = 'two') => `> [!note] Tip\n> ${before}\n>\n> \`\`\`\n> ${code}\n> \`\`\`\n>\n> ${after}`;
const IN_LANE = (code: string, before = 'one', after = 'two') => LANE(before, `\`\`\`\n\t${code}\n\t\`\`\``, after);

const cells: Cell[] = [
	// paragraph
	['paragraph', 'Delete at the end joins the next', 'one\n\ntwo', P(0), ['Delete', '!'], 'one !two', 'Paragraph'],
	['paragraph', 'Delete at the end of the last does nothing', 'one', P(0), ['Delete', '!'], 'one!', 'Paragraph'],
	['paragraph', 'Tab keeps the text', 'one\n\ntwo', P(1), ['Tab', '!'], 'one\n\ntwo!', 'Paragraph'],
	['paragraph', 'undo and redo of typing', 'one', P(0), [' two', 'Ctrl+z', 'Ctrl+y', '!'], 'one two!', 'Paragraph'],
	// heading
	['heading', 'Backspace at the start joins the paragraph above, read again as two', 'one\n\n# Two', ['Heading', 0, 0], ['Backspace', '!'], 'one!\n# Two', 'Paragraph'],
	['heading', 'Delete at the end takes the paragraph below', '# One\n\ntwo', ['Heading', 0, 'end'], ['Delete', '!'], '# One !two', 'Heading'],
	['heading', 'Tab keeps the text', '# One', ['Heading', 0, 'end'], ['Tab', '!'], '# One!', 'Heading'],
	['heading', 'a paste of one line', '# Title', ['Heading', 0, 2], ['paste:XY', '!'], '# TiXY!tle', 'Heading'],
	['heading', 'a paste of lines drops the line breaks', '# Title', ['Heading', 0, 'end'], ['paste:one\ntwo', '!'], '# Titleonetwo!', 'Heading'],
	['heading', 'undo and redo of typing', '# Title', ['Heading', 0, 'end'], [' two', 'Ctrl+z', 'Ctrl+y', '!'], '# Title two!', 'Heading'],
	// list and task items
	['list item', 'Backspace at the start joins the item above', '- one\n- two', ['List item', 1, 0], ['Backspace', '!'], '- one!two', 'List item'],
	['list item', 'Delete at the end takes the item below', '- one\n- two', ['List item', 0, 'end'], ['Delete', '!'], '- one!two', 'List item'],
	['list item', 'Shift+Tab takes it out a level', '- one\n    - two', ['List item', 1, 'end'], ['Shift+Tab', '!'], '- one\n- two!', 'List item'],
	['list item', 'a selection across items, then typing', '- one\n- two\n- three', ['List item', 0, 'end'], ['Shift+ArrowDown', 'X'], '- oneX\n- three', 'List item'],
	['task item', 'Backspace at the start of an empty task ends the list', '- [ ] one\n- [ ] ', ['List item', 1, 0], ['Backspace', 'x'], '- [ ] one\n\nx', 'Paragraph'],
	['task item', 'Tab nests it', '- [ ] one\n- [ ] two', ['List item', 1, 'end'], ['Tab', '!'], '- [ ] one\n    - [ ] two!', 'List item'],
	// quote
	['quote', 'Enter in the middle', '> onetwo', ['Blockquote', 0, 3], ['Enter', 'x'], '> one\n>\n> xtwo', 'Blockquote'],
	['quote', 'Delete at the end of a row takes the row below', '> one\n>\n> two', ['Blockquote', 0, 'end'], ['Delete', '!'], '> one !two', 'Blockquote'],
	['quote', 'Tab keeps the text', '> one', ['Blockquote', 0, 'end'], ['Tab', '!'], '> one!', 'Blockquote'],
	['quote', 'a fence typed in its body opens a code block in it: code, a closing line, then a line after', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '```', 'Enter', 'code one', 'Enter', 'two', 'Enter', '```', 'Enter', 'after'], '> quoted\n>\n> ```\n> code one\n> two\n> ```\n>\n> after', 'Blockquote'],
	['quote', 'a fence typed as its first line stays text, and the lines after it are kept', 'one', P(0), ['Enter', '> ```', 'Enter', 'code one', 'Enter', 'more'], 'one\n\n> \\```\n>\n> code one\n>\n> more', 'Blockquote'],
	// Two lines read as one run of lines, then a new line written apart from them: the caret is in the new line.
	...(
		[
			['', (q: string) => q],
			[' in a callout', (q: string) => `> [!note] T\n${q.replace(/^/gm, '> ')}`],
			[' in a toggle', (q: string) => `+++ T\n${q}\n+++`],
			[' in a column lane', (q: string) => LANE(q.replace(/\n/g, '\n\t'))]
		] as [string, (q: string) => string][]
	).flatMap(([where, put]): Cell[] => [
		['quote', `Enter at the end of the second of two lines in its body${where}`, put('> quoted\n>\n> one\n> two'), ['Blockquote', -1, 'end'], ['Enter', 'more'], put('> quoted\n>\n> one\n> two\n>\n> more'), 'Blockquote'],
		['quote', `Enter in the middle of the second of two lines in its body${where}`, put('> quoted\n>\n> one\n> two'), ['Blockquote', -1, 1], ['Enter', 'x'], put('> quoted\n>\n> one\n> t\n>\n> xwo'), 'Blockquote']
	]),
	['quote', 'Enter after a fence line that never closes keeps the lines', '> quoted\n>\n> ```\n> code one', ['Blockquote', -1, 'end'], ['Enter', 'more'], '> quoted\n>\n> \\```\n> code one\n>\n> more', 'Blockquote'],
	// a paste of lines into a quote row: a row a line, the caret at the end of the last, then Enter and typing
	['quote', 'a paste of lines into its empty row, then Enter and typing', 'Meeting', P(0), ['Enter', '> quoted line', 'Enter', 'paste:first pasted\nsecond pasted', 'Enter', 'tail'], 'Meeting\n\n> quoted line\n>\n> first pasted\n>\n> second pasted\n>\n> tail', 'Blockquote'],
	['quote', 'a paste of lines into its first row, then a cut of a line typed after', '> one', ['Blockquote', 0, 'end'], ['paste:two\nthree', 'Enter', 'cut me', 'select:0-6', 'cut', 'x'], '> onetwo\n>\n> three\n>\n> x', 'Blockquote', 'cut me'],
	['quote', 'a paste of lines into a later row, then Enter and typing', '> one\n>\n> two', ['Blockquote', -1, 'end'], ['paste:a\nb', 'Enter', 'c'], '> one\n>\n> twoa\n>\n> b\n>\n> c', 'Blockquote'],
	['quote', 'a paste of lines into a nested quote row, then Enter and typing', '> one\n>\n> > inner', ['Blockquote', -1, 'end'], ['paste:a\nb', 'Enter', 'c'], '> one\n>\n> > innera\n> >\n> > b\n> >\n> > c', 'Blockquote'],
	// callout
	['callout', 'Enter at the end of the title opens its first line', '> [!note] Tip\n> body', ['Callout title', 0, 'end'], ['Enter', 'x'], '> [!note] Tip\n> x\n>\n> body', 'Paragraph'],
	['callout', 'Enter in the middle of a line', '> [!note] Tip\n> onetwo', P(0, 3), ['Enter', 'x'], '> [!note] Tip\n> one\n>\n> xtwo', 'Paragraph'],
	['callout', 'Delete at the end of a line takes the next', '> [!note] Tip\n> one\n>\n> two', P(0), ['Delete', '!'], '> [!note] Tip\n> one !two', 'Paragraph'],
	['callout', 'Backspace in the empty title keeps the lines', '> [!note]\n> body', ['Callout title', 0, 0], ['Backspace', '!'], '!body', 'Paragraph'],
	['callout', 'a paste of lines into a line', '> [!note] Tip\n> one', P(0), ['paste:two\nthree', '!'], '> [!note] Tip\n> onetwo\n>\n> three!', 'Paragraph'],
	['callout', 'a cut in a line', '> [!note] Tip\n> one two', P(0, 3), ['select:3-7', 'cut', '!'], '> [!note] Tip\n> one!', 'Paragraph'],
	['callout', 'a selection across its lines, then a cut', '> [!note] Tip\n> one\n>\n> two\n>\n> three', P(0), ['Shift+ArrowDown', 'cut'], '> [!note] Tip\n> one\n>\n> three', 'Paragraph', '\n\ntwo'],
	['callout', 'Tab keeps the text', '> [!note] Tip\n> one', P(0), ['Tab', '!'], '> [!note] Tip\n> one!', 'Paragraph'],
	['callout', 'a fence typed in a line opens a code block in it, with its language', '> [!note] Tip\n> body', P(0), ['Enter', '```js', 'Enter', 'code one', 'Enter', '```', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> ```js\n> code one\n> ```\n>\n> after', 'Paragraph'],
	['callout', 'Backspace at the start of the paragraph after it', '> [!note] Tip\n> one\n\ntwo', P(1, 0), ['Backspace', '!'], '> [!note] Tip\n> one!\n\ntwo', 'Paragraph'],
	['callout', 'Delete at the end of the line before it goes into its title', 'one\n\n> [!note] Tip\n> body', P(0), ['Delete'], 'one\n\n> [!note] Tip\n> body', 'Callout title'],
	['callout', 'a selection from the line above into its body, then Delete', 'one\n\n> [!note] Tip\n> body', P(0), ['Shift+ArrowDown', 'Shift+ArrowDown', 'Delete'], 'one\n\n> [!note] Tip\n> y', 'Paragraph'],
	['callout', 'a selection from the line above into its body, then typing', 'one\n\n> [!note] Tip\n> body', P(0), ['Shift+ArrowDown', 'Shift+ArrowDown', 'X'], 'oneX\n\n> [!note] Tip\n> y', 'Paragraph'],
	['callout', 'a selection from the line above into its body, then a cut', 'one\n\n> [!note] Tip\n> body', P(0), ['Shift+ArrowDown', 'Shift+ArrowDown', 'cut'], 'one\n\n> [!note] Tip\n> y', 'Paragraph', '\n\nbod'],
	// toggle
	['toggle', 'Enter in the middle of a line', '+++ More\nonetwo\n+++', P(0, 3), ['Enter', 'x'], '+++ More\none\n\nxtwo\n+++', 'Paragraph'],
	['toggle', 'Backspace at the start of a line joins it', '+++ More\none\n\ntwo\n+++', P(1, 0), ['Backspace', '!'], '+++ More\none !two\n+++', 'Paragraph'],
	['toggle', 'Delete at the end of a line takes the next', '+++ More\none\n\ntwo\n+++', P(0), ['Delete', '!'], '+++ More\none !two\n+++', 'Paragraph'],
	['toggle', 'a paste of lines into a line', '+++ More\none\n+++', P(0), ['paste:two\nthree', '!'], '+++ More\nonetwo\n\nthree!\n+++', 'Paragraph'],
	['toggle', 'a fence typed in its body opens a code block in it: code, a closing line, then a line after', '+++ More\nbody\n+++', P(0), ['Enter', '```', 'Enter', 'code one', 'Enter', '```', 'Enter', 'after'], '+++ More\nbody\n\n```\ncode one\n```\n\nafter\n+++', 'Paragraph'],
	['toggle', 'typing and Enter in its code block', '+++ More\none\n\n```\ncode\n```\n+++', CODE(), [' x', 'Enter', 'y'], '+++ More\none\n\n```\ncode x\ny\n```\n+++', 'Code block content'],
	['toggle', 'a selection from the line above into its body, then typing', 'one\n\n+++ More\nbody\n+++', P(0), ['Shift+ArrowDown', 'Shift+ArrowDown', 'X'], 'oneX\n\n+++ More\ny\n+++', 'Paragraph'],
	['toggle', 'a selection from its body to the line after it, then Delete', '+++ More\nbody\n+++\n\ntwo', P(0), ['Shift+ArrowDown', 'Delete'], '+++ More\nbody\n+++\n\n', 'Paragraph'],
	['toggle', 'Delete at the end of the line before it goes into its title', 'one\n\n+++ More\nbody\n+++', P(0), ['Delete'], 'one\n\n+++ More\nbody\n+++', 'Toggle title'],
	// divider
	['divider', 'Backspace at the start of the line after it removes it', 'one\n\n---\n\ntwo', P(1, 0), ['Backspace', '!'], 'one\n\n!two', 'Paragraph'],
	['divider', 'Delete at the end of the line before it removes it', 'one\n\n---\n\ntwo', P(0), ['Delete', '!'], 'one!\n\ntwo', 'Paragraph'],
	['divider', 'a selection across it, then Delete', 'one\n\n---\n\ntwo', P(0), ['Shift+ArrowDown', 'Delete'], 'one', 'Paragraph'],
	['divider', 'undo of its removal', 'one\n\n---\n\ntwo', P(1, 0), ['Backspace', 'Ctrl+z'], 'one\n\n---\n\ntwo', 'Paragraph'],
	// code fence
	['code fence', 'Enter at the end of the code', '```\none\n```', CODE(), ['Enter', 'two'], '```\none\ntwo\n```', 'Code block content'],
	['code fence', 'Enter in the middle', '```\nonetwo\n```', CODE(3), ['Enter', 'x'], '```\none\nxtwo\n```', 'Code block content'],
	['code fence', 'Backspace at the start keeps the code', '```\none\n```', CODE(0), ['Backspace', '!'], '```\n!one\n```', 'Code block content'],
	['code fence', 'Backspace inside deletes a character', '```\none\n```', CODE(), ['Backspace', '!'], '```\non!\n```', 'Code block content'],
	['code fence', 'Delete at the end keeps the code', '```\none\n```\n\nafter', CODE(), ['Delete', '!'], '```\none!\n```\n\nafter', 'Code block content'],
	['code fence', 'Tab indents', '```\none\n```', CODE(0), ['Tab'], '```\n  one\n```', 'Code block content'],
	['code fence', 'a cut', '```\none two\n```', CODE(0), ['select:3-7', 'cut', '!'], '```\none!\n```', 'Code block content'],
	['code fence', 'a paste of one line', '```\nab\n```', CODE(1), ['paste:XY'], '```\naXYb\n```', 'Code block content'],
	['code fence', 'a paste of lines keeps them as code', '```\nab\n```', CODE(1), ['paste:x\n\n# y\n- z'], '```\nax\n\n# y\n- zb\n```', 'Code block content'],
	['code fence', 'undo and redo', '```\none\n```', CODE(), [' two', 'Ctrl+z', 'Ctrl+y', '!'], '```\none two!\n```', 'Code block content'],
	['code fence', 'one undo takes back the Enter after a typed closing line, and keeps the code', 'Notes', P(0), ['Enter', '```', 'Enter', 'code', 'Enter', '```', 'Enter', 'Ctrl+z'], 'Notes\n\n````\ncode\n```\n````', 'Code block content'],
	['code fence', 'in a toggle: one undo takes back the Enter after a typed closing line', '+++ More\nbody\n+++', P(0), ['Enter', '```', 'Enter', 'code', 'Enter', '```', 'Enter', 'Ctrl+z'], '+++ More\nbody\n\n````\ncode\n```\n````\n+++', 'Code block content'],
	['code fence', 'Backspace at the start of the line after it', '```\none\n```\n\ntwo', P(0, 0), ['Backspace', '!'], '```\none!\n```\n\ntwo', 'Code block content'],
	['code fence', 'Delete at the end of the line before it goes into the code', 'one\n\n```\ncode\n```', P(0), ['Delete', '!'], 'one\n\n```\n!code\n```', 'Code block content'],
	['code fence', 'ArrowDown from the line before it takes the column into the first line', 'abcdef\n\n```\nab\ncdefgh\n```', P(0), ['ArrowDown', '!'], 'abcdef\n\n```\nab!\ncdefgh\n```', 'Code block content'],
	['code fence', 'ArrowUp from the line after it lands on the last line', '```\nabcdef\ncd\n```\n\nxy', P(0, 0), ['ArrowUp', '!'], '```\nabcdef\n!cd\n```\n\nxy', 'Code block content'],
	['code fence', 'Shift+ArrowDown into it, then Delete', 'one\n\n```\ncode\n```\n\ntwo', P(0), ['Shift+ArrowDown', 'Delete'], 'one\n\n```\ne\n```\n\ntwo', 'Paragraph'],
	['code fence', 'Shift+ArrowDown into it, then typing', 'one\n\n```\ncode\n```\n\ntwo', P(0), ['Shift+ArrowDown', 'X'], 'oneX\n\n```\ne\n```\n\ntwo', 'Paragraph'],
	['code fence', 'Shift+ArrowDown into it, then a cut', 'one\n\n```\ncode\n```\n\ntwo', P(0), ['Shift+ArrowDown', 'cut'], 'one\n\n```\ne\n```\n\ntwo', 'Paragraph', '\n\ncod'],
	['code fence', 'Shift+ArrowDown into it, then a copy', 'one\n\n```\ncode\n```\n\ntwo', P(0), ['Shift+ArrowDown', 'copy'], 'one\n\n```\ncode\n```\n\ntwo', 'Code block content', '\n\ncod'],
	['code fence', 'Shift+ArrowDown out of it, then a copy and a cut', '```\ncode\n```\n\ntwo', CODE(2), ['Shift+ArrowDown', 'copy', 'cut'], '```\nco\n```\n\no', 'Code block content', 'de\n\ntw'],
	['code fence', 'in a callout: Shift+ArrowDown into it, then Delete', IN_CALLOUT('code'), P(0), ['Shift+ArrowDown', 'Delete'], IN_CALLOUT('e'), 'Paragraph'],
	['code fence', 'in a callout: Shift+ArrowDown into it, then typing', IN_CALLOUT('code'), P(0), ['Shift+ArrowDown', 'X'], IN_CALLOUT('e', 'oneX'), 'Paragraph'],
	['code fence', 'in a callout: Shift+ArrowDown into it, then a cut', IN_CALLOUT('code'), P(0), ['Shift+ArrowDown', 'cut'], IN_CALLOUT('e'), 'Paragraph', '\n\ncod'],
	['code fence', 'in a callout: Shift+ArrowDown into it, then a copy', IN_CALLOUT('code'), P(0), ['Shift+ArrowDown', 'copy'], IN_CALLOUT('code'), 'Code block content', '\n\ncod'],
	['code fence', 'in a callout: Shift+ArrowDown out of it, then a cut', IN_CALLOUT('code'), CODE(2), ['Shift+ArrowDown', 'cut'], IN_CALLOUT('co', 'one', 'o'), 'Code block content', 'de\n\ntw'],
	['code fence', 'in a column lane: Shift+ArrowDown into it, then Delete', IN_LANE('code'), P(0), ['Shift+ArrowDown', 'Delete'], IN_LANE('e'), 'Paragraph'],
	['code fence', 'in a column lane: Shift+ArrowDown into it, then typing', IN_LANE('code'), P(0), ['Shift+ArrowDown', 'X'], IN_LANE('e', 'oneX'), 'Paragraph'],
	['code fence', 'in a column lane: Shift+ArrowDown into it, then a cut', IN_LANE('code'), P(0), ['Shift+ArrowDown', 'cut'], IN_LANE('e'), 'Paragraph', '\n\ncod'],
	['code fence', 'in a column lane: Shift+ArrowDown into it, then a copy', IN_LANE('code'), P(0), ['Shift+ArrowDown', 'copy'], IN_LANE('code'), 'Code block content', '\n\ncod'],
	['code fence', 'in a column lane: Shift+ArrowDown out of it, then a cut', IN_LANE('code'), CODE(2), ['Shift+ArrowDown', 'cut'], IN_LANE('co', 'one', 'o'), 'Code block content', 'de\n\ntw'],
	['code fence', 'in a callout: Shift+ArrowDown into it from the line before the callout, then Delete', 'one\n\n> [!note] Tip\n> ```\n> code\n> ```', P(0), ['Shift+ArrowDown', 'Delete'], 'one\n\n> [!note] Tip\n> ```\n> e\n> ```', 'Paragraph'],
	['code fence', 'in a column lane: Shift+ArrowDown out of it into the next lane, then a cut', LANE('one', '```\n\tcode\n\t```'), CODE(2), ['Shift+ArrowDown', 'cut'], LANE('one', '```\n\tco\n\t```').replace('right', 'ght'), 'Code block content', 'de\nri'],
	['code fence', 'in a quote: Shift+ArrowDown from its row into it, then a cut', '> one\n>\n> ```\n> code\n> ```', ['Blockquote', 0, 'end'], ['Shift+ArrowDown', 'cut'], '> one\n>\n> ```\n> e\n> ```', 'Blockquote', '\n\ncod'],
	['code fence', 'Shift+ArrowDown twice across it, then Delete', 'one\n\n```\ncode\n```\n\ntwo', P(0), ['Shift+ArrowDown', 'Shift+ArrowDown', 'Delete'], 'one', 'Paragraph'],
	['code fence', 'Shift+ArrowUp into it from below, then Delete', '```\ncode\n```\n\ntwo', P(0, 0), ['Shift+ArrowUp', 'Delete'], '```\n\n```\n\ntwo', 'Code block content'],
	['code fence', 'Shift+ArrowDown out of it, then Delete', '```\ncode\n```\n\ntwo', CODE(2), ['Shift+ArrowDown', 'Delete'], '```\nco\n```\n\no', 'Code block content'],
	// HTML block
	['HTML block', 'Backspace at the start of the line after it goes into its source', '<div>\n</div>\n\ntwo', P(0, 0), ['Backspace', '!'], '<div>\n</div>!\n\ntwo', 'HTML block source'],
	['HTML block', 'Delete at the end of the line before it goes into its source', 'one\n\n<div>\n</div>', P(0), ['Delete', '!'], 'one\n\n!<div>\n</div>', 'HTML block source'],
	['HTML block', 'ArrowDown from the line before it enters its source', 'one\n\n<div>\n</div>', P(0), ['ArrowDown', '!'], 'one\n\n<di!v>\n</div>', 'HTML block source'],
	['HTML block', 'ArrowUp from the line after it enters its last line', '<div>\n</div>\n\ntwo', P(0, 0), ['ArrowUp', '!'], '<div>\n!</div>\n\ntwo', 'HTML block source'],
	['HTML block', 'ArrowDown into it, typing, and ArrowDown out of its one line', 'hello\n\n<div>x</div>\n\ntwo', P(0), ['ArrowDown', 'y', 'ArrowDown', '!'], 'hello\n\n<div>yx</div>\n\ntwo!', 'Paragraph'],
	['HTML block', 'in a column lane: ArrowDown into it, Shift+ArrowDown out of it, then a cut', LANE('a', '<div>x</div>', 'two'), P(0), ['ArrowDown', 'Shift+ArrowDown', 'cut'], LANE('a', '<', 'wo'), 'Paragraph', 'div>x</div>\n\nt'],
	// table
	['table', 'Enter in a cell goes to the cell below', '| a | b |\n| --- | --- |\n| 1 | 2 |', ['Table header column 1', 0, 'end'], ['x', 'Enter'], '| ax | b |\n| --- | --- |\n| 1 | 2 |', 'Table cell row 1 column 1'],
	['table', 'Tab goes to the next cell', '| a | b |\n| --- | --- |\n| 1 | 2 |', ['Table header column 1', 0, 'end'], ['x', 'Tab'], '| ax | b |\n| --- | --- |\n| 1 | 2 |', 'Table header column 2'],
	['table', 'Backspace at a cell start keeps the table', '| a | b |\n| --- | --- |\n| 1 | 2 |', ['Table header column 2', 0, 0], ['Backspace', '!'], '| a | !b |\n| --- | --- |\n| 1 | 2 |', 'Table header column 2'],
	['table', 'a paste of lines into a cell drops the line breaks', '| a | b |\n| --- | --- |\n| 1 | 2 |', ['Table header column 1', 0, 'end'], ['paste:x\ny', '!'], '| axy! | b |\n| --- | --- |\n| 1 | 2 |', 'Table header column 1'],
	['table', 'a cut in a cell', '| abc | b |\n| --- | --- |\n| 1 | 2 |', ['Table header column 1', 0, 0], ['select:1-3', 'cut', '!'], '| a! | b |\n| --- | --- |\n| 1 | 2 |', 'Table header column 1'],
	['table', 'Backspace at the start of the line after it', '| a | b |\n| --- | --- |\n| 1 | 2 |\n\ntwo', P(0, 0), ['Backspace', '!'], '| a | b |\n| --- | --- |\n| 1 | 2! |\n\ntwo', 'Table cell row 1 column 2'],
	['table', 'Delete at the end of the line before it goes into the first cell', 'one\n\n' + '| a | b |\n| --- | --- |\n| 1 | 2 |', P(0), ['Delete', '!'], 'one\n\n| !a | b |\n| --- | --- |\n| 1 | 2 |', 'Table header column 1'],
	// table of contents
	['table of contents', 'Backspace at the start of the line after it removes it', 'one\n\n::toc\n\ntwo', P(1, 0), ['Backspace', '!'], 'one\n\n!two', 'Paragraph'],
	['table of contents', 'Delete at the end of the line before it removes it', 'one\n\n::toc\n\ntwo', P(0), ['Delete', '!'], 'one!\n\ntwo', 'Paragraph'],
	// front matter
	['front matter', 'Backspace at the start of the first line keeps it', '---\ntitle: x\n---\n\none', P(0, 0), ['Backspace', '!'], '---\ntitle: x\n---\n\n!one', 'Paragraph'],
	['front matter', 'a selection from the first line down', '---\ntitle: x\n---\n\none\n\ntwo', P(0), ['Shift+ArrowDown', 'Delete'], '---\ntitle: x\n---\n\none', 'Paragraph'],
	// bookmark
	['bookmark', 'Backspace at the start of the line after it removes it', `one\n\n${BM}\n\ntwo`, P(1, 0), ['Backspace', '!'], 'one\n\n!two', 'Paragraph'],
	['bookmark', 'Delete at the end of the line before it removes it', `one\n\n${BM}\n\ntwo`, P(0), ['Delete', '!'], 'one!\n\ntwo', 'Paragraph'],
	['bookmark', 'Enter at the end of the line before it', `one\n\n${BM}`, P(0), ['Enter', 'x'], `one\n\nx\n\n${BM}`, 'Paragraph'],
	['bookmark', 'a selection across it, then a cut', `one\n\n${BM}\n\ntwo`, P(0), ['Shift+ArrowDown', 'cut', '!'], 'one!', 'Paragraph'],
	['bookmark', 'undo of its removal', `one\n\n${BM}\n\ntwo`, P(1, 0), ['Backspace', 'Ctrl+z'], `one\n\n${BM}\n\ntwo`, 'Paragraph'],
	// image
	['image', 'Enter after it', '![cat](cat.png)', P(0), ['Enter', 'x'], '![cat](cat.png)\n\nx', 'Paragraph'],
	['image', 'Enter before it', '![cat](cat.png)', P(0, 0), ['Enter', 'x'], 'x\n\n![cat](cat.png)', 'Paragraph'],
	['image', 'text typed after it', '![cat](cat.png)', P(0), [' a cat'], '![cat](cat.png) a cat', 'Paragraph'],
	['image', 'Backspace right after it removes it', 'a ![cat](cat.png)', P(0), ['Backspace', '!'], 'a !', 'Paragraph'],
	['image', 'Backspace at the start of the line after it', '![cat](cat.png)\n\ntwo', P(1, 0), ['Backspace', '!'], '![cat](cat.png) !two', 'Paragraph'],
	['image', 'a paste of lines after it', '![cat](cat.png)', P(0), ['paste:x\ny'], '![cat](cat.png)x\n\ny', 'Paragraph'],
	// columns
	['columns', 'Enter in a lane', '<columns>\n\t<column width="0.5">\n\tleft\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', P(0), ['Enter', 'x'], '<columns>\n\t<column width="0.5">\n\tleft\n\n\tx\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', 'Paragraph'],
	['columns', 'Backspace at the start of a lane line keeps both lines', '<columns>\n\t<column width="0.5">\n\tone\n\n\ttwo\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', P(1, 0), ['Backspace', '!'], '<columns>\n\t<column width="0.5">\n\tone\n\n\t!two\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', 'Paragraph'],
	['columns', 'a paste of lines into a lane', '<columns>\n\t<column width="0.5">\n\tleft\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', P(0), ['paste:x\ny', '!'], '<columns>\n\t<column width="0.5">\n\tleftx\n\n\ty!\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', 'Paragraph'],
	['columns', 'a cut in a lane', '<columns>\n\t<column width="0.5">\n\tleft\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', P(1, 0), ['select:1-5', 'cut', '!'], '<columns>\n\t<column width="0.5">\n\tleft\n\t</column>\n\t<column width="0.5">\n\tr!\n\t</column>\n</columns>', 'Paragraph'],
	['columns', 'a fence typed in a lane opens a code block in it: code, a closing line, then a line after', LANE('left'), P(0), ['Enter', '```', 'Enter', 'code one', 'Enter', '```', 'Enter', 'after'], LANE('left', '```\n\tcode one\n\t```', 'after'), 'Paragraph'],
	['columns', 'Tab keeps the text', '<columns>\n\t<column width="0.5">\n\tleft\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', P(0), ['Tab', '!'], '<columns>\n\t<column width="0.5">\n\tleft!\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>', 'Paragraph'],
	['columns', 'a selection from one lane into the next, then Delete', LANE('one'), P(0), ['Shift+ArrowDown', 'Delete'], '<columns>\n\t<column width="0.5">\n\tone\n\t</column>\n\t<column width="0.5">\n\tht\n\t</column>\n</columns>', 'Paragraph'],
	['columns', 'a selection from one lane into the next, then typing', LANE('one'), P(0), ['Shift+ArrowDown', 'X'], '<columns>\n\t<column width="0.5">\n\toneX\n\t</column>\n\t<column width="0.5">\n\tht\n\t</column>\n</columns>', 'Paragraph'],
	['columns', 'a selection from one lane into the next, then a cut', LANE('one'), P(0), ['Shift+ArrowDown', 'cut'], '<columns>\n\t<column width="0.5">\n\tone\n\t</column>\n\t<column width="0.5">\n\tht\n\t</column>\n</columns>', 'Paragraph', '\nrig'],
	// file embed
	['embed', 'Backspace at the start of the line after it removes it', 'one\n\n![[Other.md]]\n\ntwo', P(1, 0), ['Backspace', '!'], 'one\n\n!two', 'Paragraph'],
	['embed', 'Delete at the end of the line before it removes it', 'one\n\n![[Other.md]]\n\ntwo', P(0), ['Delete', '!'], 'one!\n\ntwo', 'Paragraph'],
	['embed', 'a selection across it, then typing', 'one\n\n![[Other.md]]\n\ntwo', P(0), ['Shift+ArrowDown', 'X'], 'oneX', 'Paragraph'],
	// a row of a container typed into another kind, then Enter and more typing
	['quote', 'typed as a numbered list', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '1. first', 'Enter', 'second', 'Enter', 'Enter', 'after list'], '> quoted\n>\n> 1. first\n> 2. second\n>\n> after list', 'Blockquote'],
	['quote', 'typed as a bullet list', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '- first', 'Enter', 'second', 'Enter', 'Enter', 'after'], '> quoted\n>\n> - first\n> - second\n>\n> after', 'Blockquote'],
	['quote', 'typed as a task list', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '- [ ] first', 'Enter', 'second', 'Enter', 'Enter', 'after'], '> quoted\n>\n> - [ ] first\n> - [ ] second\n>\n> after', 'Blockquote'],
	['quote', 'typed as a heading', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '# Head', 'Enter', 'after'], '> quoted\n>\n> \\# Head\n>\n> after', 'Blockquote'],
	['quote', 'typed as a nested quote', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '> inner', 'Enter', 'after'], '> quoted\n>\n> > inner\n> >\n> > after', 'Blockquote'],
	['quote', 'typed as a rule', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '---', 'Enter', 'after'], '> quoted\n>\n> \\---\n>\n> after', 'Blockquote'],
	['quote', 'typed as a toc line', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '::toc', 'Enter', 'after'], '> quoted\n>\n> ::toc\n>\n> after', 'Blockquote'],
	['quote', 'typed as a toggle opener', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '+++ More', 'Enter', 'after'], '> quoted\n>\n> +++ More\n> after\n> +++', 'Paragraph'],
	['quote', 'Enter on an empty row after a line keeps a row', '> quoted', ['Blockquote', 0, 'end'], ['Enter', 'Enter', 'after'], '> quoted\n>\n>  \n>\n> after', 'Blockquote'],
	['quote', 'Enter on an empty row after an empty row leaves the quote', '> quoted', ['Blockquote', 0, 'end'], ['Enter', 'Enter', 'Enter', 'after'], '> quoted\n\nafter', 'Paragraph'],
	['callout', 'typed as a numbered list', '> [!note] Tip\n> body', P(0), ['Enter', '1. first', 'Enter', 'second', 'Enter', 'Enter', 'after list'], '> [!note] Tip\n> body\n>\n> 1. first\n> 2. second\n>\n> after list', 'Paragraph'],
	['callout', 'typed as a bullet list', '> [!note] Tip\n> body', P(0), ['Enter', '- first', 'Enter', 'second', 'Enter', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> - first\n> - second\n>\n> after', 'Paragraph'],
	['callout', 'typed as a task list', '> [!note] Tip\n> body', P(0), ['Enter', '- [ ] first', 'Enter', 'second', 'Enter', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> - [ ] first\n> - [ ] second\n>\n> after', 'Paragraph'],
	['callout', 'typed as a heading', '> [!note] Tip\n> body', P(0), ['Enter', '# Head', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> \\# Head\n>\n> after', 'Paragraph'],
	['callout', 'typed as a quote', '> [!note] Tip\n> body', P(0), ['Enter', '> inner', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> > inner\n> >\n> > after', 'Blockquote'],
	['callout', 'typed as a rule', '> [!note] Tip\n> body', P(0), ['Enter', '---', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> \\---\n>\n> after', 'Paragraph'],
	['callout', 'typed as a toc line', '> [!note] Tip\n> body', P(0), ['Enter', '::toc', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> ::toc\n>\n> after', 'Paragraph'],
	['callout', 'typed as a toggle opener', '> [!note] Tip\n> body', P(0), ['Enter', '+++ More', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> +++ More\n> after\n> +++', 'Paragraph'],
	['toggle', 'typed as a numbered list', '+++ More\nbody\n+++', P(0), ['Enter', '1. first', 'Enter', 'second', 'Enter', 'Enter', 'after list'], '+++ More\nbody\n\n1. first\n2. second\n\nafter list\n+++', 'Paragraph'],
	['toggle', 'typed as a heading', '+++ More\nbody\n+++', P(0), ['Enter', '# Head', 'Enter', 'after'], '+++ More\nbody\n\n\\# Head\n\nafter\n+++', 'Paragraph'],
	['columns', 'typed as a bullet list', LANE('left'), P(0), ['Enter', '- first', 'Enter', 'second', 'Enter', 'Enter', 'after'], LANE('left', '- first\n\t- second', 'after'), 'Paragraph'],
	// a line changing kind at Enter in a row of a toggle, a lane or a list, and a toggle's closing line
	// typed in a toggle inside another container: the caret goes on below it, nothing typed is lost
	['list item', 'typed as a rule, then Enter and typing: it stays the item\'s text', '- one', ['List item', 0, 'end'], ['Enter', '---', 'Enter', 'after'], '- one\n- \\---\n- after', 'List item'],
	['toggle', 'typed as a quote, then Enter and typing', '+++ More\nbody\n+++', P(0), ['Enter', '> q', 'Enter', 'after'], '+++ More\nbody\n\n> q\n>\n> after\n+++', 'Blockquote'],
	['toggle', 'typed as a callout, then Enter and typing', '+++ More\nbody\n+++', P(0), ['Enter', '> [!note] T', 'Enter', 'after'], '+++ More\nbody\n\n> [!note] T\n> after\n+++', 'Paragraph'],
	['columns', 'typed as a rule, then Enter and typing', LANE('left'), P(0), ['Enter', '---', 'Enter', 'after'], LANE('left', '---', 'after'), 'Paragraph'],
	['columns', 'typed as a toc line, then Enter and typing', LANE('left'), P(0), ['Enter', '::toc', 'Enter', 'after'], LANE('left', '::toc', 'after'), 'Paragraph'],
	['toggle', 'in a callout, closed by a typed closing line', '> [!note] Tip\n> body', P(0), ['Enter', '+++ More', 'Enter', 'x', 'Enter', '+++', 'Enter', 'after'], '> [!note] Tip\n> body\n>\n> +++ More\n> x\n> +++\n>\n> after', 'Paragraph'],
	['toggle', 'in a column lane, closed by a typed closing line', LANE('left'), P(0), ['Enter', '+++ More', 'Enter', 'x', 'Enter', '+++', 'Enter', 'after'], LANE('left', '+++ More\n\tx\n\t+++', 'after'), 'Paragraph'],
	['toggle', 'in a toggle, closed by a typed closing line', '+++ More\nbody\n+++', P(0), ['Enter', '+++ In', 'Enter', 'x', 'Enter', '+++', 'Enter', 'after'], '+++ More\nbody\n\n++++ In\nx\n++++\n\nafter\n+++', 'Paragraph'],
	['toggle', 'in a quote: Enter in its line, then closed by a typed closing line', '> quoted', ['Blockquote', 0, 'end'], ['Enter', '+++ More', 'Enter', 'x', 'Enter', '+++', 'Enter', 'after'], '> quoted\n>\n> +++ More\n> x\n> +++\n>\n> after', 'Blockquote'],
	// a paste of lines into a numbered item counts on, the items after it too; a pasted list line's marker
	// is the item's own; list lines pasted into a container's line stay one list
	['list item', 'in a quote, numbered: a paste of lines, the items after it count on', '> q\n>\n> 1. one\n> 2. two', ['List item', 0, 'end'], ['paste:a\nb'], '> q\n>\n> 1. onea\n> 2. b\n> 3. two', 'List item'],
	['list item', 'in a callout, numbered: a paste of lines, then Enter and typing', '> [!note] T\n> 1. one\n> 2. two', ['List item', 0, 'end'], ['paste:a\nb', 'Enter', 'c'], '> [!note] T\n> 1. onea\n> 2. b\n> 3. c\n> 4. two', 'List item'],
	['list item', 'in a toggle, numbered: a paste of lines', '+++ More\n1. one\n2. two\n+++', ['List item', 0, 'end'], ['paste:a\nb\nc'], '+++ More\n1. onea\n2. b\n3. c\n4. two\n+++', 'List item'],
	['list item', 'a paste of Markdown list lines takes their markers as its own', '- one', ['List item', 0, 'end'], ['paste:\n- a\n* b\n1. c', '!'], '- one\n- a\n- b\n- c!', 'List item'],
	['task item', 'a paste of Markdown task lines keeps their boxes', '- [ ] one', ['List item', 0, 'end'], ['paste:\n- [ ] a\n- [x] b', '!'], '- [ ] one\n- [ ] a\n- [x] b!', 'List item'],
	['quote', 'a paste of Markdown list lines makes one list', '> q', ['Blockquote', 0, 'end'], ['paste:\n- a\n- b', '!'], '> q\n>\n> - a\n> - b!', 'List item'],
	['callout', 'a paste of Markdown list lines and a line makes one list and a line', '> [!note] T\n> body', P(0), ['paste:\n- a\n- b\nafter', '!'], '> [!note] T\n> body\n>\n> - a\n> - b\n>\n> after!', 'Paragraph'],
	// a quote in a column lane keeps its rows apart as a top-level quote does
	['columns', 'a quote in a lane: Enter in the middle of its line', LANE('> onetwo'), ['Blockquote', 0, 3], ['Enter', 'x'], LANE('> one\n\t>\n\t> xtwo'), 'Blockquote'],
	['columns', 'a quote of two rows in a lane: a key in its second row', LANE('> one\n\t>\n\t> two'), ['Blockquote', 1, 'end'], ['!'], LANE('> one\n\t>\n\t> two!'), 'Blockquote'],
	// a container's first line typed as a list line, then Enter: the next item (a quote reads a list only
	// in its body, so the list goes there under the quote's marker line)
	['quote', 'its first line typed as a numbered list', 'one', P(0), ['Enter', '> 1. first', 'Enter', 'second', 'Enter', 'Enter', 'after'], 'one\n\n>\n> 1. first\n> 2. second\n>\n> after', 'Blockquote'],
	['quote', 'its first line typed as a task list', 'one', P(0), ['Enter', '> - [ ] first', 'Enter', 'second'], 'one\n\n>\n> - [ ] first\n> - [ ] second', 'List item'],
	['quote', 'Enter in the middle of its first line read as a bullet item', '> - first', ['Blockquote', 0, 5], ['Enter', 'x'], '>\n> - fir\n> - xst', 'List item'],
	['quote', 'the line right under its first line typed as a list', '> quoted\n> 1. first', ['Blockquote', -1, 'end'], ['Enter', 'second'], '> quoted\n>\n> 1. first\n> 2. second', 'List item'],
	['quote', 'a nested quote\'s first line typed as a list', '> quoted\n>\n> > 1. first', ['Blockquote', -1, 'end'], ['Enter', 'second'], '> quoted\n>\n> >\n> > 1. first\n> > 2. second', 'List item'],
	['quote', 'a list under the marker line goes on', '>\n>\n> 1. first', ['List item', 0, 'end'], ['Enter', 'second'], '>\n> 1. first\n> 2. second', 'List item'],
	['callout', 'a quote in it, its first line a list', '> [!note] Tip\n> > - first', ['Blockquote', 0, 'end'], ['Enter', 'second'], '> [!note] Tip\n> >\n> > - first\n> > - second', 'List item'],
	['callout', 'its first line typed as a list', '> [!note] Tip', ['Callout title', 0, 'end'], ['Enter', '1. first', 'Enter', 'second'], '> [!note] Tip\n> 1. first\n> 2. second', 'List item'],
	['toggle', 'a quote in it, its first line a list', '+++ More\n> - first\n+++', ['Blockquote', 0, 'end'], ['Enter', 'second'], '+++ More\n>\n> - first\n> - second\n+++', 'List item'],
	['toggle', 'its first line typed as a list', '+++ More\nbody\n+++', ['Toggle title', 0, 'end'], ['Enter', '- first', 'Enter', 'second'], '+++ More\n- first\n- second\n\nbody\n+++', 'List item'],
	['columns', 'a quote in a lane, its first line a list', LANE('> - first'), ['Blockquote', 0, 'end'], ['Enter', 'second'], LANE('>\n\t> - first\n\t> - second'), 'List item'],
	['columns', 'a lane\'s first line typed as a list', LANE('left'), P(0, 0), ['select:0-4', '- first', 'Enter', 'second'], LANE('- first\n\t- second'), 'List item'],
	// the cells left open in the last round
	['task item', 'Delete at the end takes the task below', '- [ ] one\n- [ ] two', ['List item', 0, 'end'], ['Delete', '!'], '- [ ] one!two', 'List item'],
	['task item', 'a cut in it', '- [ ] one two', ['List item', 0, 0], ['select:3-7', 'cut', '!'], '- [ ] one!', 'List item', ' two'],
	['task item', 'a selection across tasks, then typing', '- [ ] one\n- [ ] two\n- [ ] three', ['List item', 0, 'end'], ['Shift+ArrowDown', 'X'], '- [ ] oneX\n- [ ] three', 'List item'],
	['task item', 'undo and redo of typing', '- [ ] one', ['List item', 0, 'end'], [' two', 'Ctrl+z', 'Ctrl+y', '!'], '- [ ] one two!', 'List item'],
	['toggle', 'Tab in a line keeps the text', '+++ More\none\n+++', P(0), ['Tab', '!'], '+++ More\none!\n+++', 'Paragraph'],
	['toggle', 'a cut in a line', '+++ More\none two\n+++', P(0, 0), ['select:3-7', 'cut', '!'], '+++ More\none!\n+++', 'Paragraph', ' two'],
	['toggle', 'a selection across its lines, then a cut', '+++ More\none\n\ntwo\n\nthree\n+++', P(0), ['Shift+ArrowDown', 'cut'], '+++ More\none\n\nthree\n+++', 'Paragraph', '\n\ntwo'],
	['HTML block', 'Tab indents its source', 'one\n\n<div>\n</div>', P(0), ['ArrowDown', 'Tab', '!'], 'one\n\n  <di!v>\n</div>', 'HTML block source'],
	['HTML block', 'a cut in its source', 'one\n\n<div>abc</div>', P(0), ['ArrowDown', 'select:5-8', 'cut', '!'], 'one\n\n<div>!</div>', 'HTML block source', 'abc'],
	['HTML block', 'a paste of one line', 'one\n\n<div></div>', P(0), ['ArrowDown', 'select:5-5', 'paste:abc'], 'one\n\n<div>abc</div>', 'HTML block source'],
	['HTML block', 'a paste of lines stays its source', 'one\n\n<div></div>', P(0), ['ArrowDown', 'select:5-5', 'paste:a\nb'], 'one\n\n<div>a\nb</div>', 'HTML block source'],
	['table', 'a paste of one line into a cell', TB, ['Table header column 1', 0, 'end'], ['paste:XY', '!'], '| aXY! | b |\n| --- | --- |\n| 1 | 2 |', 'Table header column 1'],
	['table', 'a selection from the line above into it, then Delete: the table stays, its cell loses its part', `one\n\n${TB}`, P(0), ['Shift+ArrowDown', 'Delete'], 'one\n\n|  | b |\n| --- | --- |\n| 1 | 2 |', 'Paragraph'],
	['table', 'a selection from the line above into it, then typing', `one\n\n${TB}`, P(0), ['Shift+ArrowDown', 'X'], 'oneX\n\n|  | b |\n| --- | --- |\n| 1 | 2 |', 'Paragraph'],
	['table', 'a selection from the line above into it, then a cut', `one\n\n${TB}`, P(0), ['Shift+ArrowDown', 'cut'], 'one\n\n|  | b |\n| --- | --- |\n| 1 | 2 |', 'Paragraph', 'a'],
	['table', 'a selection from the line below into its last cell, then Delete', `${TB}\n\ntwo`, P(0, 0), ['Shift+ArrowUp', 'Delete'], '| a | b |\n| --- | --- |\n| 1 |  |\n\ntwo', 'Table cell row 1 column 2'],
	['table', 'one undo takes back a Delete over it', `${TB}\n\ntwo`, P(0, 0), ['Shift+ArrowUp', 'Delete', 'Ctrl+z'], `${TB}\n\ntwo`, 'Table cell row 1 column 2'],
	['table', 'undo and redo of typing in a cell', TB, ['Table header column 1', 0, 'end'], ['x', 'Ctrl+z', 'Ctrl+y', '!'], '| ax! | b |\n| --- | --- |\n| 1 | 2 |', 'Table header column 1'],
	['table of contents', 'a selection across it, then a cut', 'one\n\n::toc\n\ntwo', P(0), ['Shift+ArrowDown', 'cut', '!'], 'one!', 'Paragraph', '\n\n::toc\n\ntwo'],
	['table of contents', 'a paste of its line into an empty line', 'one', P(0), ['Enter', 'paste:::toc', 'Enter', 'x'], 'one\n\n::toc\n\nx', 'Paragraph'],
	['table of contents', 'a paste of lines holding it', 'one', P(0), ['paste:\n::toc\nafter'], 'one\n\n::toc\n\nafter', 'Paragraph'],
	['front matter', 'Delete at the end of the line after it joins the next and keeps it', `${FM}\n\none\n\ntwo`, P(0), ['Delete', '!'], `${FM}\n\none !two`, 'Paragraph'],
	['front matter', 'a selection from the first line down, then a cut', `${FM}\n\none\n\ntwo`, P(0), ['Shift+ArrowDown', 'cut'], `${FM}\n\none`, 'Paragraph', '\n\ntwo'],
	['front matter', 'a paste of lines after it', `${FM}\n\none`, P(0), ['paste:x\ny'], `${FM}\n\nonex\n\ny`, 'Paragraph'],
	['front matter', 'a paste of it at the start of the note is read as front matter', 'one', P(0, 0), ['paste:---\ntitle: y\n---\n', 'X'], '---\ntitle: y\n---\n\nXone', 'Paragraph'],
	['front matter', 'a paste of it into the note\'s empty first line, then typing', ' \n\ntwo', P(0, 0), ['paste:---\ntitle: y\n---', 'x'], '---\ntitle: y\n---\n\nx\n\ntwo', 'Paragraph'],
	// a paste ending in a block without text: the caret goes on after it
	['divider', 'a paste of lines ending in it at the end of a line, then typing', 'one', P(0), ['paste:\n---', 'x'], 'one\n\n---\n\nx', 'Paragraph'],
	['table of contents', 'a paste of lines ending in it in the middle of a line, then typing', 'onetwo', P(0, 3), ['paste:a\n::toc', 'x'], 'onea\n\n::toc\n\nxtwo', 'Paragraph'],
	['embed', 'a paste of lines ending in it at the start of a line, then typing', 'onetwo', P(0, 0), ['paste:a\n![[Other.md]]', 'x'], 'a\n\n![[Other.md]]\n\nxonetwo', 'Paragraph'],
	// a paste ending in a block with text: the caret goes on at the end of the pasted text
	['table', 'a paste of lines ending in it, then typing', 'one', P(0), ['paste:\n| a | b |\n| --- | --- |\n| 1 | 2 |', 'x'], `one\n\n| a | b |\n| --- | --- |\n| 1 | 2x |`, 'Table cell row 1 column 2'],
	['table', 'a paste of a spreadsheet\'s rows into an empty line, then typing', 'one', P(0), ['Enter', 'paste:Name\tAge\nAnn\t31', 'x'], 'one\n\n| Name | Age |\n| --- | --- |\n| Ann | 31x |', 'Table cell row 1 column 2'],
	['table', 'a selection across lines, then a paste of a spreadsheet\'s rows and typing', 'one\n\ntwo', P(0), ['Shift+ArrowDown', 'paste:A\tB\nC\tD', 'x'], 'one\n\n| A | B |\n| --- | --- |\n| C | Dx |', 'Table cell row 1 column 2'],
	['HTML block', 'a paste of lines ending in it, then typing', 'one', P(0), ['paste:\n<div>\nh\n</div>', 'x'], 'one\n\n<div>\nh\n</div>x', 'HTML block source'],
	['toggle', 'a paste of lines ending in it, then typing', 'one', P(0), ['paste:\n+++ More\nbody\n+++', 'x'], 'one\n\n+++ More\nbodyx\n+++', 'Paragraph'],
	['callout', 'a paste of lines ending in it, then typing', 'one', P(0), ['paste:\n> [!note] Tip\n> body', 'x'], 'one\n\n> [!note] Tip\n> bodyx', 'Paragraph'],
	['code fence', 'a paste of lines ending in it, then typing', 'one', P(0), ['paste:\n```\ncode\n```', 'x'], 'one\n\n```\ncodex\n```', 'Code block content'],
	['quote', 'a paste of lines ending in it, then typing', 'one', P(0), ['paste:\n> q1\n>\n> q2', 'x'], 'one\n\n> q1\n>\n> q2x', 'Blockquote'],
	['list item', 'a paste of lines ending in a nested item, then typing', 'one', P(0), ['paste:\n- a\n    - b', 'x'], 'one\n\n- a\n    - bx', 'List item'],
	['front matter', 'a paste of it below the top stays rules and text', 'one', P(0), ['paste:\n---\ntitle: y\n---'], 'one\n\n---\n\ntitle: y\n\n---\n\n ', 'Paragraph'],
	['image', 'Delete right before it removes it', 'a ![cat](cat.png)', P(0, 2), ['Delete', '!'], 'a !', 'Paragraph'],
	['image', 'Tab after it keeps the text', '![cat](cat.png)', P(0), ['Tab', '!'], '![cat](cat.png)!', 'Paragraph'],
	['image', 'a cut over it takes its text and removes it', 'a ![cat](cat.png) b', P(0, 0), ['select:2-5', 'cut', '!'], 'a ! b', 'Paragraph', 'cat'],
	['image', 'a selection across it, then Delete', 'one\n\n![cat](cat.png)\n\ntwo', P(0), ['Shift+ArrowDown', 'Shift+ArrowDown', 'Delete'], 'one', 'Paragraph'],
	['columns', 'Delete at the end of a lane keeps the lanes apart', LANE('one'), P(0), ['Delete', '!'], LANE('one!'), 'Paragraph'],
	['columns', 'Delete at the end of the line before it goes into the first lane', `one\n\n${LANE('left')}`, P(0), ['Delete', '!'], `one\n\n${LANE('!left')}`, 'Paragraph'],
	['columns', 'a selection from the line above into a lane, then Delete', `one\n\n${LANE('left')}`, P(0), ['Shift+ArrowDown', 'Delete'], `one\n\n${LANE('t')}`, 'Paragraph'],
	['embed', 'Enter at the end of the line before it', 'one\n\n![[Other.md]]', P(0), ['Enter', 'x'], 'one\n\nx\n\n![[Other.md]]', 'Paragraph'],
	['embed', 'a selection across it, then a cut', 'one\n\n![[Other.md]]\n\ntwo', P(0), ['Shift+ArrowDown', 'cut', '!'], 'one!', 'Paragraph', '\n\n![[Other.md]]\n\ntwo'],
	['embed', 'a paste of its line into an empty line', 'one', P(0), ['Enter', 'paste:![[Other.md]]', 'Enter', 'x'], 'one\n\n![[Other.md]]\n\nx', 'Paragraph'],
	['embed', 'a paste of lines holding it', 'one', P(0), ['paste:\n![[Other.md]]\nafter'], 'one\n\n![[Other.md]]\n\nafter', 'Paragraph']
];

it.each(cells)('%s: %s', async (_kind, _action, start, [label, index, caret], steps, saved, caretRow, taken) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `${start}\n`, onchange: (s: string) => changes.push(s), options: { fileEmbed: { component: FakeFileEmbed } } });
	const rows = await waitFor(() => {
		const found = container.querySelectorAll<HTMLElement>(`[role="textbox"][aria-label="${label}"]`);
		expect(found.length).toBeGreaterThan(0);
		return found;
	});
	const at = rows[index < 0 ? rows.length + index : index];
	at.focus();
	await fireEvent.focus(at);
	const code = focusedCode();
	const end = code ? code.state.doc.length : plainTextOf(at).length;
	if (code) code.dispatch({ selection: EditorSelection.cursor(caret === 'end' ? end : caret) });
	else setCaretPlainOffset(at, caret === 'end' ? end : caret);
	const clipped = await runSteps(steps);
	if (taken !== undefined) expect(clipped).toBe(taken);
	const active = document.activeElement as HTMLElement | null;
	const row = active?.getAttribute('aria-label') ?? null;
	active?.blur();
	await waitFor(() => expect([changes.at(-1) ?? `${start}\n`, row]).toEqual([`${saved}\n`, caretRow]));
});
