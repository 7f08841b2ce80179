// A long note in a note's tab, used as a person does: typed into at a person's pace in its middle and
// at its end, searched with the page's find, a row dragged where most rows are not mounted, and the
// table of contents listing every heading. The saved file is read byte for byte. One program serves
// every test.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pageErrors } from '../lib/page.mjs';
import { launchBrowser, startQuorex } from '../lib/quorex.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const TIMEOUT = { timeout: 20_000 };
const BLOCKS = 2000;

let scratch;
let folder;
let quorex;
let browser;
let page;
let why;
let opened = 0;

before(async () => {
	scratch = await mkdtemp(path.join(tmpdir(), 'quorex-long-'));
	folder = await realpath(scratch);
	await writeFile(path.join(folder, 'seed.md'), 'seed\n');
	quorex = await startQuorex([]);
	browser = await launchBrowser();
	const context = await browser.newContext({ viewport: { width: 1500, height: 950 }, locale: 'en-US' });
	page = await context.newPage();
	const errors = pageErrors(page);
	why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', { timeout: 120_000 });
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['seed.md'], why);
});

after(async () => {
	await browser?.close();
	await quorex?.stop();
	await rm(scratch, { recursive: true, force: true });
});

/** Paragraphs "line N", with a heading every hundred rows; `head` goes first. */
const longNote = (head = []) => [...head, ...Array.from({ length: BLOCKS }, (_, i) => (i % 100 === 0 ? `## Part ${i / 100}` : `line ${i}`))].join('\n\n') + '\n';

const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

async function press(key) {
	await page.keyboard.press(key);
	await frames();
}

const typeSlowly = (text) => page.keyboard.type(text, { delay: 70 });

async function waitForFile(file, expected) {
	let onDisk = '';
	const end = Date.now() + 20_000;
	while (Date.now() < end) {
		onDisk = await readFile(file, 'utf8');
		if (onDisk === expected) return;
		await new Promise((r) => setTimeout(r, 100));
	}
	assert.equal(onDisk, expected, `the saved note; ${why()}`);
}

async function openNote(name, text) {
	opened += 1;
	const file = path.join(folder, `${name}-${opened}.md`);
	await writeFile(file, text);
	for (const tab of await page.locator('[data-center-tab]').filter({ hasText: /\.md/ }).all()) {
		await tab.hover();
		await tab.getByRole('button', { name: 'Close tab' }).click();
		await tab.waitFor({ state: 'detached', ...TIMEOUT });
	}
	const row = page.locator(`[role="row"][data-path="${file}"] .details__name-text`);
	await row.waitFor(TIMEOUT).catch(() => assert.fail(`no row for ${file}; ${why()}`));
	await row.dblclick();
	const editor = page.locator('[data-module="page-tab"] [data-scrivet-editor]');
	await editor.getByRole('textbox').first().waitFor(TIMEOUT).catch(() => assert.fail(`the note did not open; ${why()}`));
	return { editor, file };
}

