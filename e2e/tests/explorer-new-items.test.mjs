import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames, waitForSelected } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test opens its own folder in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });

const TIMEOUT = { timeout: 15_000 };

test('the New menu of empty space creates a folder and never replaces an existing file', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-new-items-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'notes.csv'), 'keep me');

	const { quorex, page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	const files = page.getByRole('region', { name: 'Files' });
	await files.waitFor(TIMEOUT);
	await waitForNames(page, ['notes.csv'], why);

	async function openNew(label) {
		const box = await files.boundingBox();
		await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
		await page.getByRole('menuitem', { name: 'New' }).click();
		await page.getByRole('menuitem', { name: label, exact: true }).click();
	}

	await openNew('Folder');
	const folderName = page.getByPlaceholder('Enter folder name');
	await folderName.fill('reports');
	await page.getByRole('button', { name: 'Create', exact: true }).click();
	await waitForNames(page, ['reports', 'notes.csv'], why);
	assert.ok((await stat(path.join(folder, 'reports'))).isDirectory());
	await waitForSelected(page, ['reports'], why);

	await openNew('Spreadsheet (CSV)');
	const fileName = page.getByPlaceholder('Enter file name');
	await fileName.fill('notes');
	await fileName.press('Enter');
	await page.getByRole('alert').filter({ hasText: 'Path already exists' }).waitFor(TIMEOUT);
	assert.equal(await page.getByRole('alert').filter({ hasText: 'Path already exists' }).textContent(), `Path already exists: ${path.join(folder, 'notes.csv')}`);
	assert.equal(await fileName.inputValue(), 'notes');
	assert.equal(await readFile(path.join(folder, 'notes.csv'), 'utf8'), 'keep me');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('typing "new folder" in the command bar finds Folder, and Enter opens its dialog', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-new-items-bar-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const { page, why } = await mainPage();
	await openInExplorerTab(page, folder);
	await page.getByRole('region', { name: 'Files' }).waitFor(TIMEOUT);
	await page.keyboard.press('Control+P');
	const search = page.getByPlaceholder('Search commands...');
	await search.waitFor(TIMEOUT);
	await page.keyboard.type('new folder', { delay: 30 });
	const bar = page.getByRole('dialog', { name: 'Command Bar' });
	await bar.getByText('Create a new folder in the current folder').first().waitFor(TIMEOUT).catch(() => assert.fail(`the bar does not offer Folder; ${why()}`));
	await page.keyboard.press('Enter');
	await page.getByPlaceholder('Enter folder name').waitFor(TIMEOUT).catch(() => assert.fail(`no new-folder dialog; ${why()}`));
	await page.keyboard.type('minutes', { delay: 30 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['minutes'], why);
	assert.ok((await stat(path.join(folder, 'minutes'))).isDirectory());
});
