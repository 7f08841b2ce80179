// Typing into Markdown notes as a person does, key by key at a person's pace, in a note's tab and in
// the File panel: the saved file holds exactly the characters typed. One program serves every test.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pageErrors } from '../lib/page.mjs';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const TIMEOUT = { timeout: 15_000 };
// A page just loaded, or a note opened first, loads its code: on a busy machine that takes longer.
const SLOW = { timeout: 45_000 };
const PLACES = ['tab', 'panel'];

let scratch;
let folder;
let quorex;
let browser;
let page;
let why;
let opened = 0;
let lastNote = null;

before(async () => {
	scratch = await mkdtemp(path.join(tmpdir(), 'quorex-typing-'));
	folder = await realpath(scratch);
	await writeFile(path.join(folder, 'seed.md'), 'seed\n');
	quorex = await startQuorex([]);
	browser = await launchBrowser();
	const context = await browser.newContext({ viewport: { width: 1500, height: 950 }, locale: 'en-US' });
	page = await context.newPage();
	const errors = pageErrors(page);
	why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['seed.md'], why);
});

after(async () => {
	await browser?.close();
	await quorex?.stop();
	await rm(scratch, { recursive: true, force: true });
});

/** Two animation frames: the editor's once-a-frame work has run. */
const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/** A key pressed alone, with the frames a person's pause leaves after it, until the caret is back in a note. */
async function press(key) {
	await page.keyboard.press(key);
	await frames();
	await page
		.waitForFunction(() => document.activeElement?.closest('[data-scrivet-editor]') && document.activeElement.matches('[role="textbox"]'), undefined, TIMEOUT)
		.catch(() => assert.fail(`after ${key} the caret is not in the note; ${why()}`));
}

/** Typed at a person's pace, 70 ms a key: every key gets its own frames and merge. */
const typeSlowly = (text) => page.keyboard.type(text, { delay: 70 });

/** The saved note once `check` accepts it (or the last one read, after 15 s). */
async function savedWhen(file, check) {
	let onDisk = '';
	const end = Date.now() + 15_000;
	while (Date.now() < end) {
		onDisk = await readFile(file, 'utf8');
		if (check(onDisk)) return onDisk;
		await new Promise((r) => setTimeout(r, 100));
	}
	return onDisk;
}

async function waitForFile(file, expected) {
	assert.equal(await savedWhen(file, (t) => t === expected), expected, `the saved note; ${why()}`);
}

/**
 * A new note `text` opened in a tab of its own or in the File panel; answers the editor it is shown
 * in and the note's path.
 */
async function openNote(place, name, text) {
	opened += 1;
	const file = path.join(folder, `${name}-${place}-${opened}.md`);
	await writeFile(file, text);
	// The note tab of the last test closes: the Explorer tab shows again.
	for (const tab of await page.locator('[data-center-tab]').filter({ hasText: /\.md/ }).all()) {
		await tab.hover();
		await tab.getByRole('button', { name: 'Close tab' }).click();
		await tab.waitFor({ state: 'detached', ...TIMEOUT });
	}
	// The last test's note goes, so that the folder's rows stay within sight.
	if (lastNote) {
		await rm(lastNote, { force: true });
		await page.locator(`[role="row"][data-path="${lastNote}"]`).waitFor({ state: 'detached', ...SLOW });
	}
	lastNote = file;
	const row = page.locator(`[role="row"][data-path="${file}"] .details__name-text`);
	await row.waitFor(SLOW).catch(() => assert.fail(`no row for ${file}; ${why()}`));
	let editor;
	if (place === 'tab') {
		await row.dblclick();
		editor = page.locator('[data-module="page-tab"] [data-scrivet-editor]');
	} else {
		await row.click();
		editor = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]');
	}
	await editor
		.getByRole('textbox')
		.first()
		.waitFor(SLOW)
		.catch(async () => assert.fail(`the note did not open in the ${place}; tabs ${JSON.stringify(await page.locator('[data-center-tab]').allTextContents())}; ${why()}`));
	return { editor, file };
}

/** The caret at the end of the paragraph that reads `text`. */
async function clickEndOf(editor, text) {
	const p = editor.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) });
	await p.click();
	await press('End');
}

const MARKS = [
	['A **bold** end', 'strong', 'bold'],
	['~~strike~~ e', 's', 'strike'],
	['==mark== e', 'mark', 'mark'],
	['`co de` e', 'code', 'co de'],
	['*it* e', 'em', 'it'],
	['__under__ e', 'strong', 'under'],
	['[site](https://example.com) e', 'a, .md-atom', 'site']
];

