// A Markdown file in the File panel: its heading drawn, raw-mode typing saved to disk, an outside
// write while edits are pending shown as a conflict, and the window's Close kept open over it.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, openTwoPanes, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };
const SHOTS = process.env.QUOREX_SHOTS ?? tmpdir();

/** A new folder for the test `t`, removed after it. */
async function ownFolder(t) {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-markdown-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	return folder;
}

test('a Markdown file shows its heading, saves raw edits, reports an outside change and keeps the window open on Close', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 950 } });
	const folder = await ownFolder(t);
	const file = path.join(folder, 'notes.md');
	await writeFile(file, '# Project notes\r\n\r\nFirst paragraph.\r\n');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['notes.md'], why);
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();

	const panel = page.locator('[data-module="preview"]');
	const preview = panel.locator('[data-provider="quorex.markdown.preview"]');
	await preview.locator('[data-scrivet-editor]').getByRole('heading', { level: 1, name: 'Project notes' }).waitFor(TIMEOUT);
	await page.screenshot({ path: path.join(SHOTS, 'quorex-markdown-rich.png') });

	await preview.getByRole('button', { name: 'Switch to raw markdown' }).click();
	const editor = preview.locator('[data-markdown-raw] .cm-content');
	await editor.waitFor(TIMEOUT);
	await editor.click();
	await page.keyboard.press('Control+End');
	await page.keyboard.type('Typed in raw mode.');
	const saved = async () => readFile(file, 'utf8');
	for (let i = 0; i < 100 && !(await saved()).includes('Typed in raw mode.'); i++) await new Promise((r) => setTimeout(r, 100));
	const onDisk = await saved();
	assert.ok(onDisk.includes('Typed in raw mode.'), `the typed text reaches the disk: ${JSON.stringify(onDisk)}; ${why()}`);
	assert.ok(onDisk.startsWith('# Project notes\r\n\r\n'), `the file keeps its CR LF line ends: ${JSON.stringify(onDisk)}`);

	// A pending edit, then another program writes the file before the autosave runs.
	await page.keyboard.type(' More.');
	await writeFile(file, '# Rewritten elsewhere\n');
	const banner = preview.locator('[data-markdown-save-error]');
	await banner.getByText('The markdown file changed outside Quorex.').waitFor(TIMEOUT);
	assert.equal(await banner.getByRole('button', { name: 'Reload' }).count(), 1);
	assert.equal(await banner.getByRole('button', { name: 'Overwrite' }).count(), 1);
	assert.equal(await readFile(file, 'utf8'), '# Rewritten elsewhere\n', 'the outside write is kept');
	await page.screenshot({ path: path.join(SHOTS, 'quorex-markdown-conflict.png') });

	await page.getByRole('button', { name: 'Close window' }).first().click();
	const summary = page.getByRole('dialog').filter({ hasText: 'Some documents could not be saved' });
	await summary.waitFor(TIMEOUT);
	await summary.getByText('notes.md').waitFor(TIMEOUT);
	assert.equal(await summary.getByText('The markdown file changed outside Quorex.').count(), 1, why());
	await page.screenshot({ path: path.join(SHOTS, 'quorex-markdown-close-summary.png') });
	await summary.getByRole('button', { name: 'Return to Quorex' }).click();
	await summary.waitFor({ state: 'detached', ...TIMEOUT });

	// The window is still there: its page still reaches the core, and the conflict waits to be resolved.
	assert.ok(typeof (await callCore(page, 'get_system_paths_cmd', {})) === 'object', why());
	await panel.getByRole('button', { name: 'Switch to rich editor' }).waitFor(TIMEOUT);
	assert.equal(await banner.getByText('The markdown file changed outside Quorex.').count(), 1, 'the conflict stays to be resolved');
	await page.locator(`[role="row"][data-path="${file}"]`).waitFor(TIMEOUT);
});

test('in the File panel\'s rich editor "/" opens the block menu, whose Divider goes into the note', async (t) => {
	const { page, why } = await mainPage({ viewport: { width: 1500, height: 950 } });
	const folder = await ownFolder(t);
	const file = path.join(folder, 'slash.md');
	await writeFile(file, 'Before the line.\n');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['slash.md'], why);
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).click();
	const preview = page.locator('[data-module="preview"] [data-provider="quorex.markdown.preview"]');
	const paragraph = preview.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^Before the line\.$/ });
	await paragraph.waitFor(TIMEOUT);
	await paragraph.click();
	await page.keyboard.press('End');
	await page.keyboard.press('Enter');
	await page.keyboard.type('/');
	const slash = page.getByRole('listbox', { name: 'Insert block' });
	await slash.waitFor(TIMEOUT);
	await page.keyboard.type('divider');
	await slash.getByRole('option', { name: /Divider/ }).first().waitFor(TIMEOUT);
	await page.keyboard.press('Enter');
	await slash.waitFor({ state: 'detached', ...TIMEOUT });
	let onDisk = '';
	for (let i = 0; i < 100 && !/^Before the line\.\n\n(---|\*\*\*|___)\n/.test(onDisk); i++) {
		await new Promise((r) => setTimeout(r, 100));
		onDisk = await readFile(file, 'utf8');
	}
	assert.match(onDisk, /^Before the line\.\n\n(---|\*\*\*|___)\n/, `the divider reaches the disk: ${JSON.stringify(onDisk)}; ${why()}`);
});

