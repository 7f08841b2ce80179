// What one part of the program changes shows in the others without a reload: a rating set in a
// cell in the Property Browser's Ratings tree.
import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { allColumnsView } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const FILES = ['a.txt', 'b.txt'];

async function openFolder(t) {
	const opened = await openMainPage(t, browser(), { viewport: { width: 1500, height: 900 } });
	const { quorex, page, why } = opened;
	const folder = path.join(quorex.dirs.HOME, 'Desk');
	await mkdir(folder);
	for (const name of FILES) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Desk' });
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: 'rating', name: 'rating', displayName: 'Stars', propertyType: 'rating', config: null });
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', 'prop_rating']) });
	await openInExplorerTab(page, root);
	await waitForNames(page, FILES, why);
	return { ...opened, root };
}

test('a rating set in a cell shows in the Property Browser\'s Ratings tree at once', async (t) => {
	const { page, root, why } = await openFolder(t);
	const bar = page.locator('[data-module-tab-bar][data-position="left"]').first();
	await bar.getByRole('button', { name: 'Module options' }).click();
	await page.getByRole('menuitem', { name: 'Add module' }).click();
	await page.getByRole('menuitem', { name: 'Property Browser', exact: true }).click();
	const panel = page.locator('[data-module="property-browser"]');
	await panel.getByRole('tab', { name: 'Ratings' }).click();
	await panel.getByText('No rated items').waitFor(TIMEOUT);

	await page.locator('[role="row"][data-path$="/a.txt"] [data-column-id="prop_rating"] [data-star="3"]').click();
	await panel
		.locator('[data-browser-group="★★★"]')
		.click(TIMEOUT)
		.catch(() => assert.fail(`no three-star group after the rating; ${why()}`));
	await panel.locator(`[data-browser-row="${path.join(root, 'a.txt')}"]`).waitFor(TIMEOUT);
});