for (const place of PLACES) {
	test(`marks typed by hand in the ${place} show as marks and are saved as typed`, async () => {
		const { editor, file } = await openNote(place, 'marks', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		for (const [typed, tag, inner] of MARKS) {
			await press('Enter');
			await typeSlowly(typed);
			const row = editor.getByRole('textbox', { name: 'Paragraph' }).last();
			await row.locator(tag).filter({ hasText: new RegExp(`^${inner}$`) }).first().waitFor(TIMEOUT).catch(() => assert.fail(`"${typed}" shows no ${tag} "${inner}"; ${why()}`));
		}
		// Saved while the caret is still in the last line, then once more after it is committed.
		const expected = ['Notes', ...MARKS.map((m) => m[0])].join('\n\n') + '\n';
		await waitForFile(file, expected);
		await press('Control+s');
		await waitForFile(file, expected);
	});

	test(`text typed after a picture in the ${place} is saved and stays after a reload`, async () => {
		const { editor, file } = await openNote(place, 'picture', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await typeSlowly('See ![logo](pic.png)');
		await typeSlowly(' now');
		await waitForFile(file, 'Notes\n\nSee ![logo](pic.png) now\n');
		await press('Control+s');
		await waitForFile(file, 'Notes\n\nSee ![logo](pic.png) now\n');
		await page.reload();
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		const again = await openNote(place, 'picture-again', await readFile(file, 'utf8'));
		await again.editor.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^See .*now$/ }).waitFor(TIMEOUT).catch(() => assert.fail(`the reopened note lost " now"; ${why()}`));
	});

	test(`lines begun with a block opener in the ${place} stay paragraphs while typed and are saved as typed`, async () => {
		for (const line of ['> quoted words', '--- dashes', '+++ Toggle title', '<div>boxed</div>', '::toc here']) {
			const { editor, file } = await openNote(place, 'opener', 'Notes\n');
			await clickEndOf(editor, 'Notes');
			await press('Enter');
			await typeSlowly(line);
			// Under the caret the line is still the paragraph being typed, and it is saved as typed.
			await editor.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: line }).waitFor(TIMEOUT).catch(() => assert.fail(`"${line}" is not shown as typed; ${why()}`));
			await waitForFile(file, `Notes\n\n${line}\n`);
			// Saving is a commit point: the line may become its kind, and the caret stays at its end.
			await press('Control+s');
			await waitForFile(file, `Notes\n\n${line}\n`);
			await typeSlowly(' more');
			await press('Control+s');
			// A toggle's title is written with the toggle's closing line.
			await waitForFile(file, `Notes\n\n${line} more\n${line.startsWith('+++') ? '+++\n' : ''}`);
		}
	});

	test(`lines typed into a quote in the ${place} are saved where they were typed, and Enter on an empty line after an empty line leaves it`, async () => {
		const { editor, file } = await openNote(place, 'quote', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await typeSlowly('> quoted words');
		await press('Enter');
		await typeSlowly('more in the quote');
		await editor.getByRole('textbox', { name: 'Blockquote' }).filter({ hasText: /^more in the quote$/ }).waitFor(TIMEOUT).catch(async () => assert.fail(`no second quote line but ${JSON.stringify(await editor.getByRole('textbox').allTextContents())}; ${why()}`));
		// An empty line, then Enter on it adds a second; Enter on that one leaves the quote.
		await press('Enter');
		await press('Enter');
		await press('Enter');
		await typeSlowly('after');
		await editor.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^after$/ }).waitFor(TIMEOUT).catch(() => assert.fail(`"after" is not a paragraph after the quote; ${why()}`));
		await waitForFile(file, 'Notes\n\n> quoted words\n>\n> more in the quote\n\nafter\n');
	});

	test(`Enter at the start and in the middle of a quote's line in the ${place} moves the text after the caret to a new line, the caret with it`, async () => {
		const { editor, file } = await openNote(place, 'quote-split', 'Notes\n\n> abc\n> def\n');
		await editor.getByRole('textbox', { name: 'Blockquote' }).filter({ hasText: /^def$/ }).click();
		await press('Home');
		await press('Enter');
		await typeSlowly('x');
		await waitForFile(file, 'Notes\n\n> abc\n>\n>  \n>\n> xdef\n');
		await press('ArrowRight');
		await press('Enter');
		await typeSlowly('y');
		await waitForFile(file, 'Notes\n\n> abc\n>\n>  \n>\n> xd\n>\n> yef\n');
	});

	test(`a quote and a callout of two lines each, opened in the ${place}, keep their lines as written when one character is typed in each`, async () => {
		const text = 'Notes\n\n> one\n> two\n\n> [!note] Tip\n> first\n> second\n';
		const { editor, file } = await openNote(place, 'kept-lines', text);
		await editor.getByRole('textbox', { name: 'Blockquote' }).filter({ hasText: /^one$/ }).click();
		await press('End');
		await typeSlowly('!');
		await press('Control+s');
		await waitForFile(file, text.replace('> one', '> one!'));
		await clickEndOf(editor, 'second');
		await typeSlowly('?');
		await press('Control+s');
		await waitForFile(file, 'Notes\n\n> one!\n> two\n\n> [!note] Tip\n> first\n> second?\n');
	});

	test(`a quote after a lazy line, opened in the ${place}, keeps every line's markers as written when one character is typed, and the deeper line is set apart`, async () => {
		const { editor, file } = await openNote(place, 'lazy-quote', 'Notes\n\n>>> foo\n> bar\n>>baz\n');
		await editor.getByRole('textbox', { name: 'Blockquote' }).filter({ hasText: /^bar$/ }).click();
		await press('End');
		await typeSlowly('!');
		await press('Control+s');
		await waitForFile(file, 'Notes\n\n>>> foo\n> bar!\n>\n>>baz\n');
		const rows = await editor.getByRole('textbox', { name: 'Blockquote' }).allTextContents();
		assert.deepEqual(rows.map((t) => t.replace(/\u200b/g, '')).filter(Boolean), ['foo', 'bar!', 'baz'], `the quote's rows; ${why()}`);
	});

	test(`two numbered lists typed apart in the ${place} are saved with an empty comment between them and show numbered from 1 each`, async () => {
		const { editor, file } = await openNote(place, 'lists-apart', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await typeSlowly('1. a');
		await press('Enter');
		// Enter on the empty item leaves the list; a list typed on that line is a list of its own.
		await press('Enter');
		await typeSlowly('1. b');
		await press('Enter');
		await typeSlowly('c');
		await press('Control+s');
		await waitForFile(file, 'Notes\n\n1. a\n\n<!-- -->\n\n1. b\n2. c\n');
		const numbers = await editor.locator('.md-list-number').allTextContents();
		assert.deepEqual(numbers, ['1.', '1.', '2.'], `the numbers shown; ${why()}`);
		const items = await editor.getByRole('textbox', { name: 'List item' }).allTextContents();
		assert.deepEqual(items, ['a', 'b', 'c'], `the items shown; ${why()}`);
	});

	test(`two numbered lists typed apart inside a quote in the ${place} are saved with an empty comment between them and show numbered from 1 each`, async () => {
		const { editor, file } = await openNote(place, 'quote-lists-apart', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await typeSlowly('> 1. first');
		await press('Enter');
		await press('Enter');
		await typeSlowly('1. again');
		await press('Enter');
		await typeSlowly('next');
		await press('Control+s');
		const saved = 'Notes\n\n>\n> 1. first\n>\n> <!-- -->\n>\n> 1. again\n> 2. next\n';
		await waitForFile(file, saved);
		const numbers = await editor.locator('.md-list-number').allTextContents();
		assert.deepEqual(numbers, ['1.', '1.', '2.'], `the numbers shown; ${why()}`);
		const items = await editor.getByRole('textbox', { name: 'List item' }).allTextContents();
		assert.deepEqual(items, ['first', 'again', 'next'], `the items shown; ${why()}`);
	});

	test(`a line below a quote, edited in the ${place}, is saved apart from the quote as the editor shows it`, async () => {
		const { editor, file } = await openNote(place, 'lazy-line', 'Notes\n\n> > foo\nbar\n> > baz\n');
		await clickEndOf(editor, 'bar');
		await typeSlowly('!');
		await press('Enter');
		await typeSlowly('x');
		await press('Control+s');
		// Another reader would run the quote on into "bar!": a blank line parts them; the quote below stays as it was.
		await waitForFile(file, 'Notes\n\n> > foo\n\nbar!\n\nx\n\n> > baz\n');
		const rows = await editor.getByRole('textbox', { name: 'Paragraph' }).allTextContents();
		assert.deepEqual(rows, ['Notes', 'bar!', 'x'], `the paragraphs shown; ${why()}`);
	});

	test(`a numbered list in a callout, an item deleted and one moved from their menus in the ${place}, is numbered anew`, async () => {
		const { editor, file } = await openNote(place, 'callout-list', 'Notes\n\n> [!note] T\n> 1. a\n> 2. b\n> 3. c\n');
		const rowOf = (text) => editor.locator('.md-block-row', { has: page.getByRole('textbox', { name: 'List item' }).filter({ hasText: new RegExp(`^${text}$`) }) }).last();
		const menu = page.getByRole('menu', { name: 'Block actions' });
		const choose = async (text, action) => {
			await rowOf(text).hover();
			await rowOf(text).getByRole('button', { name: 'Block actions' }).last().click();
			await menu.getByRole('menuitem', { name: action }).click();
			await menu.waitFor({ state: 'detached', ...TIMEOUT });
		};
		await choose('b', 'Delete');
		await waitForFile(file, 'Notes\n\n> [!note] T\n> 1. a\n> 2. c\n');
		await choose('c', 'Move up');
		await waitForFile(file, 'Notes\n\n> [!note] T\n> 1. c\n> 2. a\n');
		const numbers = await editor.locator('.md-list-number').allTextContents();
		assert.deepEqual(numbers, ['1.', '2.'], `the numbers shown; ${why()}`);
		const items = await editor.getByRole('textbox', { name: 'List item' }).allTextContents();
		assert.deepEqual(items, ['c', 'a'], `the items shown; ${why()}`);
	});

	test(`a note whose only line is deleted in the ${place} is saved as an empty file`, async () => {
		const { editor, file } = await openNote(place, 'emptied', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		for (let i = 0; i < 'Notes'.length; i++) await press('Backspace');
		await press('Control+s');
		await waitForFile(file, '');
		const rows = await editor.getByRole('textbox', { name: 'Paragraph' }).allTextContents();
		assert.deepEqual(rows.map((t) => t.replace(/[\s\u200b]/g, '')), [''], `the note shows one empty line, not ${JSON.stringify(rows)}; ${why()}`);
	});

	test(`a whole note typed in the ${place} is saved byte for byte as typed`, async () => {
		const { editor, file } = await openNote(place, 'whole', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await typeSlowly('A **bold** and *it* end');
		await press('Enter');
		await typeSlowly('> quoted words');
		await press('Enter');
		await typeSlowly('more in the quote');
		await press('Enter');
		await press('Enter');
		await press('Enter');
		await typeSlowly('See ![logo](pic.png)');
		await typeSlowly(' now');
		await press('Enter');
		await typeSlowly('undo me');
		await press('Control+z');
		await press('Control+Shift+z');
		await press('Enter');
		await typeSlowly('/code');
		await page.getByRole('listbox', { name: 'Insert block' }).getByRole('option', { name: /Code/ }).first().waitFor(TIMEOUT).catch(() => assert.fail(`no slash menu; ${why()}`));
		await press('Enter');
		await editor.locator('.cm-content').waitFor(TIMEOUT);
		await typeSlowly('let a = 1;');
		await press('Control+s');
		const saved = 'Notes\n\nA **bold** and *it* end\n\n> quoted words\n>\n> more in the quote\n\nSee ![logo](pic.png) now\n\nundo me\n\n```\nlet a = 1;\n```\n';
		await waitForFile(file, saved);
		// After a reload the note reads as it was typed: each line in its block.
		await page.reload();
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		const again = await openNote(place, 'whole-again', await readFile(file, 'utf8'));
		for (const [kind, text] of [['Paragraph', /^A bold and it end$/], ['Blockquote', /^quoted words$/], ['Blockquote', /^more in the quote$/], ['Paragraph', /^See .*now$/], ['Paragraph', /^undo me$/]]) {
			await again.editor.getByRole('textbox', { name: kind }).filter({ hasText: text }).waitFor(TIMEOUT).catch(async () => assert.fail(`the reopened note shows no ${kind} ${text} but ${JSON.stringify(await again.editor.getByRole('textbox').allTextContents())}; ${why()}`));
		}
		await again.editor.locator('.cm-line', { hasText: 'let a = 1;' }).waitFor(TIMEOUT);
		assert.equal(await readFile(again.file, 'utf8'), saved);
	});

	test(`code typed in a fence in the ${place} is saved as it is typed, and Ctrl+S saves it too`, async () => {
		const { editor, file } = await openNote(place, 'code', 'Notes\n\n```js\nlet a = 1;\n```\n');
		await editor.locator('.cm-line', { hasText: 'let a = 1;' }).click();
		await press('End');
		await press('Enter');
		await typeSlowly('let b = 2;');
		await waitForFile(file, 'Notes\n\n```js\nlet a = 1;\nlet b = 2;\n```\n');
		// The code editor keeps the caret: typing goes on where it was.
		await typeSlowly(' // ok');
		await press('Control+s');
		await waitForFile(file, 'Notes\n\n```js\nlet a = 1;\nlet b = 2; // ok\n```\n');
	});

	test(`three undos and three redos in the ${place} bring the typed text back`, async () => {
		const { editor, file } = await openNote(place, 'history', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		for (const word of ['one', 'two', 'three']) {
			await press('Enter');
			await typeSlowly(word);
		}
		const full = 'Notes\n\none\n\ntwo\n\nthree\n';
		await waitForFile(file, full);
		for (let i = 0; i < 3; i++) await press('Control+z');
		// Typing "three", the Enter before it and typing "two" are undone.
		await waitForFile(file, 'Notes\n\none\n\n \n');
		for (let i = 0; i < 3; i++) await press('Control+Shift+z');
		await waitForFile(file, full);
		await press('Control+s');
		await waitForFile(file, full);
		await editor.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^three$/ }).waitFor(TIMEOUT);
	});

	test(`escapes and references in the ${place} show their characters, are saved as typed, and one key steps over or removes one`, async () => {
		const line = 'Tom &amp; Jerry &copy; 2024 &#35;1 \\*not\\* a\\\\b';
		const { editor, file } = await openNote(place, 'references', `Notes\n\n${line}\n`);
		const shown = 'Tom & Jerry © 2024 #1 *not* a\\b';
		await clickEndOf(editor, shown);
		await typeSlowly(' and \\*more\\* &amp;');
		// "&amp;" goes with one Backspace; an escaped "*" is one step of the caret.
		await press('Backspace');
		await typeSlowly('+');
		for (let i = 0; i < 3; i++) await press('ArrowLeft');
		await typeSlowly('!');
		const row = editor.getByRole('textbox', { name: 'Paragraph' }).last();
		await row.filter({ hasText: `${shown} and *more!* +` }).waitFor(TIMEOUT).catch(async () => assert.fail(`the line shows ${JSON.stringify(await row.textContent())}; ${why()}`));
		const saved = `Notes\n\n${line} and \\*more!\\* +\n`;
		await waitForFile(file, saved);
		await press('Control+s');
		await waitForFile(file, saved);
	});
}

/** Runs `steps` on a page slowed four to eight times, as a busy two-core machine runs it. */
async function slowed(rate, steps) {
	const cdp = await page.context().newCDPSession(page);
	await cdp.send('Emulation.setCPUThrottlingRate', { rate });
	try {
		await steps();
	} finally {
		await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
		await cdp.detach();
	}
}

/** Typed fast, 25 ms a key: on a slowed page the keys queue while the block changes kind. */
const typeFast = (text) => page.keyboard.type(text, { delay: 25 });

// A line typed fast, what changes its kind on the way (a shortcut, Enter or Ctrl+S), the keys that
// follow at once, and the note saved.
const KIND_CHANGES = [
	{ typed: ['# Steps'], saved: '# Steps', shows: ['Heading', 'Steps'] },
	{ typed: ['- item one'], saved: '- item one', shows: ['List item', 'item one'] },
	{ typed: ['1. first'], saved: '1. first', shows: ['List item', 'first'] },
	{ typed: ['> quoted words', 'Control+s', ' more'], saved: '> quoted words more', shows: ['Blockquote', 'quoted words more'] },
	{ typed: ['> said', 'Enter', 'twice'], saved: '> said\n>\n> twice', shows: ['Blockquote', 'twice'] }
];

/** The row a person sees: its kind's textbox holding exactly `text`. */
const shownBlock = (editor, [kind, text]) => editor.getByRole('textbox', { name: kind }).filter({ hasText: new RegExp(`^${text}$`) });

for (const place of PLACES) {
	test(`keys typed fast while a line changes kind in the ${place} land in the new block, in order`, async () => {
		for (const { typed, saved, shows } of KIND_CHANGES) {
			// The note opens at full speed; from the caret's first step on, the page is slowed.
			const { editor, file } = await openNote(place, 'kind', 'Notes\n');
			await slowed(6, async () => {
				await clickEndOf(editor, 'Notes');
				await press('Enter');
				for (const part of typed) {
					if (part === 'Enter' || part.startsWith('Control+')) await page.keyboard.press(part);
					else await typeFast(part);
				}
				await shownBlock(editor, shows)
					.waitFor(TIMEOUT)
					.catch(async () => assert.fail(`${typed.join(' ')} shows no ${shows.join(' ')} but ${JSON.stringify(await editor.getByRole('textbox').allTextContents())}, saved ${JSON.stringify(await readFile(file, 'utf8'))}; ${why()}`));
				await waitForFile(file, `Notes\n\n${saved}\n`);
				// The caret is where the typed text ends.
				await typeSlowly('!');
				await press('Control+s');
				await waitForFile(file, `Notes\n\n${saved}!\n`);
			});
		}
	});
}

/** Typed at 40 ms a key. */
const type40 = (text) => page.keyboard.type(text, { delay: 40 });

/** A key pressed alone, then the frames a pause leaves (the caret may be in a code editor). */
async function key(k) {
	await page.keyboard.press(k);
	await frames();
	await frames();
}

/** A paste of plain text into the focused row, as the clipboard hands it over. */
async function pasteText(text) {
	await page.evaluate((t) => {
		const data = new DataTransfer();
		data.setData('text/plain', t);
		document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
	}, text);
	await frames();
}

for (const place of PLACES) {
	test(`lines typed after a line that changes kind at Enter are kept in the ${place}`, async () => {
		const { editor, file } = await openNote(place, 'after-kind', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await type40('before');
		await press('Enter');
		await type40('---');
		await press('Enter');
		await type40('after');
		await press('Enter');
		await type40('::toc');
		await press('Enter');
		await type40('next');
		await press('Enter');
		await type40('```');
		await key('Enter');
		await type40('one');
		await key('Enter');
		await type40('two');
		await key('Enter');
		await type40('```');
		await press('Enter');
		await type40('last');
		await waitForFile(file, 'Notes\n\nbefore\n\n---\n\nafter\n\n::toc\n\nnext\n\n```\none\ntwo\n```\n\nlast\n');
		// The code shows what the note holds: the typed closing line is the fence's, not a line of code.
		assert.deepEqual(await editor.locator('[data-block-kind="codeFence"] .cm-line').allTextContents(), ['one', 'two'], why());
	});

	test(`lines typed after a list item's rule, a toggle's line and a lane's line that change kind at Enter, and after a toggle in a callout closed by its typed closing line, are kept in the ${place}`, async () => {
		const lane = '<columns>\n\t<column width="0.5">\n\tleft\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>';
		const { editor, file } = await openNote(place, 'kind-in-rows', `Notes\n\n- item\n\n+++ More\nbody\n+++\n\n> [!note] Tip\n> tip body\n\n${lane}\n`);
		const row = (label, text) => editor.getByRole('textbox', { name: label, exact: true }).filter({ hasText: new RegExp(`^${text}$`) });
		const endOf = async (label, text) => {
			await row(label, text).click();
			await press('End');
		};
		await endOf('List item', 'item');
		for (const k of ['Enter', '---', 'Enter', 'after the rule']) k === 'Enter' ? await press(k) : await type40(k);
		await endOf('Paragraph', 'body');
		for (const k of ['Enter', '> quoted', 'Enter', 'after the quote']) k === 'Enter' ? await press(k) : await type40(k);
		await endOf('Paragraph', 'tip body');
		for (const k of ['Enter', '+++ Inner', 'Enter', 'inside', 'Enter', '+++', 'Enter', 'after the toggle']) k === 'Enter' ? await press(k) : await type40(k);
		await endOf('Paragraph', 'left');
		for (const k of ['Enter', '::toc', 'Enter', 'after the toc']) k === 'Enter' ? await press(k) : await type40(k);
		const laneAfter = lane.replace('\tleft\n', '\tleft\n\n\t::toc\n\n\tafter the toc\n');
		await waitForFile(file, `Notes\n\n- item\n- \\---\n- after the rule\n\n+++ More\nbody\n\n> quoted\n>\n> after the quote\n+++\n\n> [!note] Tip\n> tip body\n>\n> +++ Inner\n> inside\n> +++\n>\n> after the toggle\n\n${laneAfter}\n`);
	});

	test(`a fence, a heading and a quote opener typed into a nested item, a quote's line and a callout's item in the ${place} stay their text, saved so that other readers read text there`, async () => {
		const { editor, file } = await openNote(place, 'openers-in-rows', 'Notes\n\n- one\n    - two\n\n> quoted\n\n> [!note] Tip\n> - tip item\n');
		const rowOf = (label, text) => editor.getByRole('textbox', { name: label, exact: true }).filter({ hasText: new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) });
		const endOf = async (label, text) => {
			await rowOf(label, text).click();
			await press('End');
		};
		await endOf('List item', 'two');
		for (const k of ['Enter', '```', 'Enter', 'after code']) k === 'Enter' ? await press(k) : await type40(k);
		await endOf('Blockquote', 'quoted');
		for (const k of ['Enter', '# Title', 'Enter', 'after title']) k === 'Enter' ? await press(k) : await type40(k);
		await endOf('List item', 'tip item');
		for (const k of ['Enter', '> inner', 'Enter', 'after inner']) k === 'Enter' ? await press(k) : await type40(k);
		await waitForFile(file, 'Notes\n\n- one\n    - two\n    - \\```\n    - after code\n\n> quoted\n>\n> \\# Title\n>\n> after title\n\n> [!note] Tip\n> - tip item\n> - \\> inner\n> - after inner\n');
		// The rows show what was typed, without the backslashes.
		for (const [label, text] of [['List item', '```'], ['Blockquote', '# Title'], ['List item', '> inner']]) await rowOf(label, text).waitFor(TIMEOUT);
	});

	test(`a fence typed as a callout's line and a toggle's line in the ${place} and left there stays their text, saved so that other readers read text there`, async () => {
		const { editor, file } = await openNote(place, 'fence-left', 'Notes\n\n> [!note] Tip\n> inside\n\n+++ More\nbody\n+++\n');
		await clickEndOf(editor, 'inside');
		await press('Enter');
		await type40('```js');
		await clickEndOf(editor, 'body');
		await press('Enter');
		await type40('```');
		await clickEndOf(editor, 'Notes');
		await waitForFile(file, 'Notes\n\n> [!note] Tip\n> inside\n>\n> \\```js\n\n+++ More\nbody\n\n\\```\n+++\n');
		// The rows show what was typed, without the backslashes, and no code block.
		for (const text of ['```js', '```']) await editor.getByRole('textbox', { name: 'Paragraph', exact: true }).filter({ hasText: new RegExp(`^${text}$`) }).waitFor(TIMEOUT);
		assert.equal(await editor.locator('[data-block-kind="codeFence"]').count(), 0, `no code block; ${why()}`);
	});

	test(`an HTML opener typed as a callout's line and a list item, and a heading opener typed at the start of a struck line's second line, in the ${place}, are saved so that other readers read the text there`, async () => {
		const { editor, file } = await openNote(place, 'html-in-rows', 'Notes\n\n> [!note] Tip\n> inside\n\n- item\n\n~~one  \ntwo~~\n');
		await clickEndOf(editor, 'inside');
		await press('Enter');
		await type40('<center> x');
		await editor.getByRole('textbox', { name: 'List item', exact: true }).filter({ hasText: /^item$/ }).click();
		await press('End');
		await press('Enter');
		await type40('<div> y');
		await editor.getByRole('textbox', { name: 'Paragraph', exact: true }).filter({ hasText: /^one\s+two$/ }).click();
		await press('Control+End');
		await press('Home');
		await type40('# ');
		await clickEndOf(editor, 'Notes');
		await waitForFile(file, 'Notes\n\n> [!note] Tip\n> inside\n>\n> \\<center> x\n\n- item\n- \\<div> y\n\n~~one~~  \n~~# two~~\n');
		// The rows show what was typed, without the backslashes, and no HTML block or heading is drawn.
		for (const [label, text] of [['Paragraph', /^<center> x$/], ['List item', /^<div> y$/], ['Paragraph', /^one\s+# two$/]]) {
			await editor.getByRole('textbox', { name: label, exact: true }).filter({ hasText: text }).waitFor(TIMEOUT);
		}
		assert.equal(await editor.locator('[data-block-kind="htmlBlock"], [data-block-kind="heading"]').count(), 0, `no HTML block or heading; ${why()}`);
	});

	test(`ArrowDown from the end of a long line above a table in the ${place} lands at the end of the first header cell's text`, async () => {
		const { editor, file } = await openNote(place, 'table-entry', 'Notes long enough to pass over the table\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n');
		await clickEndOf(editor, 'Notes long enough to pass over the table');
		await press('ArrowDown');
		assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Table header column 1', why());
		await type40('!');
		await press('ArrowDown');
		await waitForFile(file, 'Notes long enough to pass over the table\n\n| a! | b |\n| --- | --- |\n| 1 | 2 |\n');
	});

	test(`a cut in the ${place} removes what it copied, and undo brings it back`, async () => {
		const { editor, file } = await openNote(place, 'cut', 'Notes\n\none two three\n');
		await clickEndOf(editor, 'one two three');
		for (let i = 0; i < 6; i++) await page.keyboard.press('Shift+ArrowLeft');
		await key('Control+x');
		await waitForFile(file, 'Notes\n\none two\n');
		await type40('!');
		await waitForFile(file, 'Notes\n\none two!\n');
		await key('Control+z');
		await key('Control+z');
		await waitForFile(file, 'Notes\n\none two three\n');
	});

	test(`Delete over a selection across rows in the ${place} removes all of it`, async () => {
		const { editor, file } = await openNote(place, 'across', 'Notes\n\none two three\n\nb\n\nc\n\nd\n');
		await clickEndOf(editor, 'one two three');
		await key('Shift+ArrowDown');
		await key('Shift+ArrowDown');
		await key('Delete');
		await waitForFile(file, 'Notes\n\none two three\n\nd\n');
		await type40('!');
		await waitForFile(file, 'Notes\n\none two three!\n\nd\n');
	});

	test(`a paste of several lines in the ${place} makes a block a line, rows of cells a table`, async () => {
		const { editor, file } = await openNote(place, 'paste', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await pasteText('one\ntwo\nthree');
		await type40('!');
		await waitForFile(file, 'Notes\n\none\n\ntwo\n\nthree!\n');
		await press('Enter');
		await pasteText('a\tb\n1\t2');
		await waitForFile(file, 'Notes\n\none\n\ntwo\n\nthree!\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n');
	});

	test(`"/bookmark" Enter in the ${place} asks for the address; Enter makes the card and the words after it are kept`, async () => {
		const { editor, file } = await openNote(place, 'bookmark', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await type40('/bookmark');
		await page.getByRole('option', { name: /Bookmark/ }).first().waitFor(TIMEOUT);
		await key('Enter');
		await editor.getByRole('textbox', { name: 'Bookmark address' }).waitFor(TIMEOUT);
		// An address on this machine: the card's preview reaches nothing outside it.
		await type40('http://127.0.0.1:9/page');
		await press('Enter');
		await type40('next');
		await waitForFile(file, 'Notes\n\n<bookmark url="http://127.0.0.1:9/page" />\n\nnext\n');
		await editor.locator('[data-block-kind="bookmark"]').waitFor(TIMEOUT);
	});

	test(`a link in a callout's line and in a column lane's line, changed from its "Edit link" button in the ${place}, is saved in its row and the other rows are kept`, async () => {
		const lane = (row) => `<columns>\n\t<column width="0.5">\n\t${row}\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>\n`;
		const note = (a, b) => `Notes\n\n> [!note] Tip\n> see [${a}](https://x.test) now\n>\n> kept\n\n${lane(`go [${b}](https://l.test) there`)}`;
		const { editor, file } = await openNote(place, 'links', note('site', 'lane'));
		for (const [label, address, was] of [
			['home', 'https://y.test', 'site'],
			['next', 'https://m.test', 'lane']
		]) {
			await editor.locator(`[data-md-plain-text="${was}"]`).hover();
			await editor.getByRole('button', { name: 'Edit link' }).click();
			const dialog = page.getByRole('dialog', { name: 'Edit link' });
			await dialog.getByPlaceholder('Visible label').fill(label);
			await dialog.getByPlaceholder('https://… or path/to/page').fill(address);
			await dialog.getByRole('button', { name: 'Save' }).click();
			await editor.locator(`[data-md-plain-text="${label}"]`).waitFor(TIMEOUT).catch(() => assert.fail(`the link does not read "${label}"; ${why()}`));
		}
		await waitForFile(file, note('home', 'next').replace('(https://x.test)', '(https://y.test)').replace('(https://l.test)', '(https://m.test)'));
	});

	test(`"/callout" and "/toggle" Enter in the ${place} put the caret in the new title: the title typed key by key, Enter opens the first line and its words are saved`, async () => {
		for (const [command, option, label, saved] of [
			['/callout', /Callout/, 'Callout title', 'Notes\n\n> [!note] My tip\n> body\n'],
			['/toggle', /Toggle/, 'Toggle title', 'Notes\n\n+++ My tip\nbody\n+++\n']
		]) {
			const { editor, file } = await openNote(place, 'titled', 'Notes\n');
			await clickEndOf(editor, 'Notes');
			await press('Enter');
			await type40(command);
			await page.getByRole('option', { name: option }).first().waitFor(TIMEOUT);
			await key('Enter');
			await editor.getByRole('textbox', { name: label }).waitFor(TIMEOUT);
			await page.waitForFunction((l) => document.activeElement?.getAttribute('aria-label') === l, label, TIMEOUT).catch(() => assert.fail(`the caret is not in the ${label}; ${why()}`));
			await type40('My tip');
			await press('Enter');
			await type40('body');
			await waitForFile(file, saved);
		}
	});

	test(`tags typed in an HTML block in the ${place} are saved as typed`, async () => {
		const { editor, file } = await openNote(place, 'html', 'Notes\n');
		await clickEndOf(editor, 'Notes');
		await press('Enter');
		await type40('/html');
		await page.getByRole('option', { name: /HTML/ }).first().waitFor(TIMEOUT);
		await key('Enter');
		// The caret is in the new block's code, after its opening tag.
		await editor.getByRole('textbox', { name: 'HTML block source' }).waitFor(TIMEOUT);
		await type40('<span>x</span>');
		await clickEndOf(editor, 'Notes');
		await waitForFile(file, 'Notes\n\n<div><span>x</span>\n</div>\n');
	});
}

test('in a table, Tab, Enter and the arrows take the caret to the next cell at the same place in its text', async () => {
	const { editor, file } = await openNote('tab', 'table-caret', '| abc | def |\n| --- | --- |\n| 12345 | 67890 |\n| x | y |\n');
	await editor.getByRole('textbox', { name: 'Table header column 2' }).click();
	await press('End');
	await press('ArrowLeft');
	// From "de|f": Tab to "12|345", ArrowDown to "x|" (clamped), ArrowUp to "1|21345", Enter to "x|2".
	for (const [move, mark] of [['Tab', '1'], ['ArrowDown', '2'], ['ArrowUp', '3'], ['Enter', '4']]) {
		await press(move);
		await type40(mark);
		await press('ArrowLeft');
	}
	await waitForFile(file, '| abc | def |\n| --- | --- |\n| 1321345 | 67890 |\n| x42 | y |\n');
});

test('a click far below a short note\'s last row, in the tab and in the panel, goes on writing there', async () => {
	for (const place of ['tab', 'panel']) {
		const { editor, file } = await openNote(place, 'below', 'only line\n');
		const last = await editor.getByRole('textbox', { name: 'Paragraph' }).last().boundingBox();
		const scroller = await editor.locator('[data-scrivet-scroll]').boundingBox();
		// Lower than the tail zone's first 120 px, inside the editor's own height.
		const y = Math.min(scroller.y + scroller.height - 10, last.y + last.height + 200);
		assert.ok(y > last.y + last.height + 130, `the editor leaves room below its rows (${y}); ${why()}`);
		await page.mouse.click(last.x + 40, y);
		await frames();
		await type40('more');
		await waitForFile(file, 'only line\n\nmore\n');
	}
});

test('an item lifted out of its parent by Shift+Tab, ahead of its sibling, keeps the typing', async () => {
	const { editor, file } = await openNote('tab', 'outdent', '- a\n    - bee\n    - c\n- d\n');
	await editor.getByRole('textbox', { name: 'List item' }).filter({ hasText: /^bee$/ }).click();
	await press('End');
	await press('Shift+Tab');
	await type40('s');
	await waitForFile(file, '- a\n    - c\n- bees\n- d\n');
});

test('"[[" typed in a note of a plain folder offers the file beside it, and Enter inserts the link', async () => {
	await writeFile(path.join(folder, 'Project plan.md'), 'plan\n');
	const { editor, file } = await openNote('tab', 'wiki', 'Notes\n');
	await clickEndOf(editor, 'Notes');
	await press('Enter');
	await type40('see [[Proj');
	const option = page.getByRole('listbox', { name: 'Wiki link autocomplete' }).getByRole('option', { name: /Project plan\.md/ });
	await option.waitFor(TIMEOUT).catch(() => assert.fail(`no candidate for [[Proj; ${why()}`));
	await key('Enter');
	await type40('next');
	await waitForFile(file, 'Notes\n\nsee [[./Project plan.md]] next\n');
});

test('a note typed in its tab while the File panel shows it, then in the panel, is saved with every key in order', async () => {
	const { editor, file } = await openNote('tab', 'both', 'Notes\n\nlast\n');
	const panel = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]');
	const row = (where, text) => where.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text}$`) });
	await row(panel, 'last').waitFor(SLOW).catch(() => assert.fail(`the File panel does not show the note; ${why()}`));
	await clickEndOf(editor, 'Notes');
	await type40(' in the tab');
	await press('Enter');
	await type40('a new line');
	// At once into the panel: it shows every key typed in the tab, and takes the keys typed there.
	await row(panel, 'last').click();
	await row(panel, 'a new line').waitFor(TIMEOUT).catch(async () => assert.fail(`the panel shows ${JSON.stringify(await panel.getByRole('textbox').allTextContents())}; ${why()}`));
	await press('End');
	await type40(' typed in the panel');
	await row(editor, 'last typed in the panel').waitFor(TIMEOUT).catch(async () => assert.fail(`the tab shows ${JSON.stringify(await editor.getByRole('textbox').allTextContents())}; ${why()}`));
	const expected = 'Notes in the tab\n\na new line\n\nlast typed in the panel\n';
	await waitForFile(file, expected);
	await press('Control+s');
	await waitForFile(file, expected);
});

test('in the tab of a note the File panel shows, a selection over two rows made with Shift and the arrows is what Delete, Backspace, typing, a cut, Enter and a paste act on, and Tab leaves it', async () => {
	const { editor, file } = await openNote('tab', 'across', 'Meeting\n');
	const panel = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]');
	await panel.getByRole('textbox').first().waitFor(SLOW).catch(() => assert.fail(`the File panel does not show the note; ${why()}`));
	await clickEndOf(editor, 'Meeting');
	// Each round types two rows, selects over them, acts and types "X"; the row left is the round's.
	const rounds = [
		[['Shift+ArrowUp', 'Delete'], 'oneX'],
		[['Shift+ArrowUp', 'Backspace'], 'oneX'],
		[['Shift+ArrowUp'], 'oneX'],
		[['Shift+ArrowUp', 'Control+x'], 'oneX'],
		[['ArrowUp', 'Home', 'Shift+ArrowDown', 'Delete'], 'Xtwo'],
		[['Shift+ArrowUp', 'Shift+Home'], 'X'],
		[['ArrowUp', 'Shift+ArrowDown', 'Shift+Home', 'Delete'], 'oneXtwo'],
		// Enter and a paste take the selection away first, then split the row or add a row a line.
		[['Shift+ArrowUp', 'Enter'], ['one', 'X']],
		[['Shift+ArrowUp', 'paste:a\nb'], ['onea', 'bX']],
		[['Shift+ArrowUp', 'Tab', 'Delete'], 'oneX']
	];
	const shown = ['Meeting'];
	for (const [keys, row] of rounds) {
		await key('Enter');
		await type40('one');
		await key('Enter');
		await type40('two');
		for (const k of keys) await (k.startsWith('paste:') ? pasteText(k.slice(6)) : key(k));
		await type40('X');
		await key('End');
		shown.push(...[row].flat());
		const rows = await editor.getByRole('textbox').allTextContents();
		assert.deepEqual(rows, shown, `after ${keys.join(' ')} the tab shows ${JSON.stringify(rows)}; ${why()}`);
	}
	const expected = `${shown.join('\n\n')}\n`;
	await waitForFile(file, expected);
	const inPanel = () => panel.getByRole('textbox').allTextContents();
	for (let end = Date.now() + 5_000; Date.now() < end && JSON.stringify(await inPanel()) !== JSON.stringify(shown); ) await frames();
	assert.deepEqual(await inPanel(), shown, `the File panel; ${why()}`);
	await press('Control+s');
	await waitForFile(file, expected);
});

test('in the tab of a note the File panel shows, a fence typed in a quote, a toggle and a callout opens a code block in each, and the lines after it are kept', async () => {
	const { editor, file } = await openNote('tab', 'fence-in', 'Notes\n\n+++ More\nbody\n+++\n\n> [!note] Tip\n> inside\n');
	const panel = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]');
	await panel.getByRole('textbox').first().waitFor(SLOW).catch(() => assert.fail(`the File panel does not show the note; ${why()}`));
	const fenceAfter = async (lines) => {
		await press('Enter');
		await type40('```');
		await key('Enter');
		for (const line of lines) {
			await type40(line);
			await key('Enter');
		}
		await type40('```');
		await press('Enter');
		await type40('after');
	};
	await clickEndOf(editor, 'Notes');
	await press('Enter');
	await type40('> quoted');
	await fenceAfter(['code one', 'two']);
	await clickEndOf(editor, 'body');
	await fenceAfter(['in toggle']);
	await clickEndOf(editor, 'inside');
	await fenceAfter(['in callout']);
	const expected =
		'Notes\n\n> quoted\n>\n> ```\n> code one\n> two\n> ```\n>\n> after\n\n+++ More\nbody\n\n```\nin toggle\n```\n\nafter\n+++\n\n> [!note] Tip\n> inside\n>\n> ```\n> in callout\n> ```\n>\n> after\n';
	await waitForFile(file, expected);
	for (const [where, name] of [[editor, 'tab'], [panel, 'File panel']]) {
		const code = () => where.locator('[data-block-kind="codeFence"] .cm-line').allTextContents();
		for (let end = Date.now() + 5_000; Date.now() < end && JSON.stringify(await code()) !== JSON.stringify(['code one', 'two', 'in toggle', 'in callout']); ) await frames();
		assert.deepEqual(await code(), ['code one', 'two', 'in toggle', 'in callout'], `the code blocks in the ${name}; ${why()}`);
	}
	await press('Control+s');
	await waitForFile(file, expected);
});

test('in the tab of a note the File panel shows, a list typed in a quote and in a callout goes on at Enter, ends at Enter on an empty item, and the line after it is kept', async () => {
	const { editor, file } = await openNote('tab', 'list-in', 'Notes\n\n> [!note] Tip\n> inside\n');
	const panel = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]');
	await panel.getByRole('textbox').first().waitFor(SLOW).catch(() => assert.fail(`the File panel does not show the note; ${why()}`));
	const listAfter = async (first, marker) => {
		await press('Enter');
		await type40(`${marker}${first}`);
		await press('Enter');
		await type40('second');
		await press('Enter');
		await press('Enter');
		await type40('after list');
	};
	await clickEndOf(editor, 'Notes');
	await press('Enter');
	await type40('> quoted');
	await listAfter('first', '1. ');
	await clickEndOf(editor, 'inside');
	await listAfter('one', '- ');
	const expected = 'Notes\n\n> quoted\n>\n> 1. first\n> 2. second\n>\n> after list\n\n> [!note] Tip\n> inside\n>\n> - one\n> - second\n>\n> after list\n';
	await waitForFile(file, expected);
	for (const [where, name] of [[editor, 'tab'], [panel, 'File panel']]) {
		const items = () => where.locator('[role="textbox"][aria-label="List item"]').allTextContents();
		for (let end = Date.now() + 5_000; Date.now() < end && JSON.stringify(await items()) !== JSON.stringify(['first', 'second', 'one', 'second']); ) await frames();
		assert.deepEqual(await items(), ['first', 'second', 'one', 'second'], `the list items in the ${name}; ${why()}`);
	}
});

test('in the tab of a note the File panel shows, a list typed on a quote\'s first line goes on at Enter, Ctrl+B over two rows makes the typed text bold, and a selection into a table keeps the table', async () => {
	const { editor, file } = await openNote('tab', 'first-line', 'Notes\n\nabove\n\nbefore table\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n');
	const panel = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]');
	await panel.getByRole('textbox').first().waitFor(SLOW).catch(() => assert.fail(`the File panel does not show the note; ${why()}`));
	await clickEndOf(editor, 'Notes');
	await press('Enter');
	await type40('> 1. first');
	await press('Enter');
	await type40('second');
	await press('Enter');
	await press('Enter');
	await type40('after list');
	await clickEndOf(editor, 'above');
	await key('Enter');
	await type40('one');
	await key('Enter');
	await type40('two');
	await key('Shift+ArrowUp');
	await key('Control+b');
	await type40('bold');
	await clickEndOf(editor, 'before table');
	await key('Shift+ArrowDown');
	await key('Delete');
	await type40(' kept');
	const expected = 'Notes\n\n>\n> 1. first\n> 2. second\n>\n> after list\n\nabove\n\none**bold**\n\nbefore table kept\n\n|  | b |\n| --- | --- |\n| 1 | 2 |\n';
	await waitForFile(file, expected);
	for (const [where, name] of [[editor, 'tab'], [panel, 'File panel']]) {
		const shown = () => where.evaluate((root) => ({
			items: [...root.querySelectorAll('[role="textbox"][aria-label="List item"]')].map((e) => e.textContent),
			bold: [...root.querySelectorAll('[role="textbox"] strong')].map((e) => e.textContent),
			// An empty cell draws a zero-width space to hold the caret.
			cells: [...root.querySelectorAll('[role="textbox"][aria-label^="Table"]')].map((e) => e.textContent.replace(/\u200b/g, '')),
			// The quote opened by the list draws no empty row above its items.
			emptyQuoteRows: [...root.querySelectorAll('[role="textbox"][aria-label="Blockquote"]')].filter((e) => e.textContent.replace(/\u200b/g, '') === '' && e.getBoundingClientRect().height > 1).length
		}));
		const want = { items: ['first', 'second'], bold: ['bold'], cells: ['', 'b', '1', '2'], emptyQuoteRows: 0 };
		for (let end = Date.now() + 5_000; Date.now() < end && JSON.stringify(await shown()) !== JSON.stringify(want); ) await frames();
		assert.deepEqual(await shown(), want, `the ${name}; ${why()}`);
	}
	await press('Control+s');
	await waitForFile(file, expected);
});

// A fence typed at the top, in a quote, a callout and a toggle; its code, then the note's own steps.
const FENCES = [
	['at the top', 'Notes\n', 'Notes', [], 'Notes\n\n```\nlet a = 1;\n```\n', 'Notes\n\n```\n\n```\n', 'Notes\n\n\\```\n'],
	['in a quote', 'Notes\n', 'Notes', ['> quoted', 'Enter'], 'Notes\n\n> quoted\n>\n> ```\n> let a = 1;\n> ```\n', 'Notes\n\n> quoted\n>\n> ```\n>\n> ```\n', 'Notes\n\n> quoted\n>\n> \\```\n'],
	['in a callout', 'Notes\n\n> [!note] Tip\n> inside\n', 'inside', [], 'Notes\n\n> [!note] Tip\n> inside\n>\n> ```\n> let a = 1;\n> ```\n', 'Notes\n\n> [!note] Tip\n> inside\n>\n> ```\n>\n> ```\n', 'Notes\n\n> [!note] Tip\n> inside\n>\n> \\```\n'],
	['in a toggle', 'Notes\n\n+++ More\nbody\n+++\n', 'body', [], 'Notes\n\n+++ More\nbody\n\n```\nlet a = 1;\n```\n+++\n', 'Notes\n\n+++ More\nbody\n\n```\n\n```\n+++\n', 'Notes\n\n+++ More\nbody\n\n\\```\n+++\n']
];

test('in the tab of a note the File panel shows, code typed in a new fence and undone with the caret still in it is saved as shown, and as many redos bring it back: at the top, in a quote, a callout and a toggle', async () => {
	for (const [where, start, line, before, typed, undone, unfenced] of FENCES) {
		const { editor, file } = await openNote('tab', 'fence-undo', start);
		const panel = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"] [data-scrivet-editor]');
		await panel.getByRole('textbox').first().waitFor(SLOW).catch(() => assert.fail(`the File panel does not show the note; ${why()}`));
		await clickEndOf(editor, line);
		await press('Enter');
		for (const part of before) await (part === 'Enter' ? press(part) : type40(part));
		await type40('```');
		await key('Enter');
		await type40('let a = 1;');
		await waitForFile(file, typed);
		const code = async () => JSON.stringify([await editor.locator('[data-block-kind="codeFence"] .cm-line').allTextContents(), await panel.locator('[data-block-kind="codeFence"] .cm-line').allTextContents()]);
		// Each step: the note on disk and the code both editors show.
		for (const [step, saved, shown] of [['Control+z', undone, [[''], ['']]], ['Control+z', unfenced, [[], []]], ['Control+Shift+z', undone, [[''], ['']]], ['Control+Shift+z', typed, [['let a = 1;'], ['let a = 1;']]]]) {
			await key(step);
			await waitForFile(file, saved);
			for (let end = Date.now() + 5_000; Date.now() < end && (await code()) !== JSON.stringify(shown); ) await frames();
			assert.equal(await code(), JSON.stringify(shown), `${where}, after ${step}, the code in the tab and the File panel; ${why()}`);
		}
		await key('Control+s');
		await waitForFile(file, typed);
	}
});

test('a callout\'s and a toggle\'s title and a fence\'s language typed in a note\'s tab are saved with the caret still in them, and kept after a reload', async () => {
	const fields = [
		['Callout title', 'Notes\n\n> [!note] Tip\n> inside\n', 'Notes\n\n> [!note] Tip kept\n> inside\n'],
		['Toggle title', 'Notes\n\n+++ More\nbody\n+++\n', 'Notes\n\n+++ More kept\nbody\n+++\n'],
		['Code block language', 'Notes\n\n```\ncode\n```\n', 'Notes\n\n```kept\ncode\n```\n']
	];
	for (const [label, start, saved] of fields) {
		const { editor, file } = await openNote('tab', 'field', start);
		await editor.getByRole('textbox', { name: label }).click();
		await key('End');
		await type40(label === 'Code block language' ? 'kept' : ' kept');
		await waitForFile(file, saved);
		await page.reload();
		await openInExplorerTab(page, folder, { viewMode: 'details' });
		assert.equal(await readFile(file, 'utf8'), saved, `${label}: the note after a reload; ${why()}`);
	}
});
