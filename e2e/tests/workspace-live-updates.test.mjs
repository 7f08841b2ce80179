// What one part of the program changes shows in the others without a reload: a rating set in a
// cell in the Property Browser's Ratings tree, a property added in one main window as a column
// in the other.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, openMainPage, pageErrors, sharedBrowser } from '../lib/page.mjs';
import { makeWorkspaceFolder } from '../lib/workspace.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };
const FILES = ['a.txt', 'b.txt'];

async function openFolder(t) {
	const opened = await openMainPage(t, browser(), { viewport: { width: 1500, height: 900 } });
	const { quorex, page, why } = opened;
	const root = await makeWorkspaceFolder(page, quorex.dirs.HOME, FILES, [{ id: 'rating', name: 'Stars', type: 'rating' }]);
	await openInExplorerTab(page, root);
	await waitForNames(page, FILES, why);
	return { ...opened, root };
}

test('a rating set in a cell shows in the Property Browser\'s Ratings tree at once', async (t) => {
	const { page, root, why } = await openFolder(t);
	// A slow program: the panel's stored preferences come only after the person chose the tab.
	let chosen;
	const tabChosen = new Promise((resolve) => (chosen = resolve));
	await page.context().route(
		(url) => decodeURIComponent(url.pathname) === '/ipc/plugin:store|get',
		async (route) => {
			await tabChosen;
			await route.continue();
		}
	);
	const bar = page.locator('[data-module-tab-bar][data-position="left"]').first();
	await bar.getByRole('button', { name: 'Module options' }).click();
	await page.getByRole('menuitem', { name: 'Add module' }).click();
	await page.getByRole('menuitem', { name: 'Property Browser', exact: true }).click();
	const panel = page.locator('[data-module="property-browser"]');
	await panel.getByRole('tab', { name: 'Ratings' }).click();
	chosen();
	await panel
		.getByText('No rated items')
		.waitFor(TIMEOUT)
		.catch(async () => assert.fail(`the panel shows ${await panel.getByRole('tab', { selected: true }).getAttribute('aria-label')}; ${why()}`));

	await page.locator('[role="row"][data-path$="/a.txt"] [data-column-id="prop_rating"] [data-star="3"]').click();
	await panel
		.locator('[data-browser-group="★★★"]')
		.click(TIMEOUT)
		.catch(() => assert.fail(`no three-star group after the rating; ${why()}`));
	await panel.locator(`[data-browser-row="${path.join(root, 'a.txt')}"]`).waitFor(TIMEOUT);
});

test('a property added in one main window shows as a column in the other without a reload', async (t) => {
	const { quorex, page, root, errors, why } = await openFolder(t);
	await callCore(page, 'create_new_window_cmd', {});
	const second = await page.context().newPage();
	const secondErrors = pageErrors(second);
	await second.goto(await quorex.nextAddress());
	await second.waitForSelector('[data-center-tab]', TIMEOUT);
	await openInExplorerTab(second, root);
	await waitForNames(second, FILES, why);
	await second.locator('[role="columnheader"][data-column-id="prop_rating"]').waitFor(TIMEOUT);

	const files = page.getByRole('region', { name: 'Files' });
	const box = await files.boundingBox();
	await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
	await page.getByRole('menuitem', { name: 'New' }).click();
	await page.getByRole('menuitem', { name: 'Add Property' }).click();
	await page.locator('[data-menu-key^="add-property-"]').filter({ has: page.getByText('Text', { exact: true }) }).click();
	const header = (p) => p.getByRole('columnheader').filter({ has: p.getByText('Text', { exact: true }) });
	await header(page).waitFor(TIMEOUT);
	await header(second)
		.waitFor(TIMEOUT)
		.catch(async () => assert.fail(`the second window shows ${await second.locator('[role="columnheader"]').allInnerTexts()}; ${why()}`));
	assert.deepEqual([...errors, ...secondErrors].filter((e) => !e.startsWith('Failed to load resource')), []);
});
