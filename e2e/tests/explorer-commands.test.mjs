import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });

const TIMEOUT = { timeout: 15_000 };

test('a file’s context menu renames it through the prompt and moves it to the trash after confirming', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-commands-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'draft.txt'), 'text');
	await writeFile(path.join(folder, 'keep.txt'), 'text');

	const { quorex, page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await waitForNames(page, ['draft.txt', 'keep.txt'], why);
	const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);

	// The menu acts on the row it opened on: an unselected row becomes the only selection.
	await row('keep.txt').click();
	await row('draft.txt').click({ button: 'right' });
	assert.deepEqual(
		[await row('draft.txt').getAttribute('aria-selected'), await row('keep.txt').getAttribute('aria-selected')],
		['true', 'false']
	);
	// Escape closes the menu while the list keeps the focus, and leaves the selection.
	await page.keyboard.press('Escape');
	await page.getByRole('menu', { name: 'File options' }).waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await row('draft.txt').getAttribute('aria-selected'), 'true');
	await row('draft.txt').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Rename File' }).click();
	const name = page.getByRole('textbox', { name: 'Rename File' });
	assert.equal(await name.inputValue(), 'draft.txt');
	await name.fill('final.txt');
	await page.getByRole('button', { name: 'OK', exact: true }).click();
	await waitForNames(page, ['final.txt', 'keep.txt'], why);
	assert.ok(existsSync(path.join(folder, 'final.txt')));

	await row('final.txt').click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Move to Trash' }).click();
	await page.getByText('Move "final.txt" to the trash?').waitFor(TIMEOUT);
	await page.getByRole('button', { name: 'Move to Trash' }).click();
	await waitForNames(page, ['keep.txt'], why);
	assert.ok(!existsSync(path.join(folder, 'final.txt')));
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('Delete on three files, one removed by another program before the confirm, trashes the other two and names the one', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-commands-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	for (const name of ['1.txt', '2.txt', '3.txt']) await writeFile(path.join(folder, name), `content of ${name}`);

	const { quorex, page, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['1.txt', '2.txt', '3.txt'], why);
	await page.locator(`[role="row"][data-path="${path.join(folder, '1.txt')}"]`).click();
	await page.keyboard.press('Control+A');
	await page.keyboard.press('Delete');
	await page.getByText('Move 3 items to the trash?').waitFor(TIMEOUT);
	await rm(path.join(folder, '2.txt'));
	await page.getByRole('button', { name: 'Move to Trash' }).click();
	const failed = page.getByRole('alert').filter({ hasText: 'Failed to move multiple items to trash' });
	await failed.waitFor(TIMEOUT).catch(() => assert.fail(`no failure said; ${why()}`));
	assert.match(await failed.textContent(), /2\.txt: No such file or directory/);
	await waitForNames(page, [], why);
	const trash = path.join(quorex.dirs.XDG_DATA_HOME, 'Trash', 'files');
	// The shared home's trash also holds what the file's other tests trashed.
	assert.deepEqual((await readdir(trash)).filter((name) => /^\d\.txt/.test(name)).sort(), ['1.txt', '3.txt']);
	for (const name of ['1.txt', '3.txt']) assert.equal(await readFile(path.join(trash, name), 'utf8'), `content of ${name}`);
	for (const button of await page.getByRole('alert').getByRole('button', { name: 'Dismiss' }).all()) await button.click().catch(() => {});
});

test('the command bar runs Select All on the Explorer tab', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-command-bar-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'one.txt'), '1');
	await writeFile(path.join(folder, 'two.txt'), '2');

	const { quorex, page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await waitForNames(page, ['one.txt', 'two.txt'], why);

	await page.keyboard.press('Control+P');
	const search = page.getByPlaceholder('Search commands...');
	await search.waitFor(TIMEOUT);
	await search.fill('select all');
	await search.press('Enter');
	await page.waitForFunction(() => document.querySelectorAll('[role="row"][aria-selected="true"]').length === 2, null, TIMEOUT).catch(() => assert.fail(`the rows were not selected; ${why()}`));
	assert.equal(await search.count(), 0);
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('after Move to Trash from a row’s menu, focus is on the pane’s grid and the arrow keys still select', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-commands-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	for (const name of ['a.txt', 'b.txt', 'c.txt']) await writeFile(path.join(folder, name), name);

	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['a.txt', 'b.txt', 'c.txt'], why);
	await page.locator(`[role="row"][data-path="${path.join(folder, 'b.txt')}"]`).click({ button: 'right' });
	await page.getByRole('menuitem', { name: 'Move to Trash' }).click();
	await page.getByRole('button', { name: 'Move to Trash' }).click();
	await waitForNames(page, ['a.txt', 'c.txt'], why);

	await page
		.waitForFunction(() => document.activeElement?.getAttribute('role') === 'grid', undefined, TIMEOUT)
		.catch(async () => assert.fail(`focus is on ${await page.evaluate(() => document.activeElement?.tagName)}; ${why()}`));
	await page.keyboard.press('ArrowDown');
	await page.locator('[role="row"][aria-selected="true"]').first().waitFor(TIMEOUT).catch(() => assert.fail(`ArrowDown selected nothing; ${why()}`));
});