const paragraph = (editor, text) => editor.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${text}$`) });

/** Scrolls as a person does, with the wheel over the note, until the paragraph's row is mounted. */
async function scrollTo(editor, text) {
	const box = await editor.boundingBox();
	await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
	const row = paragraph(editor, text);
	for (let i = 0; i < 400 && (await row.count()) === 0; i++) {
		const at = await editor.locator('.md-block-stand-in', { hasText: new RegExp(`^${text}$`, 'm') }).first().boundingBox();
		await page.mouse.wheel(0, at && at.y < box.y ? -600 : 600);
		await frames();
	}
	await row.scrollIntoViewIfNeeded(TIMEOUT);
	return row;
}

test('a long note mounts only the rows near the viewport and types in its middle and at its end', async () => {
	const text = longNote();
	const { editor, file } = await openNote('long', text);
	assert.ok((await editor.locator('[data-block-id]').count()) < 400, 'only the rows near the viewport are mounted');
	const middle = await scrollTo(editor, 'line 1001');
	await middle.click();
	await press('End');
	await typeSlowly(' typed here');
	await press('Enter');
	await typeSlowly('a new line');
	const end = await scrollTo(editor, `line ${BLOCKS - 1}`);
	await end.click();
	await press('End');
	await typeSlowly(' and the end');
	await press('Control+s');
	const expected = text.replace('line 1001\n', 'line 1001 typed here\n\na new line\n').replace(`line ${BLOCKS - 1}\n`, `line ${BLOCKS - 1} and the end\n`);
	await waitForFile(file, expected);
	// Scrolled back up, the typed rows are drawn as saved.
	await (await scrollTo(editor, 'a new line')).waitFor(TIMEOUT);
	await paragraph(editor, 'line 1001 typed here').waitFor(TIMEOUT);
});

test("the page's find reaches a row that is not mounted and brings it into view", async () => {
	const { editor } = await openNote('find', longNote());
	await paragraph(editor, 'line 1').waitFor(TIMEOUT);
	assert.equal(await paragraph(editor, 'line 1777').count(), 0);
	assert.ok(await page.evaluate(() => window.find('line 1777')), 'find sees the text');
	const row = paragraph(editor, 'line 1777');
	await row.waitFor(TIMEOUT).catch(() => assert.fail(`the found row was not mounted; ${why()}`));
	const [r, e] = [await row.boundingBox(), await editor.boundingBox()];
	assert.ok(r.y >= e.y - r.height && r.y <= e.y + e.height, 'the found row is on screen');
});

test('a row dragged by its grip far down a long note lands where it was dropped', async () => {
	const text = longNote();
	const { editor, file } = await openNote('drag', text);
	await scrollTo(editor, 'line 1550');
	const rowOf = (t) => editor.locator('.md-block-row', { has: page.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: new RegExp(`^${t}$`) }) });
	const drag = rowOf('line 1550');
	await drag.hover();
	const g = await drag.getByRole('button', { name: 'Block actions' }).boundingBox();
	const target = await rowOf('line 1553').boundingBox();
	await page.mouse.move(g.x + g.width / 2, g.y + g.height / 2);
	await page.mouse.down();
	await page.mouse.move(g.x + g.width / 2, g.y + 20, { steps: 8 });
	await page.mouse.move(target.x + 50, target.y + target.height * 0.75, { steps: 8 });
	await page.locator('.dnd-tree-indicator[data-placement="after"]').waitFor(TIMEOUT);
	await page.mouse.up();
	await press('Control+s');
	await waitForFile(file, text.replace('line 1550\n\nline 1551\n\nline 1552\n\nline 1553\n', 'line 1551\n\nline 1552\n\nline 1553\n\nline 1550\n'));
});

test('the table of contents of a long note lists the headings of rows that are not mounted', async () => {
	const { editor } = await openNote('outline', longNote(['::toc']));
	const toc = editor.getByRole('navigation', { name: 'Table of contents' });
	await toc.waitFor(TIMEOUT);
	const last = `Part ${BLOCKS / 100 - 1}`;
	await toc.getByText(last, { exact: true }).waitFor(TIMEOUT);
	assert.equal(await editor.getByRole('textbox', { name: 'Heading' }).filter({ hasText: new RegExp(`^${last}$`) }).count(), 0, 'the last heading is not mounted');
});

test('a note long enough to be read a part at a time takes typing at once at its start and later at its end, and saves whole', async () => {
	// About 200 KiB: its first screen is drawn before the rest is read.
	const text = Array.from({ length: 5000 }, (_, i) => `row ${i} of a note long enough to be read a part at a time`).join('\n') + '\n';
	const { editor, file } = await openNote('first-screen', text);
	const first = paragraph(editor, 'row 0 of a note long enough to be read a part at a time');
	await first.click();
	await press('Home');
	await typeSlowly('At once: ');
	const last = 'row 4999 of a note long enough to be read a part at a time';
	const end = await scrollTo(editor, last);
	await end.click();
	await press('End');
	await typeSlowly(' and the end');
	await press('Control+s');
	await waitForFile(file, `At once: ${text.slice(0, -1)} and the end\n`);
	assert.equal(await page.locator('[data-scrivet-editor][data-reading-rest]').count(), 0, 'the whole note is read');
});
