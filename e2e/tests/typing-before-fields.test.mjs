// A person who types straight after the key that asks for a field (its code loading on first use)
// finds every character in that field: a fresh window each time, so the code is not in yet.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openInExplorerTab, rowNames, waitForNames } from '../lib/explorer.mjs';
import { pageErrors, sharedBrowser } from '../lib/page.mjs';
import { startQuorex } from '../lib/quorex.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const FILES = ['alpha.txt', 'notes.md', 'report.txt'];

let quorex;
let folder;
let page;
let why;
before(async () => {
	folder = await mkdtemp(path.join(tmpdir(), 'quorex-typeahead-'));
	for (const name of FILES) await writeFile(path.join(folder, name), name);
	await mkdir(path.join(folder, 'sub'));
	await writeFile(path.join(folder, 'sub', 'inner.txt'), 'inner');
	quorex = await startQuorex();
	const context = await (await browser.launched()).newContext({ viewport: { width: 1400, height: 900 } });
	page = await context.newPage();
	const errors = pageErrors(page);
	why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	await page.waitForSelector('[data-center-tab]', { timeout: 45_000 });
});
after(async () => {
	await quorex?.stop();
	await rm(folder, { recursive: true, force: true });
});

/** The window loaded anew on the folder: its lazily loaded code not yet asked for. */
async function freshWindow() {
	await openInExplorerTab(page, folder);
	await page.waitForSelector('[role="grid"] [role="row"][data-path]', TIMEOUT);
}

const fieldValue = (label) =>
	page.waitForFunction((label) => document.activeElement?.getAttribute('aria-label') === label && document.activeElement.value, label, TIMEOUT).then((h) => h.jsonValue());

const row = (name) => page.locator(`[role="row"][data-path="${path.join(folder, name)}"]`);

test('Ctrl+F then typing at once: the search field reads every character and its hits show', async () => {
	await freshWindow();
	await page.locator('.file-browser').first().click({ position: { x: 600, y: 400 } });
	await page.keyboard.press('Control+f');
	await page.keyboard.type('report', { delay: 20 });
	assert.equal(await fieldValue('Search query'), 'report', why());
	await waitForNames(page, ['report.txt'], why);
	const panel = page.locator('[data-explorer-panel="search"]');
	await panel.getByText('1 match', { exact: true }).waitFor(TIMEOUT);
	// Emptied, the query runs no search: the panel shows no status line.
	await page.keyboard.press('Control+a');
	await page.keyboard.press('Backspace');
	await panel.getByRole('status').waitFor({ state: 'detached', ...TIMEOUT });
	assert.equal(await panel.locator('.explorer-panel__subheader').count(), 0, why());
});

test('the command bar opened by its key takes the words typed straight after it', async () => {
	await freshWindow();
	await page.locator('.file-browser').first().click({ position: { x: 600, y: 400 } });
	await page.keyboard.press('Control+P');
	await page.keyboard.type('new folder', { delay: 20 });
	const search = page.getByPlaceholder('Search commands...');
	await search.waitFor(TIMEOUT);
	assert.equal(await search.inputValue(), 'new folder', why());
	await page.getByRole('option', { name: /New Folder/i }).first().waitFor(TIMEOUT);
	await search.press('Escape');
});

test('F2 then a name and Enter typed at once rename the file, the extension kept', async () => {
	await freshWindow();
	await row('alpha.txt').locator('[data-column-id="size"]').click();
	await page.keyboard.press('F2');
	await page.keyboard.type('omega', { delay: 20 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['sub', 'notes.md', 'omega.txt', 'report.txt'], why);
	assert.ok(existsSync(path.join(folder, 'omega.txt')), why());
	assert.deepEqual(await rowNames(page), ['sub', 'notes.md', 'omega.txt', 'report.txt']);
});

test('Ctrl+Shift+N then a name and Enter typed at once make the folder with that name', async () => {
	await freshWindow();
	await page.locator('.file-browser').first().click({ position: { x: 600, y: 400 } });
	await page.keyboard.press('Control+Shift+N');
	await page.keyboard.type('Quarterly', { delay: 20 });
	await page.keyboard.press('Enter');
	await page.waitForFunction(() => !document.querySelector('[role="dialog"]'), undefined, TIMEOUT);
	assert.ok(existsSync(path.join(folder, 'Quarterly')), why());
	await rm(path.join(folder, 'Quarterly'), { recursive: true });
});

test('Ctrl+G then a path and Enter typed at once go to that folder', async () => {
	await freshWindow();
	await page.locator('.file-browser').first().click({ position: { x: 600, y: 400 } });
	await page.keyboard.press('Control+g');
	await page.keyboard.type(path.join(folder, 'sub'), { delay: 20 });
	await page.keyboard.press('Enter');
	await waitForNames(page, ['inner.txt'], why);
});
