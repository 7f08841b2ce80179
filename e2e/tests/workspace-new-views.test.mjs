// The property columns a person sees in a Workspace Folder stay in sight in a new saved view made
// from that view, and in its subfolders.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, sharedBrowser, sharedMainPage, testFolder } from '../lib/page.mjs';
import { makeWorkspaceFolder, waitForCell } from '../lib/workspace.mjs';

const browser = sharedBrowser();
// Each test makes its folder in a folder of its own and opens it in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
const TIMEOUT = { timeout: 15_000 };
const TITLE = '7d000000-0000-4000-8000-000000000001';

test('a new saved view shows the property columns of the view it is made from, with their values', async () => {
	const { quorex, page, why } = await mainPage({ viewport: { width: 1500, height: 900 } });
	const root = await makeWorkspaceFolder(page, await testFolder(quorex), ['a.txt'], [{ id: TITLE, name: 'Title', type: 'text' }]);
	await openInExplorerTab(page, root);
	await waitForNames(page, ['a.txt'], why);
	const header = page.locator(`[role="columnheader"][data-column-id="prop_${TITLE}"]`);
	await header.waitFor(TIMEOUT);
	const titleCell = page.locator(`[role="row"][data-path$="/a.txt"] [role="gridcell"][data-column-id="prop_${TITLE}"]`);
	await titleCell.click();
	await page.getByRole('textbox', { name: 'Title' }).waitFor(TIMEOUT);
	await page.keyboard.type('kept', { delay: 60 });
	await page.keyboard.press('Enter');
	await page.waitForFunction((sel) => document.querySelector(sel)?.textContent?.trim() === 'kept', `[role="row"][data-path$="/a.txt"] [data-column-id="prop_${TITLE}"]`, TIMEOUT);

	const bar = page.getByRole('toolbar', { name: 'Saved views and explorer controls' });
	await bar.getByRole('button', { name: 'Create saved view' }).first().click();
	const form = page.locator('[role="dialog"][aria-modal="true"]').filter({ has: page.getByText('Create View', { exact: true }) }).last();
	await form.getByPlaceholder('My view...').fill('Second');
	await form.getByRole('button', { name: 'Create', exact: true }).click();
	await form.waitFor({ state: 'detached', ...TIMEOUT });
	await bar.locator('[data-saved-view]').filter({ hasText: 'Second' }).waitFor(TIMEOUT);
	await header.waitFor(TIMEOUT).catch(async () => assert.fail(`the new view shows ${await page.locator('[role="columnheader"]').allInnerTexts()}; ${why()}`));
	assert.equal((await titleCell.textContent()).trim(), 'kept');
});

test('a subfolder of a Workspace Folder shows the folder\'s property columns, with its files\' values', async () => {
	const { quorex, page, why } = await mainPage({ viewport: { width: 1500, height: 900 } });
	const root = await makeWorkspaceFolder(page, await testFolder(quorex), ['a.txt'], [{ id: TITLE, name: 'Title', type: 'text' }]);
	await mkdir(path.join(root, 'Sub'));
	await writeFile(path.join(root, 'Sub', 'x.txt'), 'x');
	await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, 'Sub', 'x.txt'), filename: 'x.txt', propertyId: TITLE, value: { valueText: 'inside' } });
	await openInExplorerTab(page, root);
	await waitForNames(page, ['Sub', 'a.txt'], why);
	await page.locator(`[role="columnheader"][data-column-id="prop_${TITLE}"]`).waitFor(TIMEOUT);

	await page.locator('[role="row"][data-path$="/Sub"] .details__name-text').dblclick();
	await waitForNames(page, ['x.txt'], why);
	await page
		.locator(`[role="columnheader"][data-column-id="prop_${TITLE}"]`)
		.waitFor(TIMEOUT)
		.catch(async () => assert.fail(`the subfolder shows ${await page.locator('[role="columnheader"]').allInnerTexts()}; ${why()}`));
	await waitForCell(page, 'x.txt', `prop_${TITLE}`, 'inside', why);
});
