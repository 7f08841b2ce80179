import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openMainPage, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames, waitForSelected } from '../lib/explorer.mjs';

const browser = sharedBrowser();

const TIMEOUT = { timeout: 15_000 };

test('the New menu of empty space creates a folder and never replaces an existing file', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-new-items-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'notes.csv'), 'keep me');

	const { quorex, page, errors, why } = await openMainPage(t, browser());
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
