// A Workspace Folder reached by navigating, not by a restored Layout, shows its saved view's property columns.
import assert from 'node:assert/strict';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { callCore, sharedBrowser, sharedMainPage, testFolder } from '../lib/page.mjs';
import { allColumnsView } from '../lib/workspace.mjs';

const browser = sharedBrowser();
// Each test makes its folders in a folder of its own and opens them in place of the tabs the last one left.
const mainPage = sharedMainPage(browser, { inPlace: true });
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

test('a Workspace Folder typed into the path bar, and the same folder in a second tab, show its property columns', async () => {
	const { quorex, page, why } = await mainPage();
	const home = await testFolder(quorex);
	const root = await makeShelf(page, home);
	await openInExplorerTab(page, home);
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

/** A Workspace Folder of twelve files with a Select and a Number property, some of them set. */
async function makeTray(page, home) {
	const folder = path.join(home, 'Tray');
	await mkdir(folder);
	const names = Array.from({ length: 12 }, (_, i) => `f${String(i).padStart(2, '0')}.txt`);
	for (const name of names) await writeFile(path.join(folder, name), name);
	const root = await realpath(folder);
	const ids = { level: '7c000000-0000-4000-8000-000000000011', cost: '7c000000-0000-4000-8000-000000000012' };
	await callCore(page, 'init_workspace_cmd', { path: root, name: 'Tray' });
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: ids.level, name: ids.level, displayName: 'Level', propertyType: 'select', config: { options: [] } });
	await callCore(page, 'create_property_cmd', { workspacePath: root, propertyId: ids.cost, name: ids.cost, displayName: 'Cost', propertyType: 'number', config: null });
	const urgent = await callCore(page, 'add_property_option_cmd', { workspacePath: root, propertyId: ids.level, value: 'Urgent' });
	const set = (file, propertyId, value) =>
		callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, file), filename: file, propertyId, value });
	for (const name of ['f01.txt', 'f04.txt', 'f09.txt']) await set(name, ids.level, { selectedOptions: [urgent.id] });
	for (const [name, cost] of [['f02.txt', 30], ['f05.txt', 4], ['f07.txt', 11]]) await set(name, ids.cost, { valueNumber: cost });
	return { root, ids, urgent: urgent.id };
}

/** The folder's only saved view: every column, filtered by the one condition. */
function filteredView(ids, condition) {
	const view = allColumnsView(['name', `prop_${ids.level}`, `prop_${ids.cost}`], { id: '7c000000-0000-4000-8000-0000000000f2' });
	return { ...view, name: 'Filtered', filterGroup: { logic: 'and', children: [{ type: 'condition', id: 'c1', ...condition }] } };
}

test('a saved view filtered by a Select or a Number lists its rows after a reload and after Go Up and back', async () => {
	const { quorex, page, why } = await mainPage();
	const { root, ids, urgent } = await makeTray(page, await testFolder(quorex));
	const cases = [
		{ condition: { property: ids.level, operator: 'is', value: urgent }, rows: ['f01.txt', 'f04.txt', 'f09.txt'] },
		{ condition: { property: ids.cost, operator: 'gt', value: 10 }, rows: ['f02.txt', 'f07.txt'] }
	];
	for (const { condition, rows } of cases) {
		await callCore(page, 'save_workspace_view_cmd', { path: root, view: filteredView(ids, condition) });
		await openInExplorerTab(page, root);
		await waitForNames(page, rows, why);
		await page.reload();
		await waitForNames(page, rows, why);
		if (process.env.WORKSPACE_SCREENSHOT) await page.screenshot({ path: process.env.WORKSPACE_SCREENSHOT });
		const bar = page.locator('[role="toolbar"][aria-label="Path bar"]:visible');
		await bar.getByRole('button', { name: 'Go Up' }).click();
		await waitForNames(page, ['Tray'], why);
		await bar.getByRole('button', { name: 'Go Back' }).click();
		await waitForNames(page, rows, why);
	}
});

test('Details, then Grid, then Details again keeps the property columns the view had', async () => {
	const { quorex, page, why } = await mainPage();
	const { root, ids } = await makeTray(page, await testFolder(quorex));
	await callCore(page, 'save_workspace_view_cmd', { path: root, view: allColumnsView(['name', `prop_${ids.level}`, `prop_${ids.cost}`], { id: '7c000000-0000-4000-8000-0000000000f3' }) });
	await openInExplorerTab(page, root);
	// The name and property columns, in their order.
	const headers = () =>
		page.locator('[role="columnheader"][data-column-id]:visible').evaluateAll((els) => els.map((e) => e.dataset.columnId).filter((id) => id === 'name' || id.startsWith('prop_')));
	const shown = ['name', `prop_${ids.level}`, `prop_${ids.cost}`];
	await page.waitForFunction((n) => document.querySelectorAll('[role="columnheader"][data-column-id^="prop_"]').length === n, 2, TIMEOUT);
	assert.deepEqual(await headers(), shown, why());
	const panel = page.locator('[data-explorer-panel]');
	for (const mode of ['Grid', 'Details']) {
		if (!(await panel.isVisible().catch(() => false))) await page.getByRole('button', { name: 'Configure view' }).click();
		await panel.getByRole('button', { name: mode, exact: true }).click();
		await page.getByRole('button', { name: 'Close Configure view' }).click();
		if (mode === 'Grid') await page.locator('[data-file-tile]').first().waitFor(TIMEOUT);
	}
	await page.locator('[role="columnheader"][data-column-id="name"]:visible').waitFor(TIMEOUT);
	assert.deepEqual(await headers(), shown, `after Grid and back; ${why()}`);
	await waitForNames(page, ['f00.txt', 'f01.txt', 'f02.txt', 'f03.txt', 'f04.txt', 'f05.txt', 'f06.txt', 'f07.txt', 'f08.txt', 'f09.txt', 'f10.txt', 'f11.txt'], why);

	// In the Columns view the Sort & filter panel says its sort and filter do not apply there.
	await page.getByRole('button', { name: 'Configure view' }).click();
	await panel.getByRole('button', { name: 'Columns', exact: true }).click();
	await page.getByRole('button', { name: 'Close Configure view' }).click();
	await page.getByRole('toolbar', { name: 'Saved views and explorer controls' }).getByRole('button', { name: 'Sort & filter' }).click();
	await page.getByRole('note').filter({ hasText: 'the sort and filter below apply in the other views' }).waitFor(TIMEOUT);
});