test('Debug File from the command bar shows the selected file’s raw data and copies it', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-debug-file-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const body = 'x'.repeat(1234);
	await writeFile(path.join(folder, 'report.txt'), body);
	await writeFile(path.join(folder, 'other.txt'), 'o');
	await mkdir(path.join(folder, 'sub'));

	const { page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await waitForNames(page, ['sub', 'other.txt', 'report.txt'], why);
	await page.locator(`[role="row"][data-path="${path.join(folder, 'report.txt')}"]`).click();

	await page.keyboard.press('Control+P');
	const search = page.getByPlaceholder('Search commands...');
	await search.waitFor(TIMEOUT);
	await search.fill('debug file');
	await search.press('Enter');

	const dialog = page.getByRole('dialog').filter({ hasText: 'Debug File - report.txt' });
	await dialog.waitFor(TIMEOUT).catch(() => assert.fail(`the Debug File dialog did not open; ${why()}`));
	await dialog.getByText(path.join(folder, 'report.txt'), { exact: true }).waitFor(TIMEOUT);
	const json = dialog.getByTestId('debug-file-json');
	await json.waitFor(TIMEOUT);
	const payload = JSON.parse(await json.textContent());
	assert.deepEqual(Object.keys(payload), ['listingEntry', 'contextKeys', 'stat', 'metadata', 'workspaceProperties']);
	assert.equal(payload.stat.size, 1234);
	assert.equal(payload.listingEntry.path, path.join(folder, 'report.txt'));
	assert.ok(payload.contextKeys.includes('hasSingleSelection'));
	assert.deepEqual(payload.workspaceProperties, { skipped: 'Current directory is not a workspace' });
	assert.match(await json.textContent(), /\n {2}"stat": \{\n {4}"size": 1234,/);

	await dialog.getByRole('button', { name: 'Copy JSON' }).click();
	await dialog.getByRole('status').filter({ hasText: /^(Copied|Copy failed)$/ }).waitFor(TIMEOUT);
	await dialog.getByRole('button', { name: 'Close' }).click();
	await dialog.waitFor({ state: 'detached', ...TIMEOUT });

	// A folder: its own size and time, and metadata skipped.
	await page.locator(`[role="row"][data-path="${path.join(folder, 'sub')}"]`).click();
	await page.keyboard.press('Control+P');
	await search.waitFor(TIMEOUT);
	await search.fill('debug file');
	await search.press('Enter');
	const folderDialog = page.getByRole('dialog').filter({ hasText: 'Debug File - sub' });
	await folderDialog.waitFor(TIMEOUT).catch(() => assert.fail(`the folder's Debug File did not open; ${why()}`));
	const folderJson = folderDialog.getByTestId('debug-file-json');
	await folderJson.waitFor(TIMEOUT);
	const folderPayload = JSON.parse(await folderJson.textContent());
	assert.equal(typeof folderPayload.stat.size, 'number', JSON.stringify(folderPayload.stat));
	assert.equal(typeof folderPayload.stat.modified, 'number', JSON.stringify(folderPayload.stat));
	assert.deepEqual(folderPayload.metadata, { skipped: 'Metadata extraction applies to files only' });
	await folderDialog.getByRole('button', { name: 'Close' }).click();
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('the mouse’s side buttons in the list go back to the folder before and forward again', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-side-buttons-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await mkdir(path.join(folder, 'inner'));
	await writeFile(path.join(folder, 'inner', 'deep.txt'), 'text');
	await writeFile(path.join(folder, 'top.txt'), 'text');

	const { page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await waitForNames(page, ['inner', 'top.txt'], why);
	await page.locator(`[role="row"][data-path="${path.join(folder, 'inner')}"]`).dblclick();
	await waitForNames(page, ['deep.txt'], why);
	// A person's side button: press, release and the click that follows, each on the list.
	const side = (button) =>
		page.locator(`[role="row"][data-path="${path.join(folder, 'inner', 'deep.txt')}"], [role="row"][data-path="${path.join(folder, 'top.txt')}"]`).first().evaluate((row, button) => {
			const taken = [];
			for (const type of ['mousedown', 'mouseup', 'auxclick']) taken.push(!row.dispatchEvent(new MouseEvent(type, { button, bubbles: true, cancelable: true })));
			return taken;
		}, button);
	assert.deepEqual(await side(3), [true, true, true], 'each part of the side click has its default prevented');
	await waitForNames(page, ['inner', 'top.txt'], why);
	await side(4);
	await waitForNames(page, ['deep.txt'], why);
	assert.deepEqual(errors, [], why());
});
