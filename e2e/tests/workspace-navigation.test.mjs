// A Workspace Folder reached by navigating, not by a restored Layout, shows its saved view's property columns.
import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { allColumnsView } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const PRICE = '7c000000-0000-4000-8000-000000000001';

async function makeShelf(page, home) {
	const folder = path.join(home, 'Shelf');
	await mkdir(folder);
	for (const name of ['a.txt', 'b.txt']) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Shelf' });
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: PRICE, name: PRICE, displayName: 'Price', propertyType: 'number', config: null });
	await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, 'a.txt'), filename: 'a.txt', propertyId: PRICE, value: { valueNumber: 7 } });
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${PRICE}`]) });
	return root;
}

/** Types a folder into the path bar of the tab in front. */
async function typePath(page, folder) {
	const bar = page.locator('[role="toolbar"][aria-label="Path bar"]:visible');
	await bar.getByRole('button', { name: 'Type a path' }).click();
	await bar.getByRole('textbox', { name: 'Path' }).fill(folder);
	await bar.getByRole('textbox', { name: 'Path' }).press('Enter');
}

/** Waits until the tab in front shows a.txt's Price as 7. */
async function waitForPrice(page, why) {
	const cell = page.locator(`[role="row"][data-path$="/a.txt"]:visible [role="gridcell"][data-column-id="prop_${PRICE}"]`);
	await cell.waitFor(TIMEOUT).catch(() => assert.fail(`no Price column; ${why()}`));
	await page.waitForFunction((el) => el.textContent.trim() === '7', await cell.elementHandle(), TIMEOUT);
}

test('a Workspace Folder typed into the path bar, and the same folder in a second tab, show its property columns', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser());
	const root = await makeShelf(page, quorex.dirs.HOME);
	await openInExplorerTab(page, quorex.dirs.HOME);
	await waitForNames(page, ['Shelf'], why);

	await typePath(page, root);
	await waitForNames(page, ['a.txt', 'b.txt'], why);
	await waitForPrice(page, why);

	// A new tab shown the listing the first tab already holds binds the Workspace as well.
	await page.getByRole('button', { name: 'New tab in this group' }).first().click();
	await page.locator('[data-center-tab]').nth(1).waitFor(TIMEOUT);
	await page.locator('[role="row"][data-path$="/a.txt"]:visible').waitFor({ state: 'detached', ...TIMEOUT });
	await typePath(page, root);
	await waitForPrice(page, why);
});