test('a double-click opens a Markdown file in a tab of its own, and its Close tab closes it without a page error', async (t) => {
	const { page, errors, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	const folder = await ownFolder(t);
	const file = path.join(folder, 'tabbed.md');
	await writeFile(file, '# Tabbed\n\ntext\n');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['tabbed.md'], why);
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).dblclick();
	const tab = page.locator('[data-center-tab]').filter({ hasText: 'tabbed.md' });
	await tab.waitFor(TIMEOUT);
	await page.locator('[data-module="page-tab"]').getByRole('heading', { level: 1, name: 'Tabbed' }).waitFor(TIMEOUT);
	await tab.hover();
	await tab.getByRole('button', { name: 'Close tab' }).click();
	await tab.waitFor({ state: 'detached', ...TIMEOUT });
	await page.locator(`[role="row"][data-path="${file}"]`).waitFor(TIMEOUT);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
});

/** Opens the note `file` in a tab from its row and types a new line after "Agenda"; answers the tab's view. */
async function openAndTypeBefore(page, file) {
	await page.locator(`[role="row"][data-path="${file}"] .details__name-text`).dblclick();
	const tabView = page.locator('[data-module="page-tab"]');
	const agenda = tabView.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^Agenda$/ });
	await agenda.waitFor(TIMEOUT);
	await agenda.click();
	await page.keyboard.press('End');
	await page.keyboard.press('Enter');
	await page.keyboard.type('typed before', { delay: 40 });
	return tabView;
}

/** Types the rest of the moved note's line and saves it: the file at `moved` holds every word, with no banner. */
async function typeOnAndSave({ page, errors, why }, tabView, moved) {
	await page.keyboard.type(' and after', { delay: 40 });
	await page.keyboard.press('Control+s');
	const expected = '# Meeting\n\nAgenda\n\ntyped before and after\n';
	let onDisk = '';
	for (let i = 0; i < 100 && onDisk !== expected; i++) {
		await new Promise((r) => setTimeout(r, 100));
		onDisk = await readFile(moved, 'utf8').catch(() => '');
	}
	assert.equal(onDisk, expected, why());
	assert.equal(await tabView.locator('[data-markdown-save-error]').count(), 0, 'no "moved or deleted" banner');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), [], why());
}

test('a note being typed in its tab follows its file renamed by another program, and every word reaches the new name', async (t) => {
	const { page, errors, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	const folder = await ownFolder(t);
	const file = path.join(folder, 'Meeting.md');
	const moved = path.join(folder, 'Renamed.md');
	await writeFile(file, '# Meeting\n\nAgenda\n');
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['Meeting.md'], why);
	const tabView = await openAndTypeBefore(page, file);
	await rename(file, moved);
	await page.locator('[data-center-tab]').filter({ hasText: 'Renamed.md' }).waitFor(TIMEOUT);
	// The File panel, which showed the selected note, shows it at its new name too.
	await page.locator('[data-module="preview"] [data-scrivet-editor]').getByText('typed before').waitFor(TIMEOUT);
	assert.equal(await page.locator('[data-module="preview"]').getByText('No file selected').count(), 0, why());
	await typeOnAndSave({ page, errors, why }, tabView, moved);
	assert.deepEqual(await readdir(folder), ['Renamed.md'], 'nothing is written at the old name');
});

test('a note being typed in its tab follows its file moved by another program into the folder the other pane shows', async (t) => {
	const { page, errors, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	const folder = await ownFolder(t);
	const other = await ownFolder(t);
	const file = path.join(folder, 'Meeting.md');
	const moved = path.join(other, 'Meeting.md');
	await writeFile(file, '# Meeting\n\nAgenda\n');
	await openTwoPanes(page, folder, other, { l: { viewMode: 'details' }, r: { viewMode: 'details' } });
	await page.locator(`[role="row"][data-path="${file}"]`).waitFor(TIMEOUT);
	const tabView = await openAndTypeBefore(page, file);
	await rename(file, moved);
	await page.locator(`[role="row"][data-path="${moved}"]`).waitFor(TIMEOUT);
	await typeOnAndSave({ page, errors, why }, tabView, moved);
	assert.deepEqual(await readdir(folder), [], 'nothing is written at the old place');
});

test('a note being typed in its tab follows its file cut and pasted into another folder, and every word reaches the new place', async (t) => {
	const { page, errors, why } = await mainPage({ viewport: { width: 1400, height: 900 } });
	const folder = await ownFolder(t);
	const file = path.join(folder, 'Meeting.md');
	const sub = path.join(folder, 'sub');
	const moved = path.join(sub, 'Meeting.md');
	await writeFile(file, '# Meeting\n\nAgenda\n');
	await mkdir(sub);
	await openInExplorerTab(page, folder, { viewMode: 'details' });
	await waitForNames(page, ['sub', 'Meeting.md'], why);
	const tabView = await openAndTypeBefore(page, file);
	// Back to the folder's tab: the note cut there and pasted into "sub".
	await page.locator('[data-center-tab]').filter({ hasText: path.basename(folder) }).click();
	// The double-click left the note selected (a click on it alone would deselect it).
	const note = page.locator(`[role="row"][data-path="${file}"]`);
	if ((await note.getAttribute('aria-selected')) !== 'true') await note.click();
	await page.keyboard.press('Control+X');
	await page.locator(`[role="row"][data-path="${sub}"] .details__name-text`).dblclick();
	await waitForNames(page, [], why);
	await page.keyboard.press('Control+V');
	await page.locator(`[role="row"][data-path="${moved}"]`).waitFor(TIMEOUT);
	// The note's tab, still named for it, takes the rest of the typing.
	await page.locator('[data-center-tab]').filter({ hasText: 'Meeting.md' }).click();
	const typed = tabView.getByRole('textbox', { name: 'Paragraph' }).filter({ hasText: /^typed before$/ });
	await typed.waitFor(TIMEOUT);
	await typed.click();
	await page.keyboard.press('End');
	await typeOnAndSave({ page, errors, why }, tabView, moved);
	assert.deepEqual(await readdir(folder), ['sub'], 'nothing is written at the old place');
});
